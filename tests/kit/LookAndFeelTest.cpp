/*
 * Calls the drawing methods of tinderui::LookAndFeel directly, on blank images and with
 * hand-picked arguments, and judges the result by single pixels, pixel counts and mean brightness.
 * Knobs, buttons and bubbles are tested this way, without an editor around them. The later tests
 * ask for fonts and colours instead of painting. Positions in the knob tests come from pixelOnRay,
 * which has to use the same angle convention as the drawing code, clockwise from the top.
 */
#include "KitFixture.h"
#include "kit/LookAndFeel.h"
#include "kit/Palette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;

// Alpha is left out, so a fully transparent pixel counts as black.
int brightness (juce::Colour c)
{
    return (c.getRed() + c.getGreen() + c.getBlue()) / 3;
}

juce::Point<int> pixelOnRay (juce::Point<float> centre, float angle, float distance)
{
    return { (int) std::floor (centre.x + std::sin (angle) * distance), (int) std::floor (centre.y - std::cos (angle) * distance) };
}

TEST (LookAndFeel, KnobPointerShowsTheValueBetweenTheArcsEnds)
{
    struct Case
    {
        float position, start, end, pointerAngle;
    };
    // The pointer angle is start + position * (end - start): half way along the 1.5 pi arc is 1.25
    // pi + 0.75 pi = 2 pi, straight up.
    const Case cases[] = {
        { 0.0f, 1.25f * kPi, 2.75f * kPi, 1.25f * kPi },
        { 1.0f, 1.25f * kPi, 2.75f * kPi, 2.75f * kPi },
        { 0.5f, 1.25f * kPi, 2.75f * kPi, 2.0f * kPi },
        { 0.0f, 1.5f * kPi, 2.5f * kPi, 1.5f * kPi }, // a four-choice arc
        { 1.0f, 1.5f * kPi, 2.5f * kPi, 2.5f * kPi },
    };

    tinderui::LookAndFeel lookAndFeel;
    juce::Slider slider;
    const juce::Point<float> centre (32.0f, 32.0f);
    // The pointer runs from 0.5 outside the cap (0.47 r) to 1 inside the skirt (0.76 r), r = 21.
    const float alongPointer = 0.5f * (0.47f * 21.0f + 0.76f * 21.0f);

    for (const auto& c : cases)
    {
        const auto knob = kittest::render (64, 64, [&] (juce::Graphics& g)
        { lookAndFeel.drawRotarySlider (g, 0, 0, 64, 64, c.position, c.start, c.end, slider); });

        const auto at = pixelOnRay (centre, c.pointerAngle, alongPointer);
        const auto pointer = knob.getPixelAt (at.x, at.y);
        EXPECT_GT (brightness (pointer), 170) << "position " << c.position << " at " << at.toString();
        EXPECT_GE (pointer.getRed(), pointer.getBlue()) << "the pointer is warm white";

        // The opposite side and both quarter turns must stay dark, which rules out a line right
        // across the knob.
        for (const float elsewhere : { c.pointerAngle + kPi, c.pointerAngle + 0.5f * kPi, c.pointerAngle - 0.5f * kPi })
        {
            const auto off = pixelOnRay (centre, elsewhere, alongPointer);
            EXPECT_LT (brightness (knob.getPixelAt (off.x, off.y)), 70) << "position " << c.position << " at " << off.toString();
        }

        // The body is radius 21 about the centre: opaque inside, shadow only outside.
        EXPECT_EQ (knob.getPixelAt (32, 12).getAlpha(), 255);
        // Row 7 lies 24.5 above the centre, past the rim at 21, while row 12, at 19.5, is still
        // inside it.
        EXPECT_LT (knob.getPixelAt (32, 7).getAlpha(), 255);
    }
}

TEST (LookAndFeel, KnurlingTurnsWithTheKnobButItsLightStaysPut)
{
    tinderui::LookAndFeel lookAndFeel;
    juce::Slider slider;
    const auto knob = [&] (float position)
    {
        return kittest::render (64, 64, [&] (juce::Graphics& g)
        { lookAndFeel.drawRotarySlider (g, 0, 0, 64, 64, position, 1.25f * kPi, 2.75f * kPi, slider); });
    };

    // The ridge ring lies between the skirt (0.76 r) and the rim; sample it all round.
    const auto ringBrightness = [] (const juce::Image& image, float fromAngle, float toAngle)
    {
        // 18.5 is about the middle between 0.76 * 21 = 16 and the rim at 21. Steps of 0.02 radians
        // move 0.37 pixels there, so the mean is taken over the whole stretch of ring. The range
        // must not be empty, or the sum is divided by a count of 0.
        int sum = 0, count = 0;
        for (float a = fromAngle; a < toAngle; a += 0.02f)
        {
            const auto p = pixelOnRay ({ 32.0f, 32.0f }, a, 18.5f);
            sum += brightness (image.getPixelAt (p.x, p.y));
            ++count;
        }
        return sum / count;
    };

    const auto start = knob (0.0f);
    // 0.013 of the 270-degree arc is about 3.5 degrees. A turn of exactly one pitch would lay the
    // ridges over their old places, so the step has to be a part of one.
    const auto turned = knob (0.013f); // less than one ridge's pitch
    EXPECT_FALSE (kittest::sameBytes (start, turned));

    // Lit towards the upper left, dark towards the lower right, whatever the value.
    for (const auto& image : { start, turned, knob (0.5f), knob (1.0f) })
        EXPECT_GT (ringBrightness (image, -1.6f, -0.4f), ringBrightness (image, 1.6f, 2.8f) + 40);
}

TEST (LookAndFeel, ButtonShadowGlowAndHover)
{
    struct Case
    {
        bool on, highlighted, down;
        bool shadow, glow;
    };
    // In these rows the pressed flag alone removes the shadow and the on state alone brings the
    // glow; hovering changes neither.
    const Case cases[] = {
        { false, false, false, true, false },
        { false, true, false, true, false },
        { false, false, true, false, false },
        { true, false, false, true, true },
        { true, false, true, false, true }, // pressed: no shadow, still the amber and its glow
    };

    tinderui::LookAndFeel lookAndFeel;
    juce::TextButton button ("SAVE");
    button.setSize (60, 24);

    // The on state goes in through the button, while hover and pressed are passed as arguments.
    // The red given as background colour must not show, since an off body has to fail the amber
    // check below. Moving the origin by 8 keeps glow and shadow outside the button within the
    // image, which is why positions below read 8 + x.
    const auto draw = [&] (const Case& c)
    {
        button.setToggleState (c.on, juce::dontSendNotification);
        return kittest::render (80, 40, [&] (juce::Graphics& g)
        {
            g.setOrigin (8, 8);
            lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, c.highlighted, c.down);
        });
    };

    for (const auto& c : cases)
    {
        const auto image = draw (c);
        const auto describe = [&] { return juce::String ("on ") + (c.on ? "1" : "0") + " hover " + (c.highlighted ? "1" : "0") + " down " + (c.down ? "1" : "0"); };

        // Right of the button's glow (which ends at x = 61) only the shadow can paint.
        EXPECT_EQ (kittest::countOpaquePixels (image, { 8 + 62, 8 + 6, 4, 16 }) > 0, c.shadow) << describe();

        // The glow reaches 3 beyond the body on every side, in amber.
        const auto glowPixel = image.getPixelAt (8 + 0, 8 - 0);
        // Asking for red well above blue, and not just for some alpha, keeps a neutral shadow from
        // counting as glow.
        EXPECT_EQ (glowPixel.getAlpha() > 0 && glowPixel.getRed() > glowPixel.getBlue() + 60, c.glow) << describe();

        // The body: amber when on, grey when off.
        const auto body = image.getPixelAt (8 + 30, 8 + 12);
        // The label is painted by a separate call, drawButtonText, so the middle of the button
        // shows bare body here.
        EXPECT_EQ (body.getRed() > body.getBlue() + 60, c.on) << describe();
    }

    // Hovering brightens the off button's top.
    const auto plain = draw (cases[0]).getPixelAt (8 + 30, 8 + 5);
    const auto hover = draw (cases[1]).getPixelAt (8 + 30, 8 + 5);
    EXPECT_GT (brightness (hover), brightness (plain));

    // The text: dark on the amber, cream on the grey.
    for (const bool on : { false, true })
    {
        button.setToggleState (on, juce::dontSendNotification);
        // Nothing is painted behind the text, so a pixel of high alpha belongs to a stroke. The
        // count after the loop makes sure that the colour check met some.
        const auto text = kittest::render (60, 24, [&] (juce::Graphics& g) { lookAndFeel.drawButtonText (g, button, false, false); });
        int strokes = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 60; ++x)
                if (const auto p = text.getPixelAt (x, y); p.getAlpha() > 200)
                {
                    ++strokes;
                    EXPECT_TRUE (kittest::closeTo (p, on ? juce::Colour (0xff1a1006) : tinderui::Palette::cream))
                        << p.toDisplayString (true) << " at " << x << ", " << y;
                }
        EXPECT_GT (strokes, 20);
    }
}

TEST (LookAndFeel, BubbleIsARoundedBodyWithAnAmberOutline)
{
    // BubbleComponent leaves these two methods pure virtual, so a stub is needed to have an object
    // to pass. The tip and the body's rectangle go to drawBubble as arguments.
    struct Bubble : juce::BubbleComponent
    {
        void getContentSize (int& w, int& h) override { w = 40; h = 14; }
        void paintContent (juce::Graphics&, int, int) override {}
    };
    tinderui::LookAndFeel lookAndFeel;
    Bubble bubble;

    const auto image = kittest::render (60, 30, [&] (juce::Graphics& g)
    { lookAndFeel.drawBubble (g, bubble, { 0.0f, 0.0f }, { 5.0f, 5.0f, 50.0f, 20.0f }); });
    EXPECT_EQ (image.getPixelAt (30, 15).getAlpha(), 0xf0);
    EXPECT_TRUE (kittest::closeTo (image.getPixelAt (30, 15), juce::Colour (0xf0101010), 1));
    const auto edge = image.getPixelAt (30, 5);
    EXPECT_GT (edge.getRed(), edge.getBlue() + 60);
    EXPECT_EQ (kittest::countOpaquePixels (image, { 0, 0, 60, 5 }), 0) << "nothing points at the tip";

    // Too narrow for an outline: drawn with no width rather than a negative one.
    const auto narrow = kittest::render (20, 30, [&] (juce::Graphics& g)
    { lookAndFeel.drawBubble (g, bubble, {}, { 5.0f, 5.0f, 0.5f, 20.0f }); });
    // The body spans x = 5 to 5.5, so ink from x = 7 onwards would mean an outline drawn outside
    // it.
    EXPECT_EQ (kittest::countOpaquePixels (narrow, { 7, 0, 13, 30 }), 0);
}

TEST (LookAndFeel, PopupFontAndColours)
{
    tinderui::LookAndFeel lookAndFeel;
    // Two sliders are asked, because the popup font should be the same for both.
    juce::Slider a, b;
    for (auto* slider : { &a, &b })
    {
        const auto font = lookAndFeel.getSliderPopupFont (*slider);
        EXPECT_FLOAT_EQ (font.getHeight(), 13.0f);
        EXPECT_TRUE (font.isBold());
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.0f);
    }

    EXPECT_EQ (lookAndFeel.findColour (juce::BubbleComponent::outlineColourId).getAlpha(), 0x99);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::buttonOnColourId), tinderui::Palette::amber);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::textColourOnId), juce::Colours::black);
}

// Combo boxes and their menus are panel texts like any other: the family's font at the
// framework's sizes, so a change of the family's font reaches them too.
TEST (LookAndFeel, ComboBoxesAndMenusUseTheFamilyFont)
{
    tinderui::LookAndFeel lookAndFeel;
    juce::ComboBox box;
    // JUCE's rule is 0.85 of the box height, at most 16: a height of 24 gives 20.4 and is capped,
    // 16 gives 13.6.
    for (const auto& [height, expected] : { std::pair { 24, 16.0f }, { 16, 13.6f } })
    {
        box.setSize (170, height);
        EXPECT_EQ (lookAndFeel.getComboBoxFont (box), tinderui::makeFont (expected, false, 0.0f)) << height;
    }
    EXPECT_EQ (lookAndFeel.getPopupMenuFont(), tinderui::makeFont (17.0f, false, 0.0f));
}

TEST (LookAndFeel, ComboBoxAndMenuColours)
{
    juce::ComboBox box;
    // The box carries its colours itself, whereas those of the menu are set on the look-and-feel,
    // so the cases below look them up in two different places.
    tinderui::styleComboBox (box);
    tinderui::LookAndFeel lookAndFeel;
    tinderui::setPopupMenuColours (lookAndFeel);

    struct Case
    {
        const juce::Component* component; // null: the look-and-feel
        int colourId;
        juce::uint32 argb;
    };
    // The colours are written out as numbers, so a changed palette shows up here. 0x4c is 76 of
    // 255, the cream at about 30 %.
    const Case cases[] = {
        { &box, juce::ComboBox::backgroundColourId, 0xff0f0f0f },
        { &box, juce::ComboBox::textColourId, 0xffe9dcc0 },
        { &box, juce::ComboBox::outlineColourId, 0x4ce9dcc0 },
        { &box, juce::ComboBox::arrowColourId, 0xffffa53a },
        { nullptr, juce::PopupMenu::backgroundColourId, 0xff141312 },
        { nullptr, juce::PopupMenu::textColourId, 0xffe9dcc0 },
        { nullptr, juce::PopupMenu::highlightedBackgroundColourId, 0xffffa53a },
        { nullptr, juce::PopupMenu::highlightedTextColourId, 0xff000000 },
    };
    for (const auto& c : cases)
    {
        // The checks share one line in a loop, so the trace adds the colour id to tell which case
        // failed.
        SCOPED_TRACE (juce::String::toHexString (c.colourId));
        const auto colour = c.component != nullptr ? c.component->findColour (c.colourId) : lookAndFeel.findColour (c.colourId);
        EXPECT_EQ (colour.getARGB(), c.argb);
    }
}
} // namespace
