#pragma once
// The synthesizer's window content: every front-panel control bound to its parameter, laid out on
// a fixed 1260 x 630 design surface that one transform scales to the window, and a 33 ms timer
// that drives the ACTIVE lamp, the VU meter and the preset selector from the processor.

#include "kit/DeviceImage.h"
#include "kit/Knob.h"
#include "kit/LookAndFeel.h"
#include "kit/Textures.h"
#include "kit/ToggleSwitch.h"
#include "kit/VUMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class TindervaleProcessor;

class TindervaleEditor final : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    static constexpr int kDesignWidth = 1260;
    static constexpr int kDesignHeight = 630;
    static constexpr int kDefaultWidth = 1134; // scale 0.9
    static constexpr int kDefaultHeight = 567;
    static constexpr int kTimerIntervalMs = 33;

    // The textures an editor's face draws.
    static std::vector<tinderui::TextureSize> faceTextures();

    // The front panel, painted at the design size; every control is its child.
    class Panel final : public juce::Component
    {
    public:
        explicit Panel (TindervaleEditor& ownerEditor);

        void paint (juce::Graphics& g) override;
        void paintOverChildren (juce::Graphics& g) override;

    private:
        void paintStaticFace (juce::Graphics& g, const tinderui::ImageCanvas& canvas) const;

        TindervaleEditor& owner;

        // The face without the lamp, and the speckle overlay, each rendered once per device scale
        // for every editor of the process:
        // the textures, cheek grain and plate brushing, and resampling the speckle over the whole
        // window, cost far more than blitting them back. The layout is fixed after construction,
        // so only the scale can make them stale.
        tinderui::ScaledLayer face;
        tinderui::ScaledLayer speckle;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
    };

    explicit TindervaleEditor (TindervaleProcessor& processorToEdit);
    ~TindervaleEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // What the panel's lamp shows, 0 (dark) to 1 (fully lit).
    float getLampLevel() const noexcept { return lampLevel; }

    // The grid: x of a column and top of a row, in design coordinates.
    static int sectionOfColumn (int column) noexcept;
    static int columnX (int column) noexcept;
    static int rowY (int row) noexcept;

private:
    struct GridPlacement
    {
        int row = 0;    // 0 to 2
        int column = 0; // 0 to 13
        juce::Component* component = nullptr;
    };

    struct RowPlacement
    {
        juce::Component* component = nullptr;
        int x = 0;
    };

    tinderui::Knob* addKnob (const juce::String& parameterID, const juce::String& caption, int style,
                             juce::StringArray labels = {});
    tinderui::ToggleSwitch* addSwitch (const juce::String& parameterID, const juce::String& caption,
                                       const juce::String& onLabel, const juce::String& offLabel);
    void placeInGrid (juce::Component* component, int column, int row);
    void placeInBottomRow (juce::Component* component);
    void skipInBottomRow (int gap);
    void fillPresetBox();
    void layoutControls();
    static juce::Rectangle<int> gridBounds (int column, int row) noexcept;

    // The item the box should show for the processor's current program: 0 (nothing, "Presets")
    // when the program has no item, e.g. after restoring a state that names a program outside the
    // list.
    int presetItemIdForCurrentProgram();
    void updateLamp();
    void updateMeter();
    void updatePresetBox();

    TindervaleProcessor& processor;
    tinderui::LookAndFeel lookAndFeel;
    Panel panel;
    juce::OwnedArray<tinderui::Knob> knobs;
    juce::OwnedArray<tinderui::ToggleSwitch> switches;
    tinderui::VUMeter vuMeter;
    tinderui::Knob* cutoffKnob = nullptr; // decorated with wear arcs by the panel
    tinderui::Knob* volumeKnob = nullptr;
    std::vector<GridPlacement> gridPlacements;
    std::vector<RowPlacement> bottomRow;
    int bottomRowX = 0; // running x of placeInBottomRow
    juce::ComboBox presetBox;
    float lampLevel = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TindervaleEditor)
};
