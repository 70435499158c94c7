#include "DrumEditor.h"

#include "DrumPatterns.h"
#include "DrumProcessor.h"

#include "kit/DeviceImage.h"

namespace
{
constexpr int kKnobWidth = 80;
constexpr int kKnobHeight = 104;
constexpr int kKnobRowY = 470;
constexpr int kVoiceKnobsX = 40;
constexpr int kMasterKnobsX = 840;

struct KnobRecord
{
    const char* suffix; // of the voice's parameter IDs, or the whole ID of a master knob
    const char* caption;
    int style;
};

constexpr KnobRecord kVoiceKnobs[] = {
    { "Tune", "Tune", tinderui::Knob::bipolar },   { "Decay", "Decay", tinderui::Knob::numbered },
    { "Tone", "Tone", tinderui::Knob::numbered },  { "Level", "Level", tinderui::Knob::numbered },
    { "Pan", "Pan", tinderui::Knob::bipolar },
};

constexpr KnobRecord kMasterKnobs[] = {
    { "swing", "Swing", tinderui::Knob::numbered },
    { "accent", "Accent", tinderui::Knob::numbered },
    { "drive", "Drive", tinderui::Knob::numbered },
    { "volume", "Volume", tinderui::Knob::numbered },
};

juce::Rectangle<int> knobBounds (int firstX, int k)
{
    return { firstX + kKnobWidth * k, kKnobRowY, kKnobWidth, kKnobHeight };
}

int numPatterns()
{
    return static_cast<int> (getPatternPresets().size());
}
} // namespace

int DrumEditor::patternItemId (int patternIndex) noexcept
{
    // Compared before adding one: the index may come unchecked from saved state.
    return juce::isPositiveAndBelow (patternIndex, numPatterns()) ? patternIndex + 1 : 0;
}

DrumEditor::DrumEditor (DrumProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit), processor (processorToEdit), panel (*this), stepGrid (*this)
{
    setLookAndFeel (&lookAndFeel);
    tinderui::setPopupMenuColours (lookAndFeel);

    panel.setOpaque (true); // the background covers it edge to edge
    // The panel keeps the whole face, grid and controls included, as a device image: a host's
    // full repaint is one copy, and the timer's repaints of a step column or a lamp redraw only
    // those pixels.
    panel.setCachedComponentImage (new tinderui::DeviceImageCache (panel, panel));
    addAndMakeVisible (panel);

    panel.addAndMakeVisible (stepGrid);
    stepGrid.setBounds (40, 82, 1120, 342);

    for (int k = 0; k < 4; ++k)
    {
        const auto& record = kMasterKnobs[k];
        addKnob (masterKnobs, record.suffix, record.caption, record.style, knobBounds (kMasterKnobsX, k));
    }

    tinderui::styleComboBox (patternBox);
    int id = 1;
    for (const auto& preset : getPatternPresets())
        patternBox.addItem (juce::String (preset.name), id++);
    patternBox.setSelectedId (patternItemId (processor.patternIndex.load()), juce::dontSendNotification);
    patternBox.onChange = [this]
    {
        const int selected = patternBox.getSelectedId();
        if (selected > 0)
        {
            processor.loadPattern (selected - 1);
            stepGrid.refresh();
        }
    };
    panel.addAndMakeVisible (patternBox);

    sequencerButton.setClickingTogglesState (true);
    if (processor.parameters.getParameter ("sequencer") != nullptr)
        sequencerAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            processor.parameters, "sequencer", sequencerButton);
    sequencerButton.setTooltip ("On: plays the pattern in time with the host. Off: plays only from MIDI notes.");
    panel.addAndMakeVisible (sequencerButton);

    clearButton.onClick = [this]
    {
        processor.loadPattern (numPatterns() - 1);
        patternBox.setSelectedId (numPatterns(), juce::dontSendNotification);
        stepGrid.refresh();
    };
    panel.addAndMakeVisible (clearButton);

    sequencerButton.setBounds (784, 18, 110, 26);
    clearButton.setBounds (904, 18, 70, 26);
    patternBox.setBounds (984, 18, 170, 26);

    selectVoice (0); // shows the kick and takes the processor's grid into the view

    setResizable (true, true);
    setResizeLimits (kDesignWidth / 2, kDesignHeight / 2, kDesignWidth * 2, kDesignHeight * 2);
    getConstrainer()->setFixedAspectRatio (2.0);
    setSize (kDesignWidth, kDesignHeight);
    startTimer (kTimerIntervalMs);
}

DrumEditor::~DrumEditor()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

tinderui::Knob* DrumEditor::addKnob (juce::OwnedArray<tinderui::Knob>& knobs, const juce::String& parameterID,
                                     const juce::String& caption, int style, juce::Rectangle<int> bounds)
{
    auto* knob = knobs.add (new tinderui::Knob (processor.parameters, parameterID, caption, style));
    // Each knob keeps its own image, so repainting the face around it does not redraw its
    // shadows and knurling.
    knob->setCachedComponentImage (new tinderui::DeviceImageCache (*knob, panel));
    panel.addAndMakeVisible (knob);
    knob->setBounds (bounds);
    return knob;
}

void DrumEditor::selectVoice (int voice)
{
    selectedVoice = juce::jlimit (0, kNumDrumVoices - 1, voice);

    voiceKnobs.clear(); // each knob releases its attachment before its slider
    const auto prefix = "v" + juce::String (selectedVoice);
    for (int k = 0; k < 5; ++k)
    {
        const auto& record = kVoiceKnobs[k];
        addKnob (voiceKnobs, prefix + record.suffix, record.caption, record.style, knobBounds (kVoiceKnobsX, k));
    }

    // Knobs taken off or put on a window that is not showing repaint nothing themselves.
    panel.repaint (knobBounds (kVoiceKnobsX, 0).getUnion (knobBounds (kVoiceKnobsX, 4)));
    panel.repaint (Panel::voiceHeadingArea().expanded (2)); // clear of the rules' ends
    stepGrid.refresh();
}

void DrumEditor::paint (juce::Graphics&)
{
    // The panel covers the editor and paints the face.
}

void DrumEditor::resized()
{
    tinderui::fitPanelToWindow (*this, panel, kDesignWidth, kDesignHeight);
}

void DrumEditor::timerCallback()
{
    stepGrid.refresh();
    updatePatternBox();
    tinderui::settlePanelImage (panel);
}

void DrumEditor::updatePatternBox()
{
    // Loads through restored state show without loading the pattern again; edits of single cells
    // leave the index, and with it the box, alone.
    const int id = patternItemId (processor.patternIndex.load());
    if (patternBox.getSelectedId() != id)
        patternBox.setSelectedId (id, juce::dontSendNotification);
}
