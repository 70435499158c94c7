#pragma once
// The drum machine's window content: the step grid of the pattern, the five knobs of the selected
// voice, four master knobs, the SEQUENCER switch, CLEAR and the pattern box, on a fixed 1200 x 600
// design surface that one transform scales to the window. A 33 ms timer follows the processor's
// playing step, voice activity and pattern index, and repaints only what of them changed.

#include "DrumPatterns.h"
#include "KitSettings.h"

#include "kit/DeviceImage.h"
#include "kit/Knob.h"
#include "kit/LookAndFeel.h"
#include "kit/Textures.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class DrumProcessor;

class DrumEditor final : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    static constexpr int kDesignWidth = 1200;
    static constexpr int kDesignHeight = 600;
    static constexpr int kTimerIntervalMs = 33;

    // The textures an editor's face draws.
    static std::vector<tinderui::TextureSize> faceTextures();

    // The press-and-drag rule of the step cells, on any 128 atomic cells (track-major, 0 off,
    // 1 on, 2 accent): a press cycles the cell off -> on -> accent -> off (a right press clears
    // it) and a drag writes the value chosen at the press into every cell it enters.
    class CellPainter
    {
    public:
        using Cells = std::atomic<std::uint8_t>*;

        // A press on the cell (track, step), or on none (track or step -1): returns whether a
        // cell was written. A press on no cell disables the drag that follows.
        bool press (Cells cells, int track, int step, bool rightButton);
        // The drag is over (track, step), or over no cell: returns whether a cell was written.
        bool drag (Cells cells, int track, int step);
        // Forgets the press, as a press on no step cell does.
        void reset() noexcept { paintValue = lastTrack = lastStep = -1; }

        int getPaintValue() const noexcept { return paintValue; }

    private:
        int paintValue = -1; // the value a drag writes; -1 after a press on no step cell
        int lastTrack = -1;  // the cell written last
        int lastStep = -1;
    };

    // What the grid shows: the cells, the playing step (-1 none), each voice's activity lamp and
    // the selected voice. The timer fills it from the processor; the grid paints only from it.
    struct GridView
    {
        PatternCells cells {};
        int currentStep = -1;
        // Lamp levels as drawn, 0 .. 1: a lamp takes a new level only when its colour changes, so
        // a change too small to show repaints nothing.
        std::array<float, kNumDrumVoices> lamps {};
        int selectedVoice = 0;
    };

    // The pattern editor: eight rows of a name cell and sixteen step cells, with the step
    // numbers beneath. 1120 x 342, at (40, 82) on the panel.
    class Grid final : public juce::Component
    {
    public:
        explicit Grid (DrumEditor& ownerEditor);

        void mouseDown (const juce::MouseEvent& event) override;
        void mouseDrag (const juce::MouseEvent& event) override;
        void paint (juce::Graphics& g) override;

        // Geometry, in grid coordinates. A point lies in a rectangle when x >= left, y >= top,
        // x < right and y < bottom.
        static juce::Rectangle<float> nameCellBounds (int track) noexcept;
        static juce::Rectangle<float> stepCellBounds (int track, int step) noexcept;
        static juce::Rectangle<float> stepNumberBounds (int step) noexcept;

        // The track of the name cell at the point, or -1.
        static int nameCellAt (juce::Point<float> position) noexcept;
        // The step cell at the point as { track, step }, or { -1, -1 }.
        static std::pair<int, int> stepCellAt (juce::Point<float> position) noexcept;

        // The shadows of all 136 cells: they never change, so the panel keeps them in its
        // cached face beneath the grid.
        static void paintShadows (juce::Graphics& g);
        // Everything else, from the view; only the cells that meet the clip are drawn.
        static void paintCells (juce::Graphics& g, const GridView& view);

        // Takes the processor's present state into the view and repaints what of it changed.
        void refresh();
        // What the last refresh repainted, in grid coordinates.
        const juce::RectangleList<int>& getRepaintedArea() const noexcept { return repainted; }

        const GridView& getView() const noexcept { return view; }
        const CellPainter& getCellPainter() const noexcept { return painter; }

    private:
        DrumEditor& owner;
        CellPainter painter;
        GridView view;
        juce::RectangleList<int> repainted;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Grid)
    };

    // The face behind everything; every control and the grid are its children.
    class Panel final : public juce::Component
    {
    public:
        explicit Panel (DrumEditor& ownerEditor);

        void paint (juce::Graphics& g) override;

        // Where the "VOICE" heading sits: the only text of the face that changes.
        static juce::Rectangle<int> voiceHeadingArea() noexcept { return { 40, 452, 400, 14 }; }

    private:
        void paintStaticFace (juce::Graphics& g, const tinderui::ImageCanvas& canvas) const;

        DrumEditor& owner;
        // Background, screws, print and the grid's shadows, rendered once per device scale.
        tinderui::ScaledLayer face;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
    };

    explicit DrumEditor (DrumProcessor& processorToEdit);
    ~DrumEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Shows the knobs of that voice (0 .. 7), highlights its name cell and names it in the
    // heading. The grid's name cells call it.
    void selectVoice (int voice);
    int getSelectedVoice() const noexcept { return selectedVoice; }

    DrumProcessor& getProcessor() noexcept { return processor; }
    Grid& getGrid() noexcept { return stepGrid; }
    Panel& getPanel() noexcept { return panel; }

    // The pattern box's item for a pattern index: none (0) outside the preset table, so a
    // restored index of any size selects nothing and overflows nothing.
    static int patternItemId (int patternIndex) noexcept;

private:
    tinderui::Knob* addKnob (juce::OwnedArray<tinderui::Knob>& knobs, const juce::String& parameterID,
                             const juce::String& caption, int style, juce::Rectangle<int> bounds);
    void updatePatternBox();

    DrumProcessor& processor;
    tinderui::LookAndFeel lookAndFeel;
    Panel panel;
    Grid stepGrid;
    juce::OwnedArray<tinderui::Knob> voiceKnobs;
    juce::OwnedArray<tinderui::Knob> masterKnobs;
    juce::ComboBox patternBox;
    juce::TextButton sequencerButton { "SEQUENCER" };
    juce::TextButton clearButton { "CLEAR" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> sequencerAttachment;
    juce::TooltipWindow tooltipWindow { this };
    int selectedVoice = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumEditor)
};
