/*
 * Paints the kit's buttons, value bubbles and rotary knobs, and supplies fonts and colours for
 * controls JUCE draws itself. Each drawing method works from its arguments and lays translucent
 * layers from back to front, so the order of the calls is part of the look. Light comes from the
 * upper left throughout the knob: shadows fall to the lower right, and highlights stay in place
 * while ridges and pointer turn. The two free functions at the end set colours on a combo box or a
 * look-and-feel the caller passes in.
 */
#include "kit/LookAndFeel.h"
#include "kit/ClipToRows.h"
#include "kit/Palette.h"
#include "kit/PanelDrawing.h"
#include "kit/PathFill.h"

#include <cmath>

namespace tinderui
{
namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;
// 36 ridges stand 10 degrees apart; at 5.5 degrees wide, each leaves a dark groove of 4.5 degrees.
constexpr int kKnurlRidges = 36;
constexpr float kRidgeWidthRadians = 0.0959931f; // 5.5 degrees
// Knob::resized() adds twice this to the dial's diameter when it sizes the slider, so the two must
// change together.
constexpr float kKnobMarginPixels = 11.0f;        // room around the body for its shadows

juce::Path ellipseOfRadius (float cx, float cy, float radius)
{
    juce::Path p;
    p.addEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
    return p;
}

// Angles are in radians, clockwise from twelve o'clock; negative ones lie on the left side.
void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to, float width)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    strokePath (g, arc, juce::PathStrokeType (width));
}
} // namespace

LookAndFeel::LookAndFeel()
{
    // These serve JUCE's own drawing, such as the slider popup's text, which uses the tooltip text
    // colour. The button and bubble methods below choose their colours directly, so changing an
    // entry here does not change what they paint.
    setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xf0101010));
    setColour (juce::BubbleComponent::outlineColourId, Palette::amber.withAlpha (0.6f));
    setColour (juce::TooltipWindow::textColourId, Palette::cream);
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2b2826));
    setColour (juce::TextButton::buttonOnColourId, Palette::amber);
    setColour (juce::TextButton::textColourOffId, Palette::cream);
    setColour (juce::TextButton::textColourOnId, juce::Colours::black);
}

LookAndFeel::~LookAndFeel() = default;

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The face is inset by 2 pixels on each side, leaving room for shadow and glow: an 80 by 24
    // button gets a 76 by 20 face. The jmax keeps tiny buttons from giving a negative size.
    const float d = static_cast<float> (juce::jmax (button.getWidth() - 4, 0));
    const float f = static_cast<float> (juce::jmax (button.getHeight() - 4, 0));
    const bool on = button.getToggleState();

    juce::Path shape;
    shape.addRoundedRectangle (2.0f, 2.0f, d, f, 3.0f);

    // Pressing the button takes its shadow away: it sits flush with the panel.
    if (! shouldDrawButtonAsDown)
        drawDropShadow (g, shape, juce::DropShadow (juce::Colours::black.withAlpha (0.7f), 5, { 2, 2 }));

    const auto offTop = juce::Colour (0xff353235);
    // The toggled state wins over hovering, so a lit button looks the same under the mouse.
    const auto top = on ? Palette::amber.brighter (0.15f) : (shouldDrawButtonAsHighlighted ? offTop.brighter (0.1f) : offTop);
    const auto bottom = on ? Palette::amber.darker (0.35f) : juce::Colour (0xff141315);
    g.setGradientFill (juce::ColourGradient (top, 2.0f, 2.0f, bottom, 2.0f, f + 2.0f, false));
    fillPath (g, shape);

    g.setColour (juce::Colours::white.withAlpha (on ? 0.45f : 0.16f));
    // A light top edge that stops 3 pixels short of each side, the corner radius, so that it does
    // not run into the rounding.
    drawLine (g, 5.0f, 2.8f, d - 1.0f, 2.8f, 1.0f);

    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.drawRoundedRectangle (2.0f, 2.0f, d, f, 3.0f, 1.0f);

    if (on)
    {
        g.setColour (Palette::amber.withAlpha (0.18f));
        // The glow is laid over the finished face, tinting it as well as its surroundings. It
        // reaches 1 pixel past the button's bounds on each side, so its own edge is clipped away.
        // TextButton draws the text afterwards, so the text is not tinted.
        g.fillRoundedRectangle (-1.0f, -1.0f, d + 6.0f, f + 6.0f, 5.0f);
    }
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Near-black text on the lit amber face, cream on the dark one.
    g.setColour (button.getToggleState() ? juce::Colour (0xff1a1006) : Palette::cream);
    g.setFont (makeFont (11.5f, true, 0.08f));
    g.drawFittedText (button.getButtonText(),
                      { 4, 2, juce::jmax (button.getWidth() - 8, 0), juce::jmax (button.getHeight() - 4, 0) },
                      juce::Justification::centred, 1);
}

// The tip position is ignored, so the bubble is a plain rounded box without an arrow.
void LookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>&,
                              const juce::Rectangle<float>& body)
{
    g.setColour (juce::Colour (0xf0101010));
    g.fillRoundedRectangle (body, 4.0f);

    g.setColour (Palette::amber.withAlpha (0.7f));
    // The half-pixel inset centres the 1 pixel line on pixel centres when the body lies on whole
    // pixels, keeping it sharp and inside the body.
    g.drawRoundedRectangle (body.getX() + 0.5f, body.getY() + 0.5f,
                            juce::jmax (body.getWidth() - 1.0f, 0.0f), juce::jmax (body.getHeight() - 1.0f, 0.0f),
                            4.0f, 1.0f);
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                    float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const float r = static_cast<float> (juce::jmin (width, height)) * 0.5f - kKnobMarginPixels;
    if (! (r > 0.0f))
        return; // no room for a knob inside its shadow margin

    const float cx = static_cast<float> (x) + static_cast<float> (width) * 0.5f;
    const float cy = static_cast<float> (y) + static_cast<float> (height) * 0.5f;
    // Position 0.5 on an arc from 225 to 495 degrees gives 360, straight up.
    const float a = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    // Skirt and cap scale with the body: a radius of 21 gives about 16 and 9.9. The ridges fill
    // the ring between skirt and body edge.
    const float skirt = 0.76f * r;
    const float cap = 0.47f * r;

    const auto body = ellipseOfRadius (cx, cy, r);
    // The wide soft shadow goes down first and the tight contact shadow over it; the body then
    // covers the middle of both.
    drawDropShadow (g, body, juce::DropShadow (juce::Colours::black.withAlpha (0.75f), 9, { 4, 5 }));
    drawDropShadow (g, body, juce::DropShadow (juce::Colours::black.withAlpha (0.5f), 3, { 1, 2 }));
    g.setColour (juce::Colour (0xff0b0b0c));
    fillPath (g, body);

    // The ridges turn with the knob but their lighting follows each ridge's absolute angle, so the
    // lit side stays put while the knob turns.
    for (int k = 0; k < kKnurlRidges; ++k)
    {
        const float ai = a + static_cast<float> (k) * 2.0f * kPi / static_cast<float> (kKnurlRidges);
        juce::Path ridge;
        ridge.addCentredArc (cx, cy, r - 0.6f, r - 0.6f, 0.0f, ai, ai + kRidgeWidthRadians, true);
        // The inner arc runs backwards and continues the same subpath, so closing it yields one
        // ring segment instead of two separate arcs.
        ridge.addCentredArc (cx, cy, skirt, skirt, 0.0f, ai + kRidgeWidthRadians, ai, false);
        ridge.closeSubPath();
        // The cosine peaks near -45 degrees, the upper left. A ridge there gets lit = 1 and grey
        // 0.55; ridges facing away keep the 0.18 floor and grey 0.14, so they still show against
        // the body.
        const float lit = juce::jlimit (0.0f, 1.0f, juce::jmax (std::cos (ai - kPi * 0.5f + 2.35f), 0.0f) * 0.82f + 0.18f);
        g.setColour (juce::Colour::greyLevel (0.05f + 0.5f * lit));
        fillPath (g, ridge);
    }

    g.setColour (juce::Colours::white.withAlpha (0.28f));
    // Light on the rim's left side from about -166 to -57 degrees, then shade on the right from
    // about 34 to 149.
    strokeArc (g, cx, cy, r - 0.5f, -2.9f, -1.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    strokeArc (g, cx, cy, r - 0.5f, 0.6f, 2.6f, 1.2f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2c2b2d), cx - 0.7f * skirt, cy - 0.7f * skirt,
                                             juce::Colour (0xff070708), cx + 0.7f * skirt, cy + 0.8f * skirt, false));
    fillPath (g, ellipseOfRadius (cx, cy, skirt));

    g.setColour (juce::Colours::white.withAlpha (0.16f));
    strokeArc (g, cx, cy, skirt, -2.8f, -1.0f, 0.8f);

    const auto capShape = ellipseOfRadius (cx, cy, cap);
    {
        // The sheen is clipped to the cap's shape, whose edge table JUCE builds over every row of
        // the clip it meets: the cap and all laid on it share a clip of the cap's rows.
        const ClipToRows aroundCap (g, capShape.getBounds().expanded (0.8f));
        {
            // The cap is shaded from light at the upper left to dark at the lower right, opposite
            // corners of its box.
            juce::ColourGradient metal (juce::Colour (0xffe4e6e8), cx - 0.8f * cap, cy - 0.9f * cap,
                                        juce::Colour (0xff6c7076), cx + 0.7f * cap, cy + 0.9f * cap, false);
            metal.addColour (0.45, juce::Colour (0xffaeb2b7));
            g.setGradientFill (metal);
            fillPath (g, capShape);
        }

        for (int k = 1; k <= 6; ++k)
        {
            // Rings at sevenths of the cap's radius, the last at 6/7, so none coincides with the
            // edge. White and black alternate to suggest turned metal.
            const float ring = static_cast<float> (k) * cap / 7.0f;
            g.setColour ((k % 2 != 0 ? juce::Colours::white : juce::Colours::black).withAlpha (0.06f));
            drawEllipse (g, cx - ring, cy - ring, 2.0f * ring, 2.0f * ring, 0.6f);
        }

        {
            // The clip keeps the square fill below inside the round cap. The saved state must end
            // before the outline is drawn, since half of that line lies outside the cap and would
            // be cut off.
            const juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (capShape);
            // The gradient runs from lower left to upper right and is transparent except between
            // 0.42 and 0.58, so the sheen is a narrow stripe from upper left to lower right
            // through the centre. It does not depend on the value.
            juce::ColourGradient band (juce::Colours::white.withAlpha (0.0f), cx - cap, cy + cap,
                                       juce::Colours::white.withAlpha (0.0f), cx + cap, cy - cap, false);
            band.addColour (0.42, juce::Colours::white.withAlpha (0.0f));
            band.addColour (0.5, juce::Colours::white.withAlpha (0.35f));
            band.addColour (0.58, juce::Colours::white.withAlpha (0.0f));
            g.setGradientFill (band);
            g.fillRect (juce::Rectangle<float> (cx - cap, cy - cap, 2.0f * cap, 2.0f * cap));
        }

        g.setColour (juce::Colours::black.withAlpha (0.55f));
        drawEllipse (g, cx - cap, cy - cap, 2.0f * cap, 2.0f * cap, 0.8f);
    }

    // A bar from just inside the skirt's edge to just outside the cap, pointing up in knob
    // coordinates, then turned to the value.
    juce::Path pointer;
    // With a body radius of 21 the bar runs from about 15 down to 10.4 pixels above the origin,
    // clear of the cap's edge.
    pointer.addRoundedRectangle (-1.25f, 1.0f - skirt, 2.5f, skirt - cap - 1.5f, 1.0f);
    // Rotation about the origin comes first, then the move to the centre. The shadow's extra
    // offset is added after the rotation, so it falls to the lower right at whatever angle the
    // pointer has.
    const auto shadowPlace = juce::AffineTransform::rotation (a).translated (cx + 0.6f, cy + 0.8f);
    const auto pointerPlace = juce::AffineTransform::rotation (a).translated (cx, cy);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    fillPath (g, pointer, shadowPlace);
    g.setColour (juce::Colour (0xfff2ece0));
    fillPath (g, pointer, pointerPlace);
}

juce::Font LookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return makeFont (13.0f, true, 0.0f);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // The text follows the box height until the cap: a box 18 pixels high gets 15.3, one of 19 or
    // more gets 16.
    return makeFont (juce::jmin (16.0f, static_cast<float> (box.getHeight()) * 0.85f), false, 0.0f);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return makeFont (17.0f, false, 0.0f);
}
// Colours set on the box itself take precedence over those of its look-and-feel, so this works
// under whichever one is installed.
void styleComboBox (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff0f0f0f));
    box.setColour (juce::ComboBox::textColourId, Palette::cream);
    // The cast picks the 8-bit alpha overload, where 0x4c is 76 of 255, about 0.3; a bare int
    // would be ambiguous with the float overload.
    box.setColour (juce::ComboBox::outlineColourId, Palette::cream.withAlpha (static_cast<juce::uint8> (0x4c)));
    box.setColour (juce::ComboBox::arrowColourId, Palette::amber);
}

// A popup menu is not a component and has no colours of its own to set, so they go on the
// look-and-feel that will draw it.
void setPopupMenuColours (juce::LookAndFeel& lookAndFeel)
{
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff141312));
    lookAndFeel.setColour (juce::PopupMenu::textColourId, Palette::cream);
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::amber);
    lookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::black);
}
} // namespace tinderui
