/*
 * Checks the pedal editor from outside: where its controls sit, which parameter each one moves,
 * what a timer tick updates, how presets are stepped, and what the face looks like pixel by pixel.
 * Most tests build a processor, then an Editor on it, then a Controls that finds the child
 * components; the processor must outlive the editor, and the editor must outlive the pointers in
 * Controls. State set on the processor reaches the lights, the dimming and the preset box when
 * timerCallback is called by hand. The painting tests compare images, and some first release
 * images shared across the process so that earlier tests cannot affect them.
 */
#include "Artefacts.h"
#include "DrawnFace.h"
#include "DriveProcessor.h"
#include "EditorProbe.h"
#include "kit/DeviceImage.h"
#include "kit/LookAndFeel.h"
#include "FixturePedal.h"
#include "pedal/Editor.h"
#include "pedal/Face.h"
#include "pedal/Footswitch.h"
#include "pedal/Light.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using pedal::Editor;
using pedaleditortest::FixturePedal;
using pedaleditortest::FixtureSpec;

// Looks at direct children only and keeps the parent's child order, which the toggle checks rely
// on. With no match the vector is empty, so a caller using at (0) gets an exception instead of a
// bad pointer.
template <typename Type>
std::vector<Type*> childrenOfType (juce::Component& parent)
{
    std::vector<Type*> found;
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<Type*> (child))
            found.push_back (typed);
    return found;
}

// The controls of an editor, found the way a person would: on its panel, by kind and text.
struct Controls
{
    // The pointers belong to the editor. Those that find no match stay null, which is how a test
    // sees that a pedal has no combo box.
    explicit Controls (Editor& e)
    {
        panel = childrenOfType<Editor::Panel> (e).at (0);
        for (auto* light : childrenOfType<Editor::Light> (*panel))
            (light->pilotLamp ? pilotLamp : led) = light;
        footswitch = childrenOfType<Editor::Footswitch> (*panel).at (0);
        for (auto* button : childrenOfType<juce::TextButton> (*panel))
        {
            if (button->getButtonText() == "<")
                prev = button;
            else if (button->getButtonText() == ">")
                next = button;
            else
                toggles.push_back (button);
        }
        // Both boxes have the same type, so height tells them apart: the preset box sits at y 47
        // and the choice box at y 290. Moving the preset row means changing this number too.
        for (auto* box : childrenOfType<juce::ComboBox> (*panel))
            (box->getY() == 47 ? presetBox : combo) = box;
    }

    Editor::Panel* panel = nullptr;
    Editor::Light* pilotLamp = nullptr;
    Editor::Light* led = nullptr;
    Editor::Footswitch* footswitch = nullptr;
    juce::TextButton* prev = nullptr;
    juce::TextButton* next = nullptr;
    std::vector<juce::TextButton*> toggles;
    juce::ComboBox* presetBox = nullptr;
    juce::ComboBox* combo = nullptr;
};

// Takes the value in the parameter's own units, such as 41 for drive, and converts it to the 0 to
// 1 scale the host interface expects. id must exist in the state.
void setPlain (juce::AudioProcessorValueTreeState& state, const char* id, float plain)
{
    auto* parameter = state.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

juce::Rectangle<int> rect (int x, int y, int w, int h)
{
    return { x, y, w, h };
}

// Gives the largest red, green or blue difference at a single pixel; alpha is not compared. Images
// of different size give 256, one more than two channels can differ by, so that result fails each
// limit used here.
int maxChannelDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return 256;
    int worst = 0;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto pa = da.getPixelColour (x, y);
            const auto pb = db.getPixelColour (x, y);
            worst = std::max ({ worst, std::abs (pa.getRed() - pb.getRed()), std::abs (pa.getGreen() - pb.getGreen()),
                                std::abs (pa.getBlue() - pb.getBlue()) });
        }
    return worst;
}

// Paints the component with its children at one image pixel per unit of its current size, so an
// editor set to 1660 x 1000 gives an image of that size.
juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

TEST (PedalEditorLayout, DrivePanelFollowsItsDescription)
{
    // With six extra knobs and a right column the design width is 830, and the right column starts
    // 220 before the right edge, at 610.
    DriveProcessor processor;
    Editor editor (processor);
    Controls controls (editor);

    EXPECT_EQ (editor.getDesignWidth(), 830);
    EXPECT_EQ (editor.getDesignHeight(), 500);
    EXPECT_EQ (editor.getRightColumnX(), 610);
    EXPECT_EQ (editor.getWidth(), 830);
    EXPECT_EQ (editor.getHeight(), 500);

    struct MainKnob
    {
        const char* id;
        int centre;
    };
    for (const auto& [id, centre] : { MainKnob { "drive", 126 }, { "tone", 319 }, { "level", 511 }, { "mix", 704 } })
    {
        SCOPED_TRACE (id);
        auto* knob = editor.findKnob (id);
        ASSERT_NE (knob, nullptr);
        // getBounds leaves out the component's transform, so this is the box before enlargement:
        // for drive, x 126 - 45 = 81 and a centre height of 113 + 55 = 168. getBoundsInParent
        // below includes the transform.
        EXPECT_EQ (knob->getBounds(), rect (centre - 45, 113, 90, 110));
        // Enlarged by 1.35 about its own centre: the centre stays, the size grows.
        const auto shown = knob->getBoundsInParent().toFloat();
        EXPECT_NEAR (shown.getCentreX(), static_cast<float> (centre), 0.5f);
        EXPECT_NEAR (shown.getCentreY(), 168.0f, 0.5f);
        EXPECT_NEAR (shown.getWidth(), 90.0f * 1.35f, 1.0f);
    }

    struct ExtraKnob
    {
        const char* id;
        int width;
    };
    const ExtraKnob extras[] = { { "mode", 104 }, { "bias", 80 },  { "lowkeep", 80 },
                                 { "gate", 80 },  { "bits", 80 },  { "crushrate", 80 } };
    for (int j = 0; j < 6; ++j)
    {
        SCOPED_TRACE (extras[j].id);
        auto* knob = editor.findKnob (extras[j].id);
        ASSERT_NE (knob, nullptr);
        // Knobs are centred every 90 from x 95, whatever their width: mode starts at 95 - 52 = 43,
        // and bias at 185 - 40 = 145.
        EXPECT_EQ (knob->getBounds(), rect (95 + 90 * j - extras[j].width / 2, 268, extras[j].width, 104));
        EXPECT_TRUE (knob->getTransform().isIdentity());
    }
    // The parameter exists but belongs to a toggle button, so looking it up as a knob gives null.
    EXPECT_EQ (editor.findKnob ("autolevel"), nullptr);

    EXPECT_EQ (controls.combo, nullptr);
    ASSERT_EQ (controls.toggles.size(), 1u);
    EXPECT_EQ (controls.toggles[0]->getButtonText(), "AUTO LEVEL");
    EXPECT_TRUE (controls.toggles[0]->getClickingTogglesState());

    struct Placed
    {
        const char* what;
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };
    // The footswitch is centred on the panel: 381 + 34 = 415, half of 830. The preset box and its
    // two step buttons share the centre height of 60.
    const Placed placed[] = {
        { "AUTO LEVEL", controls.toggles[0], rect (610, 290, 170, 30) },
        { "LED", controls.led, rect (762, 262, 20, 20) },
        { "<", controls.prev, rect (570, 46, 28, 28) },
        { "preset box", controls.presetBox, rect (602, 47, 150, 26) },
        { ">", controls.next, rect (756, 46, 28, 28) },
        { "footswitch", controls.footswitch, rect (381, 394, 68, 68) },
        { "pilot lamp", controls.pilotLamp, rect (245, 378, 100, 100) },
    };
    for (const auto& p : placed)
    {
        SCOPED_TRACE (p.what);
        ASSERT_NE (p.component, nullptr);
        EXPECT_TRUE (p.component->isVisible());
        EXPECT_EQ (p.component->getBounds(), p.bounds);
    }

    EXPECT_EQ (controls.footswitch->getName(), "Footswitch");
    EXPECT_EQ (controls.footswitch->getTooltip(), "Bypass");
    EXPECT_TRUE (controls.footswitch->getClickingTogglesState());
    EXPECT_EQ (editor.findKnob ("drive")->slider.getTooltip(), "How hard the signal is pushed, 0 to 60 dB.");
    for (auto* light : { controls.led, controls.pilotLamp })
    {
        // Both start as true so that a false afterwards must have come from the light. A light
        // that took clicks would block whatever lies beneath it.
        bool self = true, children = true;
        light->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);
    }
}

// Every control moves its own parameter and no other when a person works it, and shows that
// parameter when the host moves it: the knobs named in the description, the choice box, each
// toggle and the footswitch.
void expectEveryControlBoundToItsOwnParameter (pedal::Processor& processor)
{
    // The checks run both ways for each control: first the control is worked and the parameters
    // are watched, then the parameter is set as a host would and the control is read. ASSERT
    // macros leave only this function, so the caller carries on after a failure.
    Editor editor (processor);
    Controls controls (editor);
    const auto& info = processor.getInfo();
    auto& state = processor.parameters;

    const auto expectMovesOnly = [&processor] (const juce::String& id, const std::function<void()>& gesture) {
        tindertest::expectGestureMovesOnly (processor, id, gesture);
    };

    std::vector<const pedal::KnobInfo*> knobs;
    for (const auto& k : info.mainKnobs)
        knobs.push_back (&k);
    for (const auto& k : info.extraKnobs)
        knobs.push_back (&k);
    for (const auto* k : knobs)
    {
        auto* knob = editor.findKnob (k->parameterId);
        ASSERT_NE (knob, nullptr) << k->parameterId;
        auto& slider = knob->slider;
        expectMovesOnly (k->parameterId, [&] {
            // Jumps to whichever end is farther away, so the gesture is sure to change the value.
            // On a range of 0 to 10, a knob at 5 goes to 10 and one at 8 goes to 0.
            const bool nearTop = slider.getValue() > 0.5 * (slider.getMinimum() + slider.getMaximum());
            // Synchronous notification makes the parameter follow before the gesture returns, so
            // its effect can be checked at once.
            slider.setValue (nearTop ? slider.getMinimum() : slider.getMaximum(), juce::sendNotificationSync);
        });
        auto* parameter = state.getParameter (k->parameterId);
        // A quarter of the normalised range, read back through the parameter's own conversion so
        // that ranges other than 0 to 10 work too. On the fixture the slider should show 2.5, give
        // or take 0.01.
        parameter->setValueNotifyingHost (0.25f);
        EXPECT_NEAR (slider.getValue(), parameter->convertFrom0to1 (0.25f), 1.0e-3 * (slider.getMaximum() - slider.getMinimum()))
            << k->parameterId;
    }

    if (info.comboParameterId != nullptr)
    {
        ASSERT_NE (controls.combo, nullptr);
        auto& box = *controls.combo;
        expectMovesOnly (info.comboParameterId, [&] {
            // Picks the last item from the first, and the first from any other, so the selection
            // changes whenever the box has two or more items.
            box.setSelectedItemIndex (box.getSelectedItemIndex() == 0 ? box.getNumItems() - 1 : 0, juce::sendNotificationSync);
        });
        auto* parameter = state.getParameter (info.comboParameterId);
        // A choice parameter's plain value is its index, so 1 selects the second item.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (1.0f));
        EXPECT_EQ (box.getSelectedItemIndex(), 1);
    }

    ASSERT_EQ (controls.toggles.size(), info.toggles.size());
    for (const auto& t : info.toggles)
    {
        // Buttons are matched by their text, so each toggle in a description needs a text of its
        // own for this search to find the right one.
        const auto found = std::find_if (controls.toggles.begin(), controls.toggles.end(),
                                         [&] (auto* b) { return b->getButtonText() == juce::String (t.text); });
        ASSERT_NE (found, controls.toggles.end()) << t.text;
        auto& button = **found;
        expectMovesOnly (t.parameterId, [&] { button.setToggleState (! button.getToggleState(), juce::sendNotificationSync); });
        auto* parameter = state.getParameter (t.parameterId);
        // On and then off, so a button that is stuck in either position fails one of the two.
        for (const float value : { 1.0f, 0.0f })
        {
            parameter->setValueNotifyingHost (value);
            EXPECT_EQ (button.getToggleState(), value > 0.5f) << t.parameterId;
        }
    }

    auto& footswitch = *controls.footswitch;
    // The footswitch's toggle state follows the bypass parameter directly: on means bypassed, not
    // engaged.
    expectMovesOnly ("bypass", [&] { footswitch.setToggleState (! footswitch.getToggleState(), juce::sendNotificationSync); });
    for (const float value : { 1.0f, 0.0f })
    {
        state.getParameter ("bypass")->setValueNotifyingHost (value);
        EXPECT_EQ (footswitch.getToggleState(), value > 0.5f);
    }
}

TEST (PedalEditorBindings, EveryControlMovesExactlyItsOwnParameter)
{
    {
        // Drive has extra knobs and one toggle but no choice box; the fixture below adds that box
        // and several toggles at once.
        SCOPED_TRACE ("Drive");
        DriveProcessor drive;
        expectEveryControlBoundToItsOwnParameter (drive);
    }
    {
        SCOPED_TRACE ("fixture with extra knobs, a choice box and toggles");
        FixtureSpec spec;
        spec.numExtraKnobs = 2;
        spec.combo = true;
        spec.numToggles = 3;
        FixturePedal fixture (spec);
        expectEveryControlBoundToItsOwnParameter (fixture);
    }
}

TEST (PedalEditorLayout, DescriptionSetsWidthAndRightColumn)
{
    struct Case
    {
        int extras;
        bool combo;
        int toggles;
        int width;
        std::array<int, 4> mainCentres;
    };
    // The widths fit 90 per extra knob plus 290 with a right column, or plus 100 without one, and
    // 640 at the least: 5 extras and a combo give 450 + 290 = 740, while 7 extras alone give 630 +
    // 100 = 730. The main knobs sit at the middles of four equal parts of the width between x 30
    // and W - 30. For 640 each part is 145 wide, so the centres are 102.5, 247.5, 392.5 and 537.5,
    // which become 102, 248, 392 and 538.
    const Case cases[] = {
        { 0, false, 0, 640, { 102, 248, 392, 538 } }, // ties round to even
        { 7, false, 0, 730, { 114, 281, 449, 616 } },
        { 4, false, 1, 650, { 104, 251, 399, 546 } },
        { 5, true, 0, 740, { 115, 285, 455, 625 } },
        { 6, true, 2, 830, { 126, 319, 511, 704 } },
        { 8, false, 3, 1010, { 149, 386, 624, 861 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("extras " + std::to_string (c.extras) + ", combo " + std::to_string (c.combo) + ", toggles "
                      + std::to_string (c.toggles));
        FixtureSpec spec;
        spec.numExtraKnobs = c.extras;
        spec.combo = c.combo;
        spec.numToggles = c.toggles;
        FixturePedal processor (spec);
        Editor editor (processor);
        Controls controls (editor);

        // The remaining positions are worked out from these two: the panel width, and the right
        // column's left edge 220 before it.
        const int W = c.width;
        const int R = W - 220;
        EXPECT_EQ (editor.getDesignWidth(), W);
        EXPECT_EQ (editor.getRightColumnX(), R);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (editor.findKnob ("main" + juce::String (i))->getBounds(), rect (c.mainCentres[static_cast<std::size_t> (i)] - 45, 113, 90, 110));
        for (int j = 0; j < c.extras; ++j)
            EXPECT_EQ (editor.findKnob ("extra" + juce::String (j))->getBounds().getCentreX(), 95 + 90 * j);
        EXPECT_EQ (controls.presetBox->getBounds(), rect (W - 228, 47, 150, 26));
        EXPECT_EQ (controls.footswitch->getBounds(), rect (W / 2 - 34, 394, 68, 68));

        const bool rightColumn = c.combo || c.toggles > 0;
        // A combo or a single toggle is enough to bring in the right column. Without one, the LED
        // may be either absent or hidden, and both pass.
        EXPECT_EQ (controls.led != nullptr && controls.led->isVisible(), rightColumn);
        const auto face = controls.panel->faceStyle();
        // The number of specks grows with the area, one for each 350 square units, rounded down:
        // 640 x 500 / 350 gives 914.
        EXPECT_EQ (face.numSpecks, W * 500 / 350);
        EXPECT_EQ (face.sectionLabelArea.isEmpty(), ! rightColumn);
        EXPECT_EQ (face.title, "TINDERVALE FIXTURE");
        if (rightColumn)
        {
            EXPECT_EQ (controls.led->getBounds(), rect (R + 152, 262, 20, 20));
        }

        // Asserted rather than expected, because the block below follows the pointer.
        ASSERT_EQ (controls.combo != nullptr, c.combo);
        if (c.combo)
        {
            EXPECT_EQ (controls.combo->getBounds(), rect (R, 290, 170, 26));
            EXPECT_EQ (controls.combo->getNumItems(), 3);
            EXPECT_EQ (controls.combo->getItemText (1), "1/4");
            EXPECT_EQ (controls.combo->getTooltip(), "Pick a division.");
        }

        ASSERT_EQ (static_cast<int> (controls.toggles.size()), c.toggles);
        // A lone toggle takes the full 170 of the column. Otherwise each is 82 wide with a gap of
        // 6, so two fill the same space: 82 + 6 + 82 = 170.
        const int buttonWidth = c.toggles == 1 ? 170 : 82;
        // Below a combo the toggles move down: the box ends at 290 + 26 = 316, which leaves 12
        // before the row at 328.
        const int rowY = c.combo ? 328 : 290;
        // Children keep their order of creation, which is the description's.
        for (int j = 0; j < c.toggles; ++j)
            EXPECT_EQ (controls.toggles[static_cast<std::size_t> (j)]->getBounds(), rect (R + j * (buttonWidth + 6), rowY, buttonWidth, 30));
    }
}

TEST (PedalEditorLayout, ResizingScalesThePanelWithinItsLimits)
{
    DriveProcessor processor;
    Editor editor (processor);
    auto* panel = childrenOfType<Editor::Panel> (editor).at (0);

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_TRUE (editor.isResizable());
    // The limits are half and double the design size of 830 x 500, in the same proportions.
    EXPECT_EQ (constrainer->getMinimumWidth(), 415);
    EXPECT_EQ (constrainer->getMinimumHeight(), 250);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1660);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1000);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 830.0 / 500.0);

    struct Case
    {
        int width, height;
        float scale;
    };
    // The smaller of the two ratios wins, so the whole panel fits. At 1660 x 750 the width would
    // allow 2.0 but the height only 1.5. This case must stay last, because the collapse checks
    // below expect its scale to be kept.
    for (const auto& c : { Case { 1245, 750, 1.5f }, Case { 415, 250, 0.5f }, Case { 1660, 1000, 2.0f }, Case { 1660, 750, 1.5f } })
    {
        editor.setSize (c.width, c.height);
        // The panel keeps its design bounds at each window size; only its transform changes, so
        // child positions never need working out again.
        EXPECT_EQ (panel->getBounds(), rect (0, 0, 830, 500));
        EXPECT_FLOAT_EQ (panel->getTransform().mat00, c.scale);
        EXPECT_FLOAT_EQ (panel->getTransform().mat11, c.scale);
    }

    // A host may collapse the window; the panel keeps an invertible transform.
    for (const auto& size : { rect (0, 0, 0, 0), rect (0, 0, 300, 0), rect (0, 0, 0, 200) })
    {
        // With a width or height of zero the ratio would be zero and the transform could not be
        // inverted, so the last usable scale, 1.5, stays in force.
        editor.setSize (size.getWidth(), size.getHeight());
        EXPECT_FALSE (panel->getTransform().isSingularity());
        EXPECT_FLOAT_EQ (panel->getTransform().mat00, 1.5f);
    }
}

TEST (PedalEditorTimer, DriveDimsBitsAndRateOutsideCrush)
{
    constexpr float kAlphaStep = 1.0f / 255.0f; // components keep their alpha in eight bits
    DriveProcessor processor;
    Editor editor (processor);
    const char* const dimmable[] = { "bits", "crushrate" };
    const char* const neverDimmed[] = { "drive", "tone", "level", "mix", "mode", "bias", "lowkeep", "gate" };

    // Starts and ends on 3, the one mode that lights these two knobs, so the run shows them
    // dimming and coming back as well as staying dim between the other modes.
    for (int mode : { 3, 0, 1, 2, 3 })
    {
        SCOPED_TRACE ("mode " + std::to_string (mode));
        setPlain (processor.parameters, "mode", static_cast<float> (mode));
        // Dimming is brought up to date on a timer tick. Calling it directly takes the place of
        // waiting for one.
        editor.timerCallback();
        // The dimmed value cannot be stored exactly: 0.45 x 255 is 114.75, so the alpha read back
        // may be off by part of a step.
        for (const auto* id : dimmable)
            EXPECT_NEAR (editor.findKnob (id)->getAlpha(), mode == 3 ? 1.0f : 0.45f, kAlphaStep) << id;
        for (const auto* id : neverDimmed)
            EXPECT_FLOAT_EQ (editor.findKnob (id)->getAlpha(), 1.0f) << id;
    }
}

TEST (PedalEditorTimer, LightsFollowBypassAndClampedLevel)
{
    DriveProcessor processor;
    Editor editor (processor);
    Controls controls (editor);
    // Refers to the whole parameter state, not just the bypass parameter.
    auto& bypass = processor.parameters;

    processor.lightLevel = 0.7f;
    editor.timerCallback();
    EXPECT_FLOAT_EQ (controls.pilotLamp->level, 1.0f);
    EXPECT_FLOAT_EQ (controls.led->level, 0.7f);

    // lightLevel is still 0.7 here. Bypass darkens both lights by itself, and once it is lifted
    // the LED returns to 0.7 with nothing newly published.
    setPlain (bypass, "bypass", 1.0f);
    editor.timerCallback();
    EXPECT_FLOAT_EQ (controls.pilotLamp->level, 0.0f);
    EXPECT_FLOAT_EQ (controls.led->level, 0.0f);
    EXPECT_TRUE (controls.footswitch->getToggleState());

    setPlain (bypass, "bypass", 0.0f);
    editor.timerCallback();
    EXPECT_FLOAT_EQ (controls.pilotLamp->level, 1.0f);
    EXPECT_FLOAT_EQ (controls.led->level, 0.7f);
    EXPECT_FALSE (controls.footswitch->getToggleState());

    struct Case
    {
        float from, published, shown;
    };
    // Published levels are limited to 0 to 1, and NaN shows as dark. Moves of 0.005 leave the
    // light alone while a move of 0.02 gets through, so the repaint threshold lies between them.
    const Case cases[] = {
        { 0.0f, 1.7f, 1.0f },
        { 0.5f, -0.2f, 0.0f },
        { 0.5f, 0.505f, 0.5f }, // too small a change to repaint for
        { 0.5f, 0.495f, 0.5f },
        { 0.5f, 0.52f, 0.52f },
        { 0.5f, std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { 0.0f, std::numeric_limits<float>::infinity(), 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("published " + std::to_string (c.published));
        processor.lightLevel = c.from;
        editor.timerCallback();
        // Makes sure the light really starts from this level; otherwise the rows about small
        // changes would prove nothing. The smallest move needed to get here is from 0.52 back to
        // 0.5, which is still large enough to be shown.
        ASSERT_FLOAT_EQ (controls.led->level, c.from);
        processor.lightLevel = c.published;
        editor.timerCallback();
        EXPECT_FLOAT_EQ (controls.led->level, c.shown);
    }
}

TEST (PedalEditorPrograms, StepButtonsWrapAroundThePresets)
{
    struct Case
    {
        int start;
        bool restored; // reported as a saved state left it, not recalled
        bool forward;
        int expected;
    };
    // With eight presets, forward is (c + 1) mod 8 and back is (c + 7) mod 8. From 12 that gives
    // 13 mod 8 = 5 and 19 mod 8 = 3.
    const Case cases[] = {
        { 7, false, true, 0 },
        { 0, false, false, 7 },
        { 3, false, true, 4 },
        { 12, true, true, 5 },
        { 12, true, false, 3 },
        { std::numeric_limits<int>::max(), true, true, 0 }, // (2^31 - 1 + 1) mod 8, without overflow
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("from " + std::to_string (c.start) + (c.forward ? " >" : " <"));
        FixturePedal processor;
        Editor editor (processor);
        Controls controls (editor);
        // reportProgram changes only what the processor answers and recalls nothing. That allows a
        // start such as 12, which names no preset.
        if (c.restored)
            processor.reportProgram (c.start);
        else
            processor.setCurrentProgram (c.start);

        editor.timerCallback();
        // Item ids are the program plus one, because a ComboBox uses 0 for no selection, and a
        // program outside the list selects nothing. The sum is worked out only for recalled
        // starts, so the largest int never has one added to it.
        EXPECT_EQ (controls.presetBox->getSelectedId(), c.restored ? 0 : c.start + 1);

        (c.forward ? controls.next : controls.prev)->onClick();
        // The step recalls a real preset, which ends the fixture's made-up report, so this reads
        // the program the base class now holds.
        EXPECT_EQ (processor.getCurrentProgram(), c.expected);
        editor.timerCallback();
        EXPECT_EQ (controls.presetBox->getSelectedId(), c.expected + 1);
        EXPECT_EQ (controls.presetBox->getText(), processor.getProgramName (c.expected));
    }
}

TEST (PedalEditorPrograms, DriveStepsThroughItsEightPresets)
{
    DriveProcessor processor;
    Editor editor (processor);
    Controls controls (editor);
    // The wrap from 0 back to 7 below depends on this count.
    ASSERT_EQ (controls.presetBox->getNumItems(), 8);
    controls.prev->onClick();
    EXPECT_EQ (processor.getCurrentProgram(), 7);
    editor.timerCallback();
    EXPECT_EQ (controls.presetBox->getText(), "8-Bit");
    controls.next->onClick();
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    editor.timerCallback();
    EXPECT_EQ (controls.presetBox->getText(), "Warm Tape");
}

TEST (PedalEditorPrograms, PresetBoxFollowsTheHostWithoutRecallingAgain)
{
    FixturePedal processor;
    Editor editor (processor);
    Controls controls (editor);
    ASSERT_EQ (controls.presetBox->getNumItems(), 8);
    // The box is already in step when the editor opens, before a tick has run.
    EXPECT_EQ (controls.presetBox->getSelectedId(), 1);

    processor.setCurrentProgram (3);
    // The fixture counts each call of setCurrentProgram, so the host's own recall is the one seen
    // here.
    ASSERT_EQ (processor.recalls, 1);
    editor.timerCallback();
    EXPECT_EQ (controls.presetBox->getSelectedId(), 4);
    editor.timerCallback();
    // Updating the box from the timer must not count as a choice by the user. If it did, each tick
    // after a host change would recall the preset again and wipe out edited values.
    EXPECT_EQ (processor.recalls, 1);

    // Choosing in the box recalls once; the timer then finds the box in step.
    controls.presetBox->setSelectedId (6, juce::sendNotificationSync);
    // Id 6 stands for program 5.
    EXPECT_EQ (processor.recalls, 2);
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    editor.timerCallback();
    EXPECT_EQ (controls.presetBox->getSelectedId(), 6);
    EXPECT_EQ (processor.recalls, 2);
}

TEST (PedalEditorPrograms, MissingPresetsAndEmptyNamesAreHarmless)
{
    {
        SCOPED_TRACE ("no programs at all");
        FixtureSpec spec;
        spec.numPresets = 0;
        // Makes getNumPrograms answer 0 whatever the base class would say. The step buttons must
        // then do nothing, since a remainder by zero is undefined.
        spec.reportsNoPrograms = true;
        FixturePedal processor (spec);
        Editor editor (processor);
        Controls controls (editor);
        EXPECT_EQ (controls.presetBox->getNumItems(), 0);
        controls.next->onClick();
        controls.prev->onClick();
        EXPECT_EQ (processor.recalls, 0);
        editor.timerCallback();
        EXPECT_EQ (controls.presetBox->getSelectedId(), 0);
    }
    {
        SCOPED_TRACE ("an empty preset list");
        FixtureSpec spec;
        spec.numPresets = 0;
        // Here the program count comes from the base class, given a preset list with nothing in
        // it. Stepping either way must leave the program at 0.
        FixturePedal processor (spec);
        Editor editor (processor);
        Controls controls (editor);
        EXPECT_EQ (controls.presetBox->getNumItems(), 0);
        controls.next->onClick();
        controls.prev->onClick();
        EXPECT_EQ (processor.getCurrentProgram(), 0);
    }
    {
        SCOPED_TRACE ("empty names");
        FixtureSpec spec;
        spec.numPresets = 3;
        spec.presetNames = { "One", "", "Three" };
        spec.combo = true;
        // The choice box treats an empty text as the preset box does: the entry is left out and
        // the later ones keep their ids.
        spec.comboChoices = { "Free", "", "1/8" };
        FixturePedal processor (spec);
        Editor editor (processor);
        Controls controls (editor);
        // The others keep id = program + 1.
        ASSERT_EQ (controls.presetBox->getNumItems(), 2);
        // The second item shown is Three, which is program 2 and so has id 3. Numbering the items
        // without gaps would make it recall the nameless program instead.
        EXPECT_EQ (controls.presetBox->getItemId (1), 3);
        EXPECT_EQ (controls.combo->getNumItems(), 2);
        EXPECT_EQ (controls.combo->getItemId (1), 3);

        // The nameless program still counts when stepping; the box then shows no selection.
        controls.next->onClick();
        EXPECT_EQ (processor.getCurrentProgram(), 1);
        editor.timerCallback();
        // Program 1 would be id 2, which the box does not hold.
        EXPECT_EQ (controls.presetBox->getSelectedId(), 0);
        controls.next->onClick();
        editor.timerCallback();
        EXPECT_EQ (controls.presetBox->getSelectedId(), 3);
    }
}

juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

TEST (PedalLights, LedLensAndGlow)
{
    struct Case
    {
        float level;
        juce::uint32 centre; // lens, with the glow over it
        int glowAlpha;       // alpha byte of the glow ring, outside the bezel
    };
    // The glow at level 1 is amber at alpha byte 89 over the 0xffffb967 lens.
    const auto litCentre = juce::Colour (0xffffb967).overlaidWith (juce::Colour (0xffffa53a).withAlpha (0.35f)).getARGB();
    // The glow's alpha follows the level: 0.35 x 255 is 89 at full level, and 0.06 of that is
    // about 5. Level 0.05 would give about 4 by the same sum, so its 0 shows that the glow starts
    // only above that level.
    const Case cases[] = {
        { 0.0f, 0xff3a1a05, 0 },
        { 0.05f, 0, 0 },
        { 0.06f, 0, 5 },
        { 1.0f, litCentre, 89 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("level " + std::to_string (c.level));
        // A light can be painted by itself, with no editor or processor; false makes it the LED
        // and not the pilot lamp.
        Editor::Light led (false);
        led.setBounds (0, 0, 20, 20);
        led.level = c.level;
        const auto image = snapshot (led);
        const auto centre = pixelAt (image, 10, 10);
        // A centre of 0 in the table means that the row checks only the glow.
        if (c.centre != 0)
        {
            const juce::Colour expected (c.centre);
            EXPECT_NEAR (centre.getRed(), expected.getRed(), 2);
            EXPECT_NEAR (centre.getGreen(), expected.getGreen(), 2);
            EXPECT_NEAR (centre.getBlue(), expected.getBlue(), 2);
            EXPECT_EQ (centre.getAlpha(), 255);
        }
        // 7.5 from the centre: outside the bezel (5.5), inside the glow (8.8).
        EXPECT_NEAR (pixelAt (image, 17, 10).getAlpha(), c.glowAlpha, 1);
    }
}

TEST (PedalLights, FootswitchCapMovesAndNutStays)
{
    // The three renders differ only in these flags, so a pixel that changes between them shows the
    // effect of hovering or pressing alone.
    auto render = [] (bool highlighted, bool down)
    {
        juce::Image image (juce::Image::ARGB, 68, 68, true);
        juce::Graphics g (image);
        pedal::drawFootswitch (g, { 0.0f, 0.0f, 68.0f, 68.0f }, highlighted, down);
        return image;
    };
    const auto up = render (false, false);
    const auto hovered = render (true, false);
    const auto pressed = render (false, true);

    // On the nut, outside the cap and its shadow.
    for (const auto& image : { hovered, pressed })
        EXPECT_EQ (pixelAt (image, 34, 34 + 27).getARGB(), pixelAt (up, 34, 34 + 27).getARGB());
    // The released cap reaches 20 above the centre, the pressed one only 17.8.
    EXPECT_GT (std::abs (pixelAt (pressed, 34, 34 - 19).getBrightness() - pixelAt (up, 34, 34 - 19).getBrightness()), 0.05f);
    // Hovering lifts the highlight from 95 % to full brightness.
    EXPECT_GT (pixelAt (hovered, 22, 28).getBrightness(), pixelAt (up, 22, 28).getBrightness());
}

// A few landmarks of Drive's face (830 x 500) where the layout puts them: the orange body
// between its edge and the plate, the dark plate from x 30, light steel screws at the four
// corners, grooves at y 92, 254 and 384, and the footswitch's bright cap on its metal nut at
// (415, 428). A piece drawn in the wrong place, or not at all, moves one of them.
TEST (PedalFace, DriveLandmarksSitWhereTheLayoutPutsThem)
{
    DriveProcessor processor;
    Editor editor (processor);
    Controls controls (editor);
    // Painting the panel directly draws the face without its child controls, so knobs and lights
    // cannot cover a landmark. The inner block ends the Graphics before the pixels are read.
    juce::Image face (juce::Image::RGB, 830, 500, true);
    {
        juce::Graphics g (face);
        controls.panel->paint (g);
    }
    const juce::Image::BitmapData pixels (face, juce::Image::BitmapData::readOnly);
    // These three tests are loose on purpose, so shading and specks do not upset them. Orange
    // needs red to lead green by more than 20 and green to lead blue; dark needs each channel
    // below 70; steel needs red and blue within 30 of each other and a fairly bright green.
    const auto orange = [&] (int x, int y) {
        const auto c = pixels.getPixelColour (x, y);
        return c.getRed() > c.getGreen() + 20 && c.getGreen() > c.getBlue() && c.getRed() > 60;
    };
    const auto dark = [&] (int x, int y) {
        const auto c = pixels.getPixelColour (x, y);
        return std::max ({ c.getRed(), c.getGreen(), c.getBlue() }) < 70;
    };
    const auto steel = [&] (int x, int y) {
        const auto c = pixels.getPixelColour (x, y);
        return std::abs (c.getRed() - c.getBlue()) < 30 && c.getGreen() > 80;
    };

    // One height above the first groove, one between the first two and one below the last. The
    // plate runs from x 30 to 800, so 27 and 33 lie three units either side of its left edge, and
    // 796 and 803 straddle the right one.
    for (const int y : { 60, 250, 440 })
    {
        EXPECT_TRUE (orange (20, y)) << "body left of the plate at y " << y;
        EXPECT_TRUE (orange (27, y)) << "body just outside the plate at y " << y;
        EXPECT_TRUE (dark (33, y)) << "plate just inside its edge at y " << y;
        EXPECT_TRUE (dark (796, y)) << "plate just inside its right edge at y " << y;
        EXPECT_TRUE (orange (803, y)) << "body right of the plate at y " << y;
    }

    // Each screw is 19 in from both edges: 830 - 19 = 811 and 500 - 19 = 481.
    for (const auto& [cx, cy] : { std::pair { 19, 19 }, { 811, 19 }, { 19, 481 }, { 811, 481 } })
    {
        int steelPixels = 0, all = 0;
        // Visits a disc of radius 3, which holds 29 pixels. At least 15 must look like steel, so a
        // few darker ones within the screw do no harm.
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (dx * dx + dy * dy <= 9)
                {
                    ++all;
                    steelPixels += steel (cx + dx, cy + dy) ? 1 : 0;
                }
        EXPECT_GT (steelPixels, all / 2) << "screw at " << cx << ", " << cy;
        // Looks 12 units from the screw's centre towards the middle of the panel: y 31 for the
        // upper pair and 469 for the lower.
        EXPECT_TRUE (orange (cx, cy < 250 ? cy + 12 : cy - 12)) << "body beside the screw at " << cx << ", " << cy;
    }

    // Averages 230 columns, so a single speck hardly moves the result while a groove right across
    // the row does.
    const auto rowBrightness = [&] (int y) {
        double sum = 0.0;
        for (int x = 300; x < 530; ++x)
            sum += pixels.getPixelColour (x, y).getBrightness();
        return sum / 230.0;
    };
    for (const int y : { 92, 254, 384 })
    {
        EXPECT_LT (rowBrightness (y), rowBrightness (y - 5) - 0.02) << "groove at y " << y;
        EXPECT_LT (rowBrightness (y), rowBrightness (y + 5) - 0.02) << "groove at y " << y;
    }
    // Guards the test itself: two plain rows the same distance apart must match, otherwise the
    // darker rows above could be ordinary shading.
    EXPECT_NEAR (rowBrightness (150), rowBrightness (145), 0.02) << "no groove where none belongs";

    juce::Image whole (juce::Image::RGB, 830, 500, true);
    {
        juce::Graphics g (whole);
        // Unlike the direct paint above, this draws the children too, and the footswitch is one of
        // them. Its centre is 381 + 34 = 415 across and 394 + 34 = 428 down.
        editor.paintEntireComponent (g, true);
    }
    const juce::Image::BitmapData shown (whole, juce::Image::BitmapData::readOnly);
    const auto cap = shown.getPixelColour (415, 428);
    EXPECT_GT (std::min ({ cap.getRed(), cap.getGreen(), cap.getBlue() }), 150) << "footswitch cap";
    // 26 to the right of the centre is beyond the cap, which reaches 20, and still on the nut.
    const auto nut = shown.getPixelColour (415 + 26, 428);
    EXPECT_LT (std::abs (nut.getRed() - nut.getBlue()), 30) << "footswitch nut";
    EXPECT_GT (nut.getGreen(), 50) << "footswitch nut";
}

TEST (PedalFace, ClippedRepaintsMatchTheFullFace)
{
    DriveProcessor processor;
    Editor editor (processor);
    const auto style = childrenOfType<Editor::Panel> (editor).at (0)->faceStyle();
    EXPECT_EQ (style.numSpecks, 1185);
    EXPECT_EQ (style.sectionLabel, "DRIVE");
    EXPECT_EQ (style.sectionLabelArea, juce::Rectangle<float> (610.0f, 266.0f, 142.0f, 14.0f));

    const auto full = tindertest::drawnFace (style);
    // Two complete drawings must match exactly before a partial one can be judged. If the specks
    // moved from one drawing to the next, each comparison below would fail.
    EXPECT_EQ (maxChannelDifference (full, tindertest::drawnFace (style)), 0) << "the face is seeded";

    // The LED, the pilot lamp, the title, a corner with its screw, and tiles all over the face so
    // that many specks straddle a clip edge.
    std::vector<juce::Rectangle<int>> areas { rect (762, 262, 20, 20), rect (245, 378, 100, 100),
                                              rect (50, 38, 200, 30), rect (800, 470, 30, 30) };
    // Adds 7 rows of 10 tiles to the four chosen areas, 74 in all. The steps are larger than the
    // tiles, so there are gaps between them, and the last tile ends at 793 x 466, inside the face.
    for (int y = 3; y < 500; y += 71)
        for (int x = 5; x < 830; x += 83)
            areas.push_back (rect (x, y, 41, 37));
    for (const auto& area : areas)
    {
        SCOPED_TRACE (area.toString());
        // A juce::Image shares its pixels when copied by assignment, so without createCopy the
        // magenta would be painted into full as well.
        auto partial = full.createCopy();
        {
            juce::Graphics g (partial);
            // Magenta is far from the face's own colours, so a pixel that the clipped drawing
            // fails to cover shows up as a large difference.
            g.setColour (juce::Colours::magenta);
            g.fillRect (area);
            g.reduceClipRegion (area);
            pedal::drawFace (g, 830, 500, style);
        }
        // JUCE's gradient fills step a level or two differently along a clip's right edge; a
        // speck wrongly skipped would leave a difference of 7 or more.
        EXPECT_LE (maxChannelDifference (full, partial), 3);
    }
}

TEST (PedalFace, CachedFaceMatchesADirectPaint)
{
    DriveProcessor processor;
    Editor editor (processor);
    auto* panel = childrenOfType<Editor::Panel> (editor).at (0);

    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        // Drawn by the face code without the panel's cache, as the reference for both passes.
        const auto direct = tindertest::drawnFace (panel->faceStyle(), scale);
        for (int pass = 0; pass < 2; ++pass) // the first renders the cache, the second blits it
        {
            // A fresh black image each time, so the second pass cannot succeed on pixels left by
            // the first.
            juce::Image cached (juce::Image::RGB, direct.getWidth(), direct.getHeight(), true);
            juce::Graphics g (cached);
            g.addTransform (juce::AffineTransform::scale (scale));
            panel->paint (g);
            EXPECT_EQ (maxChannelDifference (direct, cached), 0) << "pass " << pass;
        }
    }
}

TEST (PedalFace, EditorsOfOnePedalShareTheFaceAndOtherPedalsKeepTheirOwn)
{
    // Starts with no shared layers, so the first editor has to render its face and the second can
    // then use it.
    tinderui::releaseSharedLayers();
    DriveProcessor driveA, driveB;
    pedaleditortest::FixturePedal fixture;
    Editor first (driveA), second (driveB), other (fixture);
    const auto faceOf = [] (Editor& editor)
    {
        auto* panel = childrenOfType<Editor::Panel> (editor).at (0);
        // Large enough for Drive at scale 2. The narrower fixture is painted into the same size,
        // so the images can always be compared.
        juce::Image image (juce::Image::RGB, 1660, 1000, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        panel->paint (g);
        return image;
    };
    const auto identity = [] (Editor& editor)
    { return pedal::faceIdentity (childrenOfType<Editor::Panel> (editor).at (0)->faceStyle()); };

    // Equal identities are what lets two editors share one face. The identity therefore has to
    // change with whatever changes the drawing, such as the title.
    EXPECT_EQ (identity (first), identity (second));
    EXPECT_NE (identity (first), identity (other)) << "another pedal's texts differ";
    const auto a = faceOf (first);
    EXPECT_EQ (maxChannelDifference (a, faceOf (second)), 0);
    // Painted after Drive's face was stored, so this would be 0 if the fixture were handed that
    // one by mistake.
    EXPECT_GT (maxChannelDifference (a, faceOf (other)), 0);
}

TEST (PedalFace, AnotherEditorShowingTheSameTakesTheWholeImageAndNoOtherDoes)
{
    // A new editor at a size another has painted takes that image, controls and all, when it
    // shows the same: it paints no knob of its own. Every difference of state must keep it from
    // doing so: each state is painted once in a process with nothing to share, then beside an
    // editor just painted showing the defaults, and the two must agree.
    struct CountingLookAndFeel : tinderui::LookAndFeel
    {
        void drawRotarySlider (juce::Graphics& g, int x, int y, int w, int h, float position, float start, float end,
                               juce::Slider& slider) override
        {
            // Counts the call and then draws as usual, so counting does not alter the picture
            // being compared.
            ++knobsPainted;
            tinderui::LookAndFeel::drawRotarySlider (g, x, y, w, h, position, start, end, slider);
        }
        int knobsPainted = 0;
    };
    struct Case
    {
        const char* name;
        std::function<void (DriveProcessor&)> setUp;
    };
    // Each row after the first changes one kind of state that shows in the picture. The first row
    // must stay the defaults, because the second loop paints it to fill the store and expects
    // sharing for index 0 only.
    const Case cases[] = {
        { "defaults", [] (DriveProcessor&) {} },
        { "a knob", [] (DriveProcessor& p) { setPlain (p.parameters, "drive", 41.0f); } },
        { "bypassed", [] (DriveProcessor& p) { setPlain (p.parameters, "bypass", 1.0f); } },
        { "the LED", [] (DriveProcessor& p) { p.lightLevel = 0.6f; } },
        { "another preset", [] (DriveProcessor& p) { p.setCurrentProgram (3); } },
    };
    const auto paintCase = [] (const Case& c, CountingLookAndFeel* counting = nullptr)
    {
        DriveProcessor p;
        c.setUp (p);
        Editor e (p);
        auto& knob = e.findKnob ("drive")->slider;
        // Only the drive knob gets the counter, so an editor that paints itself once counts
        // exactly 1.
        if (counting != nullptr)
            knob.setLookAndFeel (counting);
        // Brings the LED, the lamp and the preset box up to date before painting; without the
        // tick, the LED row would look like the defaults.
        e.timerCallback();
        auto image = snapshot (e);
        // Detaches the counter before the editor goes, so that the slider keeps no link to an
        // object owned by the caller.
        knob.setLookAndFeel (nullptr);
        return image;
    };

    std::vector<juce::Image> alone;
    for (const auto& c : cases)
    {
        // Released before each case, so no reference picture can be borrowed from the case before
        // it.
        tinderui::releaseProcessImages();
        alone.push_back (paintCase (c));
    }

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        tinderui::releaseProcessImages();
        // The returned image is not needed: painting the defaults leaves one for the next editor
        // to find.
        paintCase (cases[0]);
        CountingLookAndFeel counting;
        EXPECT_EQ (maxChannelDifference (paintCase (cases[i], &counting), alone[i]), 0) << cases[i].name;
        // Zero means that the whole image was taken over. One means that the editor painted
        // itself, as it must whenever its state differs.
        EXPECT_EQ (counting.knobsPainted, i == 0 ? 0 : 1) << cases[i].name << ": the image is shared only when all agrees";
    }
}

TEST (PedalFace, APedalWithAnotherFaceNeverTakesTheImage)
{
    // Two pedals laid out alike, with the same controls in the same states, that differ only in
    // the title on their faces: the second, beside the first at the same size, shows its own.
    FixtureSpec otherTitle;
    otherTitle.title = "TINDERVALE OTHER";

    tinderui::releaseProcessImages();
    FixturePedal alonePedal (otherTitle);
    Editor alone (alonePedal);
    // Painted with nothing to share, so this is the second pedal's true picture.
    const auto own = snapshot (alone);

    // Released again so that the second pedal cannot simply pick up the picture just made for the
    // same title. The only one it can find is the first pedal's.
    tinderui::releaseProcessImages();
    FixturePedal firstPedal, secondPedal (otherTitle);
    Editor first (firstPedal), second (secondPedal);
    snapshot (first);
    EXPECT_EQ (maxChannelDifference (snapshot (second), own), 0);
}

TEST (PedalFace, ADragResizeSettlesOnTheExactFace)
{
    // On screen, a resize holds the panel's image and the timer's quiet ticks end the hold; off
    // screen (as here) the hold is asked for by hand.
    DriveProcessor processor;
    Editor editor (processor);
    // The cast gives null if the panel has no cached image or one of another type, and the
    // assertion below then ends the test before the pointer is used.
    auto* cache = dynamic_cast<tinderui::DeviceImageCache*> (
        childrenOfType<Editor::Panel> (editor).at (0)->getCachedComponentImage());
    ASSERT_NE (cache, nullptr);
    // Paints once at 830 x 500, so there is an image to hold when the first resize comes.
    snapshot (editor);

    // Each size starts from the image settled at the one before, so the interim picture is first
    // the 830 face enlarged, then reduced ones.
    for (const auto size : { rect (0, 0, 1660, 1000), rect (0, 0, 1245, 750), rect (0, 0, 415, 250) })
    {
        SCOPED_TRACE (size.toString());
        editor.setSize (size.getWidth(), size.getHeight());
        // Must come after the resize and before the snapshot. Without the hold, the snapshot would
        // render the new size at once and there would be no interim picture to compare.
        cache->holdScale();
        const auto interim = snapshot (editor);
        // The hold ends after this many ticks with no further resize between them.
        for (int tick = 0; tick < tinderui::DeviceImageCache::kSettleTicks; ++tick)
            editor.timerCallback();
        EXPECT_FALSE (cache->isHoldingScale());
        const auto settled = snapshot (editor);

        DriveProcessor otherProcessor;
        // An editor brought straight to this size, with no hold, gives the picture the first one
        // must settle on.
        Editor other (otherProcessor);
        other.setSize (size.getWidth(), size.getHeight());
        const auto exact = snapshot (other);
        EXPECT_EQ (maxChannelDifference (settled, exact), 0);
        // Shows that the hold really took effect; otherwise the check that it settles would pass
        // without testing anything.
        EXPECT_GT (maxChannelDifference (interim, exact), 0) << "the interim face is the old one resampled";
    }
}

TEST (PedalEditorSnapshots, DriveAtScalesOneAndTwoAndBypassed)
{
    DriveProcessor processor;
    Editor editor (processor);
    // A bright LED, so that going dark under bypass is easy to measure further down.
    processor.lightLevel = 0.8f;
    editor.timerCallback();

    const auto one = snapshot (editor);
    EXPECT_TRUE (tindertest::writePng (one, "pedal_editor_drive_scale1"));

    editor.setSize (1660, 1000);
    const auto two = snapshot (editor);
    EXPECT_EQ (two.getWidth(), 1660);
    EXPECT_TRUE (tindertest::writePng (two, "pedal_editor_drive_scale2"));

    // Scale 2 is the same face, twice as fine: its average over 2 x 2 blocks is close to scale 1.
    const auto halved = two.rescaled (830, 500, juce::Graphics::mediumResamplingQuality);
    // Counts the pixels whose brightness differs by more than a quarter; each comparison adds 1 or
    // 0. The limit is 415000 / 50 = 8300, or 2 % of the face, which leaves room for fine edges and
    // text.
    long long total = 0;
    const juce::Image::BitmapData a (one, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (halved, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 830; ++x)
            total += std::abs (a.getPixelColour (x, y).getBrightness() - b.getPixelColour (x, y).getBrightness()) > 0.25f;
    EXPECT_LT (total, 830 * 500 / 50) << "pixels that differ a lot between the scales";

    // Back to the first size, so the same coordinates can be compared in both images.
    editor.setSize (830, 500);
    setPlain (processor.parameters, "bypass", 1.0f);
    editor.timerCallback();
    const auto bypassed = snapshot (editor);
    EXPECT_TRUE (tindertest::writePng (bypassed, "pedal_editor_drive_bypassed"));

    // The lamp and the LED go dark; the rest of the face stays.
    using tindertest::meanBrightness;
    // The first area is the middle of the pilot lamp, centred on 295, 428, and the next is the
    // middle of the LED, centred on 772, 272. The third, at the upper left, holds no light and so
    // must hardly change.
    EXPECT_LT (meanBrightness (bypassed, rect (275, 408, 40, 40)), meanBrightness (one, rect (275, 408, 40, 40)) - 0.1f);
    EXPECT_LT (meanBrightness (bypassed, rect (766, 266, 12, 12)), meanBrightness (one, rect (766, 266, 12, 12)) - 0.1f);
    EXPECT_NEAR (meanBrightness (bypassed, rect (40, 40, 300, 40)), meanBrightness (one, rect (40, 40, 300, 40)), 1e-4f);
}
} // namespace
