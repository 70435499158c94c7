#include "DrumEditor.h"

#include "DrumProcessor.h"

namespace
{
constexpr int kKnobWidth = 80;
constexpr int kKnobHeight = 104;
constexpr int kKnobY = 470;
constexpr int kVoiceKnobsX = 40;
constexpr int kMasterKnobsX = 840;
} // namespace

DrumEditor::DrumEditor (DrumProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit), processor (processorToEdit)
{
    setLookAndFeel (&lookAndFeel);
    panel.setOpaque (true); // the background covers it edge to edge
    // The panel keeps the face and every control as one device image: the timer's repaints of a
    // step column or a lamp then redraw only that over a copy, and a full repaint is one copy.
    panel.setCachedComponentImage (new tinderui::DeviceImageCache (panel, panel));
    addAndMakeVisible (panel);
    panel.addAndMakeVisible (stepGrid);
    stepGrid.setBounds (40, 82, Grid::kWidth, Grid::kHeight);

    using Style = tinderui::Knob::Style;
    addKnob (masterKnobs, "swing", "Swing", Style::numbered, kMasterKnobsX);
    addKnob (masterKnobs, "accent", "Accent", Style::numbered, kMasterKnobsX + kKnobWidth);
    addKnob (masterKnobs, "drive", "Drive", Style::numbered, kMasterKnobsX + 2 * kKnobWidth);
    addKnob (masterKnobs, "volume", "Volume", Style::numbered, kMasterKnobsX + 3 * kKnobWidth);

    tinderui::styleComboBox (patternBox);
    tinderui::setPopupMenuColours (lookAndFeel);
    const auto& presets = getPatternPresets();
    for (std::size_t i = 0; i < presets.size(); ++i)
        patternBox.addItem (presets[i].name, static_cast<int> (i) + 1);
    showPatternIndex();
    patternBox.onChange = [this] {
        if (const int id = patternBox.getSelectedId(); id > 0)
        {
            processor.loadPattern (id - 1);
            stepGrid.repaint();
        }
    };
    panel.addAndMakeVisible (patternBox);

    sequencerButton.setClickingTogglesState (true);
    if (processor.parameters.getParameter ("sequencer") != nullptr)
        sequencerAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            processor.parameters, "sequencer", sequencerButton);
    sequencerButton.setTooltip ("On: plays the pattern in time with the host. Off: plays only from MIDI notes.");
    panel.addAndMakeVisible (sequencerButton);

    clearButton.onClick = [this] {
        const int empty = static_cast<int> (getPatternPresets().size()) - 1;
        processor.loadPattern (empty);
        patternBox.setSelectedId (empty + 1, juce::dontSendNotification);
        stepGrid.repaint();
    };
    panel.addAndMakeVisible (clearButton);

    sequencerButton.setBounds (784, 18, 110, 26);
    clearButton.setBounds (904, 18, 70, 26);
    patternBox.setBounds (984, 18, 170, 26);
    selectVoice (0);

    setResizable (true, true);
    setResizeLimits (kDesignWidth / 2, kDesignHeight / 2, kDesignWidth * 2, kDesignHeight * 2);
    getConstrainer()->setFixedAspectRatio (static_cast<double> (kDesignWidth) / static_cast<double> (kDesignHeight));
    setSize (kDesignWidth, kDesignHeight);
    startTimer (kTimerIntervalMs);
}

DrumEditor::~DrumEditor()
{
    setLookAndFeel (nullptr);
    stopTimer();
}

void DrumEditor::addKnob (juce::OwnedArray<tinderui::Knob>& knobs, const juce::String& parameterID,
                          const juce::String& caption, int style, int x)
{
    auto* knob = knobs.add (new tinderui::Knob (processor.parameters, parameterID, caption, style));
    panel.addAndMakeVisible (knob);
    knob->setBounds (x, kKnobY, kKnobWidth, kKnobHeight);
}

void DrumEditor::selectVoice (int voice)
{
    selectedVoice = juce::jlimit (0, kNumDrumVoices - 1, voice);
    voiceKnobs.clear();
    using Style = tinderui::Knob::Style;
    const auto id = "v" + juce::String (selectedVoice);
    addKnob (voiceKnobs, id + "Tune", "Tune", Style::bipolar, kVoiceKnobsX);
    addKnob (voiceKnobs, id + "Decay", "Decay", Style::numbered, kVoiceKnobsX + kKnobWidth);
    addKnob (voiceKnobs, id + "Tone", "Tone", Style::numbered, kVoiceKnobsX + 2 * kKnobWidth);
    addKnob (voiceKnobs, id + "Level", "Level", Style::numbered, kVoiceKnobsX + 3 * kKnobWidth);
    addKnob (voiceKnobs, id + "Pan", "Pan", Style::bipolar, kVoiceKnobsX + 4 * kKnobWidth);
    panel.repaint (Panel::voiceHeadingArea().getSmallestIntegerContainer());
    stepGrid.repaintNames();
}

juce::String DrumEditor::getVoiceHeading() const
{
    return juce::String ("VOICE  ") + kDrumVoiceShortNames[static_cast<std::size_t> (selectedVoice)];
}

void DrumEditor::showPatternIndex()
{
    // An index from a saved state is stored as it came: one outside the table shows no selection.
    const int index = processor.patternIndex.load();
    const int id = index >= 0 && index < static_cast<int> (getPatternPresets().size()) ? index + 1 : 0;
    if (patternBox.getSelectedId() != id)
        patternBox.setSelectedId (id, juce::dontSendNotification);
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
    stepGrid.followProcessor();
    showPatternIndex();
    tinderui::settlePanelImage (panel);
}
