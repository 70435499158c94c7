#include "Editor.h"

#include "Bypass.h"
#include "ComboStyle.h"
#include "kit/DeviceImage.h"

#include <cmath>

namespace pedal
{
namespace
{
constexpr float kMainKnobScale = 1.35f;
constexpr float kMainKnobCentreY = 168.0f;
constexpr int kRightColumnWidth = 220;
constexpr int kComboRowY = 290;
constexpr int kToggleRowBelowComboY = 328;

} // namespace

Editor::Editor (Processor& owner)
    : AudioProcessorEditor (owner),
      processor (owner),
      info (owner.getInfo())
{
    designWidth = pedal::designWidth (info);
    rightColumnX = designWidth - kRightColumnWidth;
    const int W = designWidth;
    const int H = designHeight;
    const int R = rightColumnX;
    auto& parameters = processor.parameters;

    setLookAndFeel (&lookAndFeel);
    tinderui::setPopupMenuColours (lookAndFeel);

    // The panel keeps the face and every control, at the device scale, in one image that a
    // repaint only refreshes where a control asked for it: an uncovered window or a full host
    // repaint then costs one blit instead of every knob, and the LED's 30 repaints a second touch
    // its own few pixels. The panel's origin lies on a whole device pixel, so the blit is exact.
    // The face covers the panel edge to edge, so the image needs no alpha and a refreshed region
    // is painted over rather than cleared first. Another editor of the same pedal showing the
    // same takes that image rather than painting its controls again.
    panel.setOpaque (true);
    auto* cache = new tinderui::DeviceImageCache (panel, panel);
    panel.setCachedComponentImage (cache);
    panel.shareFace();
    cache->shareAs ("pedal panel " + faceIdentity (panel.faceStyle()), {});
    addAndMakeVisible (panel);

    for (int i = 0; i < 4; ++i)
    {
        auto* knob = createKnob (info.mainKnobs[static_cast<std::size_t> (i)]);
        const int c = juce::roundToInt ((static_cast<float> (i) + 0.5f) * static_cast<float> (W - 60) * 0.25f + 30.0f);
        knob->setBounds (c - 45, 113, 90, 110);
        knob->setTransform (juce::AffineTransform::scale (kMainKnobScale, kMainKnobScale, static_cast<float> (c),
                                                          kMainKnobCentreY));
    }

    for (std::size_t j = 0; j < info.extraKnobs.size(); ++j)
    {
        const auto& record = info.extraKnobs[j];
        auto* knob = createKnob (record);
        // A choice knob prints a label at every step and needs the room.
        const int w = record.style == tinderui::Knob::choices ? 104 : 80;
        knob->setBounds (95 + 90 * static_cast<int> (j) - w / 2, 268, w, 104);
    }

    int toggleRowY = kComboRowY;
    if (info.comboParameterId != nullptr)
    {
        styleComboBox (comboBox);
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (info.comboParameterId)))
            addComboItems (comboBox, choice->choices, 1);
        if (parameters.getParameter (info.comboParameterId) != nullptr)
            comboAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
                parameters, info.comboParameterId, comboBox);
        if (info.comboTooltip != nullptr)
            comboBox.setTooltip (info.comboTooltip);
        panel.addAndMakeVisible (comboBox);
        comboBox.setBounds (R, kComboRowY, 170, 26);
        toggleRowY = kToggleRowBelowComboY;
    }

    const int numToggles = static_cast<int> (info.toggles.size());
    const int toggleWidth = numToggles == 1 ? 170 : 82;
    const int toggleStep = toggleWidth + 6;
    for (int j = 0; j < numToggles; ++j)
    {
        const auto& toggle = info.toggles[static_cast<std::size_t> (j)];
        auto* button = toggleButtons.add (new juce::TextButton (toggle.text));
        button->setClickingTogglesState (true);
        if (parameters.getParameter (toggle.parameterId) != nullptr)
            toggleAttachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (
                parameters, toggle.parameterId, *button));
        panel.addAndMakeVisible (button);
        button->setBounds (R + j * toggleStep, toggleRowY, toggleWidth, 30);
    }

    if (hasRightColumn (info))
    {
        panel.addAndMakeVisible (levelLight);
        levelLight.setBounds (R + 152, 262, 20, 20);
    }

    styleComboBox (presetBox);
    fillPresetBox (presetBox, processor);
    prevButton.onClick = [this] { stepProgram (processor, -1); };
    nextButton.onClick = [this] { stepProgram (processor, 1); };
    panel.addAndMakeVisible (presetBox);
    panel.addAndMakeVisible (prevButton);
    panel.addAndMakeVisible (nextButton);
    nextButton.setBounds (W - 74, 46, 28, 28);
    presetBox.setBounds (W - 228, 47, 150, 26);
    prevButton.setBounds (W - 260, 46, 28, 28);

    if (parameters.getParameter (kBypassParameterId) != nullptr)
        bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            parameters, kBypassParameterId, footswitch);
    bypassValue = parameters.getRawParameterValue (kBypassParameterId);
    footswitch.setTooltip ("Bypass");
    panel.addAndMakeVisible (footswitch);
    footswitch.setBounds (W / 2 - 34, 394, 68, 68);

    panel.addAndMakeVisible (bypassLight);
    bypassLight.setBounds (W / 2 - 170, 378, 100, 100);

    makeResizable (*this, W, H);

    timerCallback();
    startTimer (kTimerIntervalMs);
}

Editor::~Editor()
{
    stopTimer();
    setLookAndFeel (nullptr);
    // The footswitch is declared after its attachment, so the attachment must go by hand first.
    bypassAttachment.reset();
}

tinderui::Knob* Editor::createKnob (const KnobInfo& record)
{
    auto* knob = knobs.add (new tinderui::Knob (processor.parameters, record.parameterId, record.label, record.style,
                                                record.choiceLabels));
    knobIds.add (record.parameterId);
    if (record.help != nullptr)
        knob->slider.setTooltip (record.help);
    panel.addAndMakeVisible (knob);
    return knob;
}

tinderui::Knob* Editor::findKnob (const juce::String& parameterId) const
{
    const int index = knobIds.indexOf (parameterId);
    return index >= 0 ? knobs[index] : nullptr;
}

void Editor::resized()
{
    tinderui::fitPanelToWindow (*this, panel, designWidth, designHeight);
}

void Editor::timerCallback()
{
    syncPresetBox (presetBox, processor);

    for (const auto& condition : info.conditions)
        if (auto* knob = findKnob (condition.knobId))
            knob->setAlpha (conditionAlpha (condition, processor.parameters));

    const bool engaged = bypassValue == nullptr || bypassValue->load() < 0.5f;
    bypassLight.showLevel (engaged ? 1.0f : 0.0f);

    const float published = processor.lightLevel.load();
    // A broken engine's NaN must not stick in the light.
    const float level = std::isfinite (published) ? juce::jlimit (0.0f, 1.0f, published)
                                                  : (published > 0.0f ? 1.0f : 0.0f);
    levelLight.showLevel (engaged ? level : 0.0f);

    tinderui::settlePanelImage (panel);
}
} // namespace pedal
