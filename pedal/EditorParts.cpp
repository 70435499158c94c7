/*
 * Supplies the controls and helpers an editor is assembled from. The preset box works in both
 * directions: a choice in it sets the processor's program, while syncPresetBox, which has to be
 * called repeatedly, brings program changes made elsewhere back into the box.
 */
#include "EditorParts.h"

#include "Footswitch.h"
#include "Light.h"
#include "Programs.h"

#include <cmath>

namespace pedal
{
FootswitchButton::FootswitchButton() : juce::Button ("Footswitch")
{
    setClickingTogglesState (true);
}

void FootswitchButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawFootswitch (g, getLocalBounds().toFloat(), highlighted, down);
}

LightComponent::LightComponent (bool isPilotLamp) : pilotLamp (isPilotLamp)
{
    // Clicks pass through the light to whatever lies beneath it.
    setInterceptsMouseClicks (false, false);
}

void LightComponent::paint (juce::Graphics& g)
{
    drawLight (g, getLocalBounds().toFloat(), pilotLamp, level);
}

juce::String LightComponent::describeOwnAppearance() const
{
    return (pilotLamp ? "lamp " : "led ") + tinderui::describeValue (level);
}

void LightComponent::showLevel (float newLevel)
{
    // Compared with the level last shown, not the last one offered, so a slow drift still gets
    // through: from 0.500, 0.508 is ignored but 0.512 is taken. A NaN fails the comparison and is
    // ignored.
    if (std::abs (newLevel - level) > kLightRepaintThreshold)
    {
        level = newLevel;
        repaint();
    }
}

void fillPresetBox (juce::ComboBox& box, juce::AudioProcessor& processor)
{
    for (int index = 0; index < processor.getNumPrograms(); ++index)
    {
        // The combo box refuses empty texts; such a preset stays a program without an entry.
        const auto name = processor.getProgramName (index);
        if (name.isNotEmpty())
            box.addItem (name, index + 1);
    }
    box.setSelectedId (programItemId (processor.getCurrentProgram()), juce::dontSendNotification);
    // The callback holds references, so the processor must outlive the box's use of it.
    box.onChange = [&box, &processor]
    {
        const int id = box.getSelectedId();
        // JUCE reports id 0 when nothing is selected, which is why item ids start at 1.
        if (id > 0)
            processor.setCurrentProgram (id - 1);
    };
}

void syncPresetBox (juce::ComboBox& box, juce::AudioProcessor& processor)
{
    const int wantedId = programItemId (processor.getCurrentProgram());
    // Silent, because a notification would run onChange and set the same program again.
    if (box.getSelectedId() != wantedId)
        box.setSelectedId (wantedId, juce::dontSendNotification);
}

void stepProgram (juce::AudioProcessor& processor, int delta)
{
    const int count = processor.getNumPrograms();
    if (count <= 0)
        return; // nothing to step through
    processor.setCurrentProgram (steppedProgram (processor.getCurrentProgram(), count, delta));
}

void makeResizable (juce::AudioProcessorEditor& editor, int designWidth, int designHeight)
{
    editor.setResizable (true, true);
    editor.setResizeLimits (designWidth / 2, designHeight / 2, 2 * designWidth, 2 * designHeight);
    if (auto* sizeRule = editor.getConstrainer())
        sizeRule->setFixedAspectRatio (static_cast<double> (designWidth) / static_cast<double> (designHeight));
    // Comes last, so the limits and aspect ratio are already in place when the size is set.
    editor.setSize (designWidth, designHeight);
}
} // namespace pedal
