// The Spring's panel as pedal::Editor draws it from the Spring's record alone: snapshots at
// scales 1 and 2 for people to look at, the TAIL light lit by the tail and dark while bypassed.
#include "SpringRig.h"

#include "Artefacts.h"
#include "Signals.h"
#include "pedal/Editor.h"

#include <gtest/gtest.h>

namespace
{
juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

float brightness (const juce::Image& image, juce::Rectangle<int> area)
{
    float sum = 0.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += image.getPixelAt (x, y).getBrightness();
    return sum / static_cast<float> (area.getWidth() * area.getHeight());
}

TEST (SpringEditor, SnapshotsAtScalesOneAndTwoWithTheTailLightDarkWhileBypassed)
{
    springtest::SpringRig rig;
    pedal::Editor editor (rig.spring);
    EXPECT_EQ (editor.getWidth(), 650);
    EXPECT_EQ (editor.getHeight(), 500);
    for (const auto* id : { "decay", "predelay", "tone", "mix", "type", "mod", "lowcut", "width" })
        EXPECT_NE (editor.findKnob (id), nullptr) << id;

    // A tail rings: the light follows it.
    rig.render (springtest::Channels { tindertest::noise (24000, 5, 0.5f), tindertest::noise (24000, 6, 0.5f) }, 512);
    ASSERT_GT (rig.spring.lightLevel.load(), 0.1f);
    editor.timerCallback();
    const auto one = snapshot (editor);
    EXPECT_TRUE (tindertest::writePng (one, "pedal_editor_spring_scale1"));

    editor.setSize (1300, 1000);
    const auto two = snapshot (editor);
    EXPECT_EQ (two.getWidth(), 1300);
    EXPECT_TRUE (tindertest::writePng (two, "pedal_editor_spring_scale2"));

    // Bypassed, the tail still rings and lightLevel follows it, but the panel shows both lights dark.
    editor.setSize (650, 500);
    rig.set ("bypass", 1.0f);
    rig.render (springtest::silence (4800), 512);
    EXPECT_GT (rig.spring.lightLevel.load(), 0.05f);
    editor.timerCallback();
    const auto bypassed = snapshot (editor);
    EXPECT_TRUE (tindertest::writePng (bypassed, "pedal_editor_spring_bypassed"));
    const auto tailLed = juce::Rectangle<int> (586, 266, 12, 12);
    const auto lamp = juce::Rectangle<int> (185, 408, 40, 40);
    EXPECT_LT (brightness (bypassed, tailLed), brightness (one, tailLed) - 0.1f);
    EXPECT_LT (brightness (bypassed, lamp), brightness (one, lamp) - 0.1f);
}
} // namespace
