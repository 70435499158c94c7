#pragma once
// Pulse's window content: twenty knobs bound to the parameters, the seed buttons, the clip length
// selector, the area that drags the melody out as a MIDI file and the piano roll, on a fixed
// 1100 x 548 design surface that one transform scales to the window. A 33 ms timer repaints the
// piano roll, so it follows the processor's pattern, step and chord.

#include "kit/DeviceImage.h"
#include "kit/Knob.h"
#include "kit/LookAndFeel.h"
#include "kit/Textures.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class PulseProcessor;

class PulseEditor final : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    static constexpr int kDesignWidth = 1100;
    static constexpr int kDesignHeight = 548;
    static constexpr int kTimerIntervalMs = 33;
    static constexpr int kMinSeed = 1;
    static constexpr int kMaxSeed = 9999;

    // The seed the "<" and ">" buttons step to from a seed, wrapping round the seed range.
    static constexpr int previousSeed (int seed) noexcept { return seed >= kMinSeed + 1 ? seed - 1 : kMaxSeed; }
    static constexpr int nextSeed (int seed) noexcept { return seed <= kMaxSeed - 1 ? seed + 1 : kMinSeed; }

    // The textures an editor's face draws.
    static std::vector<tinderui::TextureSize> faceTextures();

    // The piano roll of the pattern the processor plays.
    class Display final : public juce::Component
    {
    public:
        explicit Display (PulseProcessor& processorToShow);
        void paint (juce::Graphics& g) override;

    private:
        PulseProcessor& processor;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Display)
    };

    // The area a melody is dragged out of: a drag longer than kDragThreshold writes the clip once
    // and hands the file to the system's drag and drop. The clip length in bars travels in the
    // component property "bars".
    class DragMidi final : public juce::Component
    {
    public:
        // Starts the external drag of the files and calls onFinished when it ends; false when it
        // could not start. Replaceable, so that tests can watch the drag without a desktop.
        using DragStarter = std::function<bool (const juce::StringArray& files, std::function<void()> onFinished)>;

        static constexpr int kDragThreshold = 5; // pixels a press must travel to count as a drag
        static constexpr int kDefaultBars = 4;   // the clip length while "bars" is not set

        explicit DragMidi (PulseProcessor& processorToUse);

        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        bool isDragging() const noexcept { return dragging; }

        // The path or URL that a drag offers for a clip file: a file URL where the drop targets
        // take URI lists (X11), whose strict readers reject a bare path with spaces.
        static juce::String dragItemFor (const juce::File& clip);

        DragStarter startDrag;

    private:
        void endDrag();

        PulseProcessor& processor;
        bool dragging = false;
        // Set by the first long enough drag event of a press and cleared when the press ends, so a
        // gesture writes one clip even when its drag could not start.
        bool gestureUsed = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragMidi)
    };

    // The face behind all controls, painted at the design size.
    class Panel final : public juce::Component
    {
    public:
        explicit Panel (PulseEditor& ownerEditor);
        void paint (juce::Graphics& g) override;

    private:
        void paintStaticFace (juce::Graphics& g, const tinderui::ImageCanvas& canvas) const;

        PulseEditor& owner;
        // The face only the scale can make stale (texture, cheeks, print), rendered once per device
        // scale for every Pulse editor of the process, so the piano roll's 30 repaints a second
        // each copy the face behind it.
        tinderui::ScaledLayer face;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
    };

    explicit PulseEditor (PulseProcessor& processorToEdit);
    ~PulseEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

private:
    void addKnob (const juce::String& parameterID, const juce::String& caption, int style, juce::StringArray labels,
                  int column, int y);
    int currentSeed() const;

    PulseProcessor& processor;
    tinderui::LookAndFeel lookAndFeel;
    Panel panel { *this };
    Display display;
    DragMidi dragMidi;
    juce::TextButton prevSeedButton { "<" };
    juce::TextButton newMelodyButton { "NEW MELODY" };
    juce::TextButton nextSeedButton { ">" };
    juce::ComboBox barsBox;
    juce::OwnedArray<tinderui::Knob> knobs;
    juce::TooltipWindow tooltipWindow { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PulseEditor)
};
