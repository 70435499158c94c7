// The Sweep's panel as the pedal editor builds it from the Sweep's description: the Sync box in
// the right column, the Rate knob dimmed while synced, and snapshots of the face.
#include "Artefacts.h"
#include "SweepParameters.h"
#include "SweepProcessor.h"
#include "pedal/Editor.h"

#include <gtest/gtest.h>

namespace
{
using pedal::Editor;

// Picks the Sync box by position: a combo box whose top is at y 47 is passed over and the first
// one at another height is returned. Throws when there is none, so the test fails there rather
// than on a bad reference.
juce::ComboBox& syncBox (Editor& editor)
{
    auto* panel = editor.getChildComponent (0);
    for (auto* child : panel->getChildren())
        if (auto* box = dynamic_cast<juce::ComboBox*> (child); box != nullptr && box->getY() != 47)
            return *box;
    throw std::runtime_error ("no sync box");
}

// Takes the value in the parameter's own units, such as 6 for the sync choice "1/4", since the
// host-side setter works in 0 to 1.
void setPlain (juce::AudioProcessorValueTreeState& state, const char* id, float plain)
{
    auto* parameter = state.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}
} // namespace

TEST (SweepEditor, SyncBoxSitsInTheRightColumnAndDrivesTheSyncParameter)
{
    SweepProcessor processor;
    Editor editor (processor);
    EXPECT_EQ (editor.getWidth(), 830);
    EXPECT_EQ (editor.getHeight(), 500);

    auto& box = syncBox (editor);
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (610, 290, 170, 26));
    EXPECT_EQ (box.getTooltip(), "Free: the Rate knob sets the LFO speed. A note value: the LFO locks to the song.");
    ASSERT_EQ (box.getNumItems(), 13);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ (box.getItemText (i), sweep::getSyncChoices()[i]);
    EXPECT_EQ (box.getText(), "Free");

    // Item ids start at 1 and choices at 0, so id 10 is choice 9. The synchronous notification
    // changes the parameter before the next line reads it.
    box.setSelectedId (10, juce::sendNotificationSync); // "1/8"
    EXPECT_EQ (processor.parameters.getRawParameterValue ("sync")->load(), 9.0f);

    // No toggle buttons: the only text buttons are the preset steps.
    int textButtons = 0;
    for (auto* child : editor.getChildComponent (0)->getChildren())
        textButtons += dynamic_cast<juce::TextButton*> (child) != nullptr;
    EXPECT_EQ (textButtons, 2);
}

TEST (SweepEditor, RateKnobDimsWhileSyncFollowsTheSong)
{
    SweepProcessor processor;
    Editor editor (processor);
    auto* rate = editor.findKnob ("rate");
    ASSERT_NE (rate, nullptr);
    EXPECT_EQ (rate->getAlpha(), 1.0f);
    // 0 comes last, so the knob must also brighten again after being dimmed.
    for (int sync : { 1, 6, 12, 0 })
    {
        setPlain (processor.parameters, "sync", static_cast<float> (sync));
        // Called by hand, so the check need not wait for a message loop to fire the timer.
        editor.timerCallback();
        // JUCE keeps a component's alpha in 8 bits, steps of about 0.004, so the dimmed value need
        // not come back exactly.
        EXPECT_NEAR (rate->getAlpha(), sync == 0 ? 1.0f : pedal::kDimmedKnobAlpha, 0.005f) << "sync " << sync;
        EXPECT_EQ (editor.findKnob ("depth")->getAlpha(), 1.0f);
    }
}

TEST (SweepEditor, SnapshotsAtScalesOneAndTwo)
{
    SweepProcessor processor;
    Editor editor (processor);
    setPlain (processor.parameters, "sync", 6.0f);
    processor.lightLevel = 0.875f;
    editor.timerCallback();

    const auto one = snapshot (editor);
    EXPECT_EQ (one.getWidth(), 830);
    EXPECT_TRUE (tindertest::writePng (one, "sweep_editor_scale1"));

    editor.setSize (1660, 1000);
    const auto two = snapshot (editor);
    EXPECT_EQ (two.getWidth(), 1660);
    EXPECT_TRUE (tindertest::writePng (two, "sweep_editor_scale2"));

    // The LED of the right column shows the light level.
    using tindertest::meanBrightness;
    // Back to the first size, so the same rectangle covers the same spot in both images; sync is
    // still 6, which leaves the light level as the difference.
    editor.setSize (830, 500);
    processor.lightLevel = 0.0f;
    editor.timerCallback();
    const auto dark = snapshot (editor);
    EXPECT_GT (meanBrightness (one, { 766, 266, 12, 12 }), meanBrightness (dark, { 766, 266, 12, 12 }) + 0.1f);
}
