/*
 * Drives a two-position switch through simulated clicks and host parameter changes, then reads the
 * result three ways: the button's toggle state, the parameter's value and the painted picture. The
 * pixel helpers turn a rendered image into yes-or-no answers, and they hold for a switch of 80 x
 * 100, the size the fixture gives both the component and the image. Each test gets its own fixture
 * and so its own processor, which lets a test start from the parameters' defaults. Switches are
 * locals of the test bodies and are gone before the processor whose state they were built with.
 */
#include "KitFixture.h"
#include "kit/ToggleSwitch.h"

#include <gtest/gtest.h>

namespace
{
// At 80 x 100 the pivot is at (40, 45); the ball sits 19 above or below it, 2 to the right.
const juce::Point<int> kBallUp (41, 25), kBallDown (41, 63);
const juce::Rectangle<int> kTopLabel (10, 4, 60, 11), kBottomLabel (10, 76, 60, 11);

// The integer mean of the three colour channels with alpha left out, so (200, 160, 120) gives 160.
int brightness (juce::Colour c)
{
    return (c.getRed() + c.getGreen() + c.getBlue()) / 3;
}

// The strongest alpha in the area. Taking the largest rather than the average keeps thin letter
// strokes from being diluted by the empty pixels around them. The right and bottom edges are
// exclusive, and an empty area gives 0.
int maxAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    int largest = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            largest = std::max (largest, (int) image.getPixelAt (x, y).getAlpha());
    return largest;
}

struct SwitchFixture : ::testing::Test
{
    kittest::FixtureProcessor processor;

    std::unique_ptr<tinderui::ToggleSwitch> makeSwitch (const char* id)
    {
        auto sw = std::make_unique<tinderui::ToggleSwitch> (processor.state, id, "Sync", "ON", "OFF");
        sw->setBounds (0, 0, 80, 100);
        // A JUCE component starts hidden, and a juce::Button enters its down state only while
        // visible, so click() would have no effect without this.
        sw->setVisible (true);
        return sw;
    }

    static void click (tinderui::ToggleSwitch& sw)
    {
        const auto e = kittest::mouseEventOn (sw, { 40.0f, 45.0f });
        // Button keeps its mouse handlers protected; the component's are the same virtuals.
        auto& component = static_cast<juce::Component&> (sw);
        // A juce::Button by default clicks on release, and only when a press came before it, so
        // both calls are needed in this order.
        component.mouseDown (e);
        component.mouseUp (e);
    }

    static juce::Image paint (tinderui::ToggleSwitch& sw, bool highlighted = false, bool down = false)
    {
        // Calls paintButton directly, so the hover and pressed looks come from the arguments and
        // not from where the mouse is.
        return kittest::render (80, 100, [&] (juce::Graphics& g) { sw.paintButton (g, highlighted, down); });
    }

    // The lever's position read from the picture: the chrome ball is up or down.
    static bool leverUp (const juce::Image& image)
    {
        const bool up = brightness (image.getPixelAt (kBallUp.x, kBallUp.y)) > 150;
        const bool down = brightness (image.getPixelAt (kBallDown.x, kBallDown.y)) > 150;
        // Both places are sampled so that a missing ball, or one drawn twice, fails here. Looking
        // at the upper place alone would read a missing ball as "down".
        EXPECT_NE (up, down) << "the ball is in exactly one place";
        return up;
    }

    // The label the lever points at is the bright one.
    static bool topLabelBright (const juce::Image& image)
    {
        const int top = maxAlpha (image, kTopLabel), bottom = maxAlpha (image, kBottomLabel);
        // The gap must be clear: 230 against 120 passes, 150 against 100 does not.
        EXPECT_GT (std::abs (top - bottom), 60);
        return top > bottom;
    }
};

TEST_F (SwitchFixture, BoolParameterDrivesTheLeverAndAClickWritesItBack)
{
    auto sw = makeSwitch (kittest::kEnabled);
    auto& p = *processor.state.getParameter (kittest::kEnabled);

    ASSERT_TRUE (sw->getToggleState());
    auto image = paint (*sw);
    EXPECT_TRUE (leverUp (image));
    EXPECT_TRUE (topLabelBright (image));

    click (*sw);
    EXPECT_FALSE (sw->getToggleState());
    EXPECT_EQ (p.getValue(), 0.0f);
    image = paint (*sw);
    EXPECT_FALSE (leverUp (image));
    EXPECT_FALSE (topLabelBright (image));

    click (*sw);
    EXPECT_EQ (p.getValue(), 1.0f);

    // The host's changes reach the lever.
    p.setValueNotifyingHost (0.0f);
    // No message loop runs between the host's change and this check, so the switch has to follow
    // synchronously.
    EXPECT_FALSE (sw->getToggleState());
    EXPECT_FALSE (leverUp (paint (*sw)));
}

TEST_F (SwitchFixture, TwoChoiceParameterIsOnForItsSecondChoice)
{
    auto sw = makeSwitch (kittest::kPair);
    auto& p = *processor.state.getParameter (kittest::kPair);

    EXPECT_FALSE (sw->getToggleState());
    EXPECT_FALSE (leverUp (paint (*sw)));

    p.setValueNotifyingHost (1.0f);
    EXPECT_TRUE (sw->getToggleState());
    EXPECT_TRUE (leverUp (paint (*sw)));

    click (*sw);
    // Converted back from the normalised value, so the comparison is with the choice index, 0 or
    // 1.
    EXPECT_EQ (p.convertFrom0to1 (p.getValue()), 0.0f);
    click (*sw);
    EXPECT_EQ (p.convertFrom0to1 (p.getValue()), 1.0f);
}

TEST_F (SwitchFixture, WithoutAParameterItTogglesItself)
{
    // Taken before the switch is built, so a write during construction would show up as well as
    // one during the click.
    std::vector<float> before;
    for (auto* p : processor.getParameters())
        before.push_back (p->getValue());

    auto sw = makeSwitch ("no such parameter");
    EXPECT_FALSE (sw->getToggleState());
    click (*sw);
    EXPECT_TRUE (sw->getToggleState());
    EXPECT_TRUE (leverUp (paint (*sw)));

    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (processor.getParameters()[(int) i]->getValue(), before[i]);
}

TEST_F (SwitchFixture, HoverGlowsAndPressingChangesNothing)
{
    auto sw = makeSwitch (kittest::kEnabled);
    const auto plain = paint (*sw);
    EXPECT_TRUE (kittest::sameBytes (paint (*sw, false, true), plain));

    // The glow is a faint amber ellipse 44 x 60 about the pivot: it tints the pixels around the
    // nut and nothing outside the ellipse.
    const auto hover = paint (*sw, true, false);
    EXPECT_FALSE (kittest::sameBytes (hover, plain));
    // The centre of pixel 22 lies 17.5 left of the pivot, inside the ellipse's half-width of 22.
    // The three outside points lie just past the edge: 23.5 to the left or right, and 31.5 above
    // where the half-height is 30.
    const auto glow = hover.getPixelAt (22, 45);
    EXPECT_GT (glow.getAlpha(), 0);
    EXPECT_GT (glow.getRed(), glow.getBlue());
    // The plain picture is fully transparent here, so whatever the hover picture shows at this
    // point is the glow.
    EXPECT_EQ (plain.getPixelAt (22, 45).getAlpha(), 0);
    for (const auto outside : { juce::Point<int> (16, 45), juce::Point<int> (40, 13), juce::Point<int> (63, 45) })
        EXPECT_EQ (hover.getPixelAt (outside.x, outside.y), plain.getPixelAt (outside.x, outside.y)) << outside.toString();

    // The caption, upper case, in the bottom band.
    EXPECT_GT (kittest::countOpaquePixels (plain, { 0, 84, 80, 16 }, 200), 20);
}
} // namespace
