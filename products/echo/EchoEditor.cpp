/*
 * Builds the window's controls once and then keeps what the attachments don't cover up to date by
 * polling. The constructor creates the knobs on the panel, binds the boxes and buttons to their
 * parameters and starts the timer. User input leaves through those bindings or through direct
 * calls on the processor, such as the tap and the preset steps. In the other direction the timer
 * reads the processor's atomics and sets the lights and the time knob's opacity. The tempo flash
 * is shared both ways: the audio thread raises it and the timer fades it.
 */
#include "EchoEditor.h"

#include "EchoParameters.h"
#include "pedal/Bypass.h"
#include "pedal/ComboStyle.h"

#include <cmath>

namespace
{
constexpr float kMainKnobScale = 1.35f;
constexpr float kMainKnobCentreY = 168.0f;

} // namespace

EchoEditor::EchoEditor (EchoProcessor& owner)
    : AudioProcessorEditor (owner),
      processor (owner)
{
    // Looked up once so that the timer and the drag handler only load an atomic. Both dereference
    // the pointers unchecked, so the two ids must exist in the processor's parameters.
    auto& parameters = processor.parameters;
    syncValue = parameters.getRawParameterValue ("sync");
    bypassValue = parameters.getRawParameterValue (pedal::kBypassParameterId);

    // A TextButton does not toggle by default, and the hold attachment below takes the parameter's
    // value from the toggle state.
    holdButton.setClickingTogglesState (true);

    setLookAndFeel (&lookAndFeel);
    tinderui::setPopupMenuColours (lookAndFeel);

    // As in the pedals: the panel keeps the face and every control in one image at the device
    // scale, and a repaint refreshes only what a control dirtied.
    panel.setCachedComponentImage (new tinderui::DeviceImageCache (panel, panel));
    addAndMakeVisible (panel);

    using Knob = tinderui::Knob;
    const char* const mainIds[] = { "time", "feedback", "tone", "mix" };
    const char* const mainCaptions[] = { "Time", "Repeats", "Tone", "Mix" };
    for (int i = 0; i < 4; ++i)
    {
        auto* knob = addKnob (mainIds[i], mainCaptions[i], i == 0 ? Knob::minMax : Knob::numbered,
                              { 80 + 130 * i, 113, 90, 110 });
        // Scales about the centre of the bounds: for the first knob x is 80 + 90 / 2 = 125 and y
        // is 113 + 110 / 2 = 168. At 1.35 the 90 wide knob covers 121.5, which leaves 8.5 between
        // neighbours 130 apart. Moving the bounds means moving these centres too.
        knob->setTransform (juce::AffineTransform::scale (kMainKnobScale, kMainKnobScale,
                                                          static_cast<float> (125 + 130 * i), kMainKnobCentreY));
    }
    // Relies on the loop above adding "time" first and "feedback" second.
    timeKnob = knobs[0];
    timeKnob->slider.setTooltip ("Delay time in ms. Dimmed while Sync follows the song tempo; turning it switches Sync to Free.");
    // Turning the time knob means the player wants that time, not the song's.
    timeKnob->slider.onDragStart = [this]
    {
        // Splits at 0.5 as timerCallback does. When the delay is already free, nothing is sent to
        // the host.
        if (syncValue->load() > 0.5f)
            if (auto* sync = processor.parameters.getParameter ("sync"))
                sync->setValueNotifyingHost (0.0f);
    };
    knobs[1]->slider.setTooltip ("Feedback. Past 10 the echoes grow on their own: turn Time for siren sweeps.");

    addKnob ("mode", "Mode", Knob::choices, { 40, 268, 104, 104 }, { "ANLG", "TAPE", "CLEAN", "PING" });
    addKnob ("wow", "Wow", Knob::numbered, { 160, 268, 80, 104 });
    addKnob ("width", "Width", Knob::numbered, { 250, 268, 80, 104 });
    addKnob ("output", "Output", Knob::minMax, { 340, 268, 80, 104 });

    pedal::styleComboBox (syncBox);
    pedal::addComboItems (syncBox, echo::getSyncChoices(), 1);
    // Comes after the items are added, because the attachment selects the current choice as it is
    // constructed.
    syncAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (parameters, "sync", syncBox);
    syncBox.setTooltip ("Free: Time knob sets the delay. A note value: the delay follows the song tempo.");
    panel.addAndMakeVisible (syncBox);
    syncBox.setBounds (432, 290, 158, 26);

    tapButton.onClick = [this] { processor.tapTempo(); };
    tapButton.setTooltip ("Tap twice or more in time to set the delay.");
    holdAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (parameters, "hold", holdButton);
    holdButton.setTooltip ("Loops the echoes you hear now, forever. New input is not recorded.");
    panel.addAndMakeVisible (tapButton);
    panel.addAndMakeVisible (holdButton);
    tapButton.setBounds (432, 328, 76, 30);
    holdButton.setBounds (514, 328, 76, 30);

    panel.addAndMakeVisible (tempoLight);
    tempoLight.setBounds (572, 262, 20, 20);

    pedal::styleComboBox (presetBox);
    pedal::fillPresetBox (presetBox, processor);
    prevButton.onClick = [this] { pedal::stepProgram (processor, -1); };
    nextButton.onClick = [this] { pedal::stepProgram (processor, 1); };
    panel.addAndMakeVisible (prevButton);
    panel.addAndMakeVisible (presetBox);
    panel.addAndMakeVisible (nextButton);
    prevButton.setBounds (398, 46, 28, 28);
    presetBox.setBounds (430, 47, 132, 26);
    nextButton.setBounds (566, 46, 28, 28);

    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        parameters, pedal::kBypassParameterId, footswitch);
    footswitch.setTooltip ("Bypass. Echoes already playing ring out.");
    panel.addAndMakeVisible (footswitch);
    footswitch.setBounds (286, 394, 68, 68);
    panel.addAndMakeVisible (bypassLight);
    bypassLight.setBounds (150, 378, 100, 100);

    pedal::makeResizable (*this, kDesignWidth, kDesignHeight);

    // Run once by hand so the lights and the dimming are right before the first tick. It needs
    // timeKnob and both value pointers set.
    timerCallback();
    startTimer (kTimerIntervalMs);
}

EchoEditor::~EchoEditor()
{
    stopTimer();
    // The look-and-feel is a member and dies before the Component base, which must not be left
    // pointing at it.
    setLookAndFeel (nullptr);
    // The attachments are declared after the controls they bind, so they go first.
}

// Appends to knobs and knobIds together, so one index serves both; findKnob depends on that. The
// array owns the knob, and the returned pointer is only borrowed.
tinderui::Knob* EchoEditor::addKnob (const char* parameterId, const char* caption, int style,
                                     juce::Rectangle<int> bounds, juce::StringArray choiceLabels)
{
    auto* knob = knobs.add (new tinderui::Knob (processor.parameters, parameterId, caption, style, std::move (choiceLabels)));
    knobIds.add (parameterId);
    panel.addAndMakeVisible (knob);
    knob->setBounds (bounds);
    return knob;
}

tinderui::Knob* EchoEditor::findKnob (const juce::String& parameterId) const
{
    const int index = knobIds.indexOf (parameterId);
    return index >= 0 ? knobs[index] : nullptr;
}

void EchoEditor::resized()
{
    tinderui::fitPanelToWindow (*this, panel, kDesignWidth, kDesignHeight);
}

void EchoEditor::timerCallback()
{
    pedal::syncPresetBox (presetBox, processor);

    // Only the opacity changes: the knob still takes the drag that switches Sync off.
    timeKnob->setAlpha (syncValue->load() < 0.5f ? 1.0f : kSyncedTimeAlpha);

    const bool engaged = bypassValue->load() < 0.5f;
    bypassLight.showLevel (engaged ? 1.0f : 0.0f);

    // Faded by a compare-exchange: a flash the audio thread stores between the read and the
    // write must not be overwritten with the faded old value.
    float flash = processor.tempoFlash.load();
    // If the exchange fails, it loads the newly stored flash into the local, so this tick already
    // shows it and the fade starts on the next. Undisturbed, a flash of 1 goes 1, 0.72, 0.52 and
    // is below 0.1 after eight ticks.
    processor.tempoFlash.compare_exchange_strong (flash, kFlashDecay * flash);
    const float shown = std::isfinite (flash) ? juce::jlimit (0.0f, 1.0f, flash) : 0.0f;
    // The fade above runs while bypassed too, so no old flash is left to light up on re-engaging.
    tempoLight.showLevel (engaged ? shown : 0.0f);

    tinderui::settlePanelImage (panel);
}
