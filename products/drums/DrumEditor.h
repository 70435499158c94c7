#pragma once
// The Drums window content: the step grid, the five knobs of the selected voice, four master
// knobs, the SEQUENCER switch, CLEAR and the pattern box, on a fixed 1200 x 600 design surface
// that one transform scales to the window. A 33 ms timer follows the processor: the playing step,
// the voices' activity lamps and the pattern loaded through restored state.

#include "kit/DeviceImage.h"
#include "kit/Knob.h"
#include "kit/LookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class DrumProcessor;

class DrumEditor final : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    static constexpr int kDesignWidth = 1200;
    static constexpr int kDesignHeight = 600;
    static constexpr int kTimerIntervalMs = 33;

    // The pattern editor: a name cell per voice (click to select and hear it) and sixteen step
    // cells per voice (click to cycle off, on, accent; drag to paint; right click to clear).
    class Grid final : public juce::Component
    {
    public:
        static constexpr int kWidth = 1120;
        static constexpr int kHeight = 342;

        explicit Grid (DrumEditor& ownerEditor);

        static juce::Rectangle<float> nameCellBounds (int track);
        static juce::Rectangle<float> stepCellBounds (int track, int step);
        static juce::Rectangle<float> stepNumberBounds (int step);
        // What the timer repaints: a step's column (its cells and number), a voice's lamp.
        static juce::Rectangle<int> columnArea (int step);
        static juce::Rectangle<int> lampArea (int track);

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        // One timer tick: repaints the columns of a step that started or stopped playing and the
        // lamps whose colour changed, nothing else.
        void followProcessor();
        void repaintCell (int track, int step);
        void repaintNames();

    private:
        void paintNameCell (juce::Graphics& g, int track, bool selected) const;
        void paintStepCell (juce::Graphics& g, int track, int step, int value, bool playing) const;
        juce::Colour lampColour (int track) const;
        void repaintColumn (int step);

        DrumEditor& owner;
        int paintValue = -1; // what a drag paints; -1 when the press was on no step cell
        int lastTrack = -1, lastStep = -1;
        // What the grid last showed of the processor, so a tick repaints only what differs: the
        // cells change behind its back too (a host restoring a state, a pattern load).
        int shownStep = -1;
        std::array<juce::uint32, 8> shownLamps {};
        std::array<std::uint8_t, 128> shownCells {};

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Grid)
    };

    // The face behind everything, painted at the design size.
    class Panel final : public juce::Component
    {
    public:
        explicit Panel (DrumEditor& ownerEditor);
        void paint (juce::Graphics& g) override;

        static juce::Rectangle<float> voiceHeadingArea() { return { 40.0f, 452.0f, 400.0f, 14.0f }; }

    private:
        void paintStaticFace (juce::Graphics& g) const;

        DrumEditor& owner;
        // Everything but the voice heading (the grid's shadows too), once per device scale.
        tinderui::ScaledLayer face;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
    };

    explicit DrumEditor (DrumProcessor& processorToEdit);
    ~DrumEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Shows the five knobs of a voice and highlights its name.
    void selectVoice (int voice);
    int getSelectedVoice() const noexcept { return selectedVoice; }
    // "VOICE  KICK": the heading over the voice's knobs.
    juce::String getVoiceHeading() const;
    DrumProcessor& getProcessor() noexcept { return processor; }

private:
    void addKnob (juce::OwnedArray<tinderui::Knob>& knobs, const juce::String& parameterID, const juce::String& caption,
                  int style, int x);
    void showPatternIndex();

    DrumProcessor& processor;
    tinderui::LookAndFeel lookAndFeel;
    Panel panel { *this };
    Grid stepGrid { *this };
    juce::OwnedArray<tinderui::Knob> voiceKnobs;
    juce::OwnedArray<tinderui::Knob> masterKnobs;
    juce::ComboBox patternBox;
    juce::TextButton sequencerButton { "SEQUENCER" };
    juce::TextButton clearButton { "CLEAR" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> sequencerAttachment;
    int selectedVoice = 0;
    juce::TooltipWindow tooltipWindow { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumEditor)
};
