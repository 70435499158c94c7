#include "KitFixture.h"
#include "kit/Palette.h"
#include "kit/PanelDrawing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
int brightness (juce::Colour c)
{
    return (c.getRed() + c.getGreen() + c.getBlue()) / 3;
}

TEST (DropShadow, ClippedShadowHasThePixelsOfThePlainOne)
{
    // The helper draws the shadow from a cached mask, and on a scaled context from a cached
    // device-resolution copy; under every scale the editors use, and with the shadow cut by the
    // image's edge or by a caller's clip, its pixels are those of the plain draw. Unscaled they
    // are exactly those; scaled, JUCE's resampler steps across each row from the left edge of
    // whatever it fills, so single pixels may differ by one level.
    struct Case
    {
        float scale;
        juce::Rectangle<float> shape;
        juce::Rectangle<int> callerClip; // empty: none
        int tolerance;
    };
    const Case cases[] = {
        { 1.0f, { 40.0f, 30.0f, 42.0f, 42.0f }, {}, 0 },
        { 1.0f, { 40.3f, 30.7f, 42.0f, 42.0f }, {}, 0 },
        { 1.0f, { 40.0f, 30.0f, 42.0f, 42.0f }, { 0, 0, 70, 60 }, 0 },
        { 1.0f, { -10.0f, -6.0f, 42.0f, 42.0f }, {}, 0 },
        { 2.0f, { 40.0f, 30.0f, 42.0f, 42.0f }, {}, 1 },
        { 2.0f, { 40.0f, 30.0f, 42.0f, 42.0f }, { 55, 50, 100, 100 }, 1 },
        { 2.0f, { 40.25f, 30.5f, 42.0f, 42.0f }, {}, 1 },
        { 0.5f, { 40.0f, 30.0f, 42.0f, 42.0f }, {}, 1 },
        { 0.9f, { 40.3f, 30.7f, 42.0f, 42.0f }, {}, 1 },
        { 0.9f, { -10.0f, -6.0f, 42.0f, 42.0f }, {}, 1 },
        { 1.35f, { 12.5f, 7.25f, 60.0f, 24.0f }, {}, 1 },
        { 1.35f, { 12.5f, 7.25f, 60.0f, 24.0f }, { 30, 0, 100, 20 }, 1 },
    };

    for (const auto& c : cases)
        for (const auto& shadow : { juce::DropShadow (juce::Colours::black.withAlpha (0.75f), 9, { 4, 5 }),
                                    juce::DropShadow (juce::Colours::black.withAlpha (0.5f), 3, { 1, 2 }),
                                    juce::DropShadow (juce::Colours::black.withAlpha (0.55f), 8, { 0, -1 }) })
        {
            juce::Path path;
            path.addRoundedRectangle (c.shape, 6.0f);

            const auto draw = [&] (bool throughHelper)
            {
                return kittest::render (140, 110, [&] (juce::Graphics& g)
                {
                    if (! c.callerClip.isEmpty())
                        g.reduceClipRegion (c.callerClip);
                    if (throughHelper)
                        tinderui::drawDropShadow (g, path, shadow);
                    else
                        shadow.drawForPath (g, path);
                }, c.scale);
            };

            const auto plain = draw (false);
            const auto clipped = draw (true);
            ASSERT_GT (kittest::countOpaquePixels (plain, {}, 20), 100);
            EXPECT_LE (kittest::maxChannelDifference (clipped, plain), c.tolerance)
                << "scale " << c.scale << ", shape " << c.shape.toString() << ", radius " << shadow.radius;
            // Drawing it again, now from the caches, gives the same pixels as the first time.
            EXPECT_TRUE (kittest::sameBytes (draw (true), clipped)) << "scale " << c.scale << ", radius " << shadow.radius;
        }
}

TEST (DropShadow, LeavesTheCallersClipAsItWas)
{
    const auto image = kittest::render (100, 100, [] (juce::Graphics& g)
    {
        juce::Path path;
        path.addEllipse (10.0f, 10.0f, 20.0f, 20.0f);
        tinderui::drawDropShadow (g, path, juce::DropShadow (juce::Colours::black, 4, { 2, 2 }));
        g.setColour (juce::Colours::white);
        g.fillRect (80, 80, 10, 10);
    });
    EXPECT_EQ (image.getPixelAt (85, 85), juce::Colours::white);
}

TEST (WaveIcon, DrawsTheSixShapesAndNothingForOtherTypes)
{
    const auto icon = [] (int type)
    {
        return kittest::render (20, 14, [type] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::white);
            tinderui::drawWaveIcon (g, { 2.0f, 3.0f, 16.0f, 8.0f }, type);
        });
    };

    for (const int type : { -1, 6, 7, 1000 })
        EXPECT_EQ (kittest::countOpaquePixels (icon (type)), 0) << "type " << type;

    juce::Image shapes[6];
    for (int type = 0; type < 6; ++type)
    {
        shapes[type] = icon (type);
        EXPECT_GT (kittest::countOpaquePixels (shapes[type], {}, 64), 15) << "type " << type;
        for (int other = 0; other < type; ++other)
            EXPECT_FALSE (kittest::sameBytes (shapes[type], shapes[other])) << "types " << other << " and " << type;
    }

    // The square's rising edge is at the left and its falling edge in the middle; the 30 % pulse
    // falls at 0.3 of the width.
    const auto column = [] (const juce::Image& image, int x) { return kittest::countOpaquePixels (image, { x, 0, 1, 14 }, 60); };
    EXPECT_GE (column (shapes[3], 2), 6);
    EXPECT_GE (column (shapes[3], 10), 6);
    EXPECT_LE (column (shapes[3], 6), 2);
    EXPECT_GE (column (shapes[4], 6), 6);
    EXPECT_LE (column (shapes[4], 10), 2);
}

TEST (Screw, SlotFollowsTheAngleAndTheFlagPicksTheHead)
{
    const auto screw = [] (float angle, bool light)
    {
        return kittest::render (40, 40, [=] (juce::Graphics& g) { tinderui::drawScrew (g, { 20.0f, 20.0f }, 10.0f, angle, light); });
    };

    // Angle 0: a horizontal slot through the centre, its lit edge 0.2 r lower.
    const auto flat = screw (0.0f, true);
    EXPECT_LT (brightness (flat.getPixelAt (14, 19)), 60);
    EXPECT_LT (brightness (flat.getPixelAt (26, 19)), 60);
    EXPECT_GT (brightness (flat.getPixelAt (20, 14)), 100);
    EXPECT_GT (brightness (flat.getPixelAt (14, 21)), brightness (flat.getPixelAt (14, 19)) + 40);

    // A quarter turn stands the slot upright.
    const auto upright = screw (juce::MathConstants<float>::halfPi, true);
    EXPECT_LT (brightness (upright.getPixelAt (19, 14)), 60);
    EXPECT_GT (brightness (upright.getPixelAt (14, 19)), 60);

    // The dark head is darker everywhere on its face.
    const auto dark = screw (0.0f, false);
    for (const auto p : { juce::Point<int> (20, 26), juce::Point<int> (24, 13), juce::Point<int> (13, 24) })
        EXPECT_LT (brightness (dark.getPixelAt (p.x, p.y)) + 30, brightness (flat.getPixelAt (p.x, p.y))) << p.toString();
}

TEST (Groove, LightLipBelowAHorizontalLineAndRightOfASteepOne)
{
    struct Case
    {
        juce::Line<float> line;
        bool lipRight; // else below
    };
    const Case cases[] = {
        { { 10.0f, 30.0f, 50.0f, 30.0f }, false },
        { { 30.0f, 10.0f, 30.0f, 50.0f }, true },
        { { 10.0f, 10.0f, 50.0f, 50.0f }, true }, // exactly 45 degrees counts as steep
        { { 10.0f, 28.0f, 50.0f, 32.0f }, false },
    };

    for (const auto& c : cases)
    {
        // On mid grey the dark line darkens and the light lip brightens.
        const auto image = kittest::render (60, 60, [&] (juce::Graphics& g)
        {
            g.fillAll (juce::Colour (0xff808080));
            tinderui::drawGroove (g, c.line);
        });

        int lit = 0, litOnWrongSide = 0, dark = 0;
        const auto dir = c.line.getEnd() - c.line.getStart();
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
            {
                const int b = brightness (image.getPixelAt (x, y));
                // Which side of the line the pixel centre lies on, in screen terms.
                const auto rel = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f) - c.line.getStart();
                const float cross = dir.x * rel.y - dir.y * rel.x; // > 0: below / left for these lines
                const bool onLipSide = c.lipRight ? (dir.y * rel.x - dir.x * rel.y > 0.0f) : cross > 0.0f;
                if (b > 0x80)
                {
                    ++lit;
                    litOnWrongSide += onLipSide ? 0 : 1;
                }
                dark += b < 0x40 ? 1 : 0;
            }
        EXPECT_GT (lit, 20) << c.line.toFloat().getStart().toString();
        EXPECT_EQ (litOnWrongSide, 0) << c.line.getStart().toString() << " to " << c.line.getEnd().toString();
        EXPECT_GT (dark, 20);
    }
}

TEST (SectionLabel, RulesRunFromTheEdgesToTheTextGap)
{
    const juce::Rectangle<float> area (10.0f, 4.0f, 200.0f, 14.0f);
    const auto label = kittest::render (220, 22, [&] (juce::Graphics& g) { tinderui::drawSectionLabel (g, area, "OSC"); });

    const float gap = tinderui::makeFont (11.0f, true, 0.22f).getStringWidthFloat ("OSC") + 14.0f;
    const int ruleY = 10; // the rule is 1 thick on y = 11, covering rows 10 and 11
    const int leftEnd = (int) (110.0f - gap * 0.5f);
    EXPECT_GT (label.getPixelAt (11, ruleY).getAlpha(), 20);
    EXPECT_GT (label.getPixelAt (leftEnd - 2, ruleY).getAlpha(), 20);
    EXPECT_EQ (label.getPixelAt (leftEnd + 2, ruleY).getAlpha(), 0);
    EXPECT_GT (label.getPixelAt (208, ruleY).getAlpha(), 20);
    EXPECT_EQ (label.getPixelAt (215, ruleY).getAlpha(), 0);
    EXPECT_GT (kittest::countOpaquePixels (label, { 100, 4, 20, 14 }, 100), 5) << "the text";
}

TEST (SectionLabel, AHeadingWiderThanItsAreaDrawsNoRules)
{
    struct Case
    {
        juce::Rectangle<float> area;
        const char* text;
    };
    const Case cases[] = {
        { { 10.0f, 4.0f, 40.0f, 14.0f }, "SPRING REVERB" },
        { { 10.0f, 4.0f, 0.0f, 14.0f }, "OSC" },
        { { 10.0f, 4.0f, 30.0f, 14.0f }, "" }, // the gap alone (14) still fits: rules drawn
    };

    for (const auto& c : cases)
    {
        const auto label = kittest::render (120, 22, [&] (juce::Graphics& g) { tinderui::drawSectionLabel (g, c.area, c.text); });
        const auto textOnly = kittest::render (120, 22, [&] (juce::Graphics& g)
        {
            g.setFont (tinderui::makeFont (11.0f, true, 0.22f));
            g.setColour (tinderui::Palette::cream);
            g.drawText (c.text, c.area, juce::Justification::centred, false);
        });

        const bool fits = tinderui::makeFont (11.0f, true, 0.22f).getStringWidthFloat (c.text) + 14.0f < c.area.getWidth();
        EXPECT_EQ (kittest::sameBytes (label, textOnly), ! fits) << c.text << " in " << c.area.toString();
    }
}

TEST (PilotLamp, GlowsOnlyAboveOnePercent)
{
    // Just above the threshold the glow is far too faint for 8-bit pixels, so the fills tell.
    const auto glows = [] (float level)
    {
        int count = 0;
        for (const auto& fill : kittest::recordFills (100, 100, [=] (juce::Graphics& g) { tinderui::drawPilotLamp (g, { 50.0f, 50.0f }, level); }))
            if (fill.isGradient() && fill.gradient->isRadial && fill.gradient->point1 == juce::Point<float> (50.0f, 50.0f)
                && fill.gradient->point2 == juce::Point<float> (94.0f, 50.0f))
            {
                ++count;
                EXPECT_EQ (fill.gradient->getColour (0), tinderui::Palette::amber.withAlpha (0.32f * level)) << "level " << level;
                EXPECT_EQ (fill.gradient->getColour (1).getAlpha(), 0);
            }
        return count;
    };

    EXPECT_EQ (glows (0.0f), 0);
    EXPECT_EQ (glows (0.01f), 0);
    EXPECT_EQ (glows (0.011f), 1);
    EXPECT_EQ (glows (1.0f), 1);

    const auto lamp = [] (float level)
    {
        return kittest::render (100, 100, [=] (juce::Graphics& g) { tinderui::drawPilotLamp (g, { 50.0f, 50.0f }, level); });
    };

    // Left of the lamp, clear of the bezel and of its shadow (cast to the lower right), only the
    // glow paints; it ends 44 from the centre.
    const juce::Rectangle<int> leftOfLamp (8, 40, 22, 20);
    EXPECT_EQ (kittest::countOpaquePixels (lamp (0.0f), leftOfLamp), 0);
    EXPECT_GT (kittest::countOpaquePixels (lamp (1.0f), leftOfLamp), 300);
    EXPECT_EQ (kittest::countOpaquePixels (lamp (1.0f), { 0, 0, 5, 100 }), 0);

    // The lens runs from dark brown to hot amber.
    const auto off = lamp (0.0f).getPixelAt (50, 50);
    const auto on = lamp (1.0f).getPixelAt (50, 50);
    EXPECT_LT (off.getRed(), 80);
    EXPECT_GT (on.getRed(), 200);
    EXPECT_GT (on.getRed(), on.getBlue() + 80);
}

TEST (PilotLamp, LevelsOutsideTheRangeDrawAsTheNearestEnd)
{
    const auto lamp = [] (float level)
    {
        return kittest::render (100, 100, [=] (juce::Graphics& g) { tinderui::drawPilotLamp (g, { 50.0f, 50.0f }, level); });
    };

    struct Case
    {
        float level, drawnAs;
    };
    const Case cases[] = {
        { 1.5f, 1.0f }, { 40.0f, 1.0f }, { std::numeric_limits<float>::infinity(), 1.0f },
        { -0.5f, 0.0f }, { -std::numeric_limits<float>::infinity(), 0.0f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (kittest::sameBytes (lamp (c.level), lamp (c.drawnAs))) << "level " << c.level;
}

TEST (PanelBackground, NarrowPanelKeepsBothCheeksAndEveryPaintIsTheSame)
{
    const auto panel = [] (int width, int height)
    {
        return kittest::render (width, height, [=] (juce::Graphics& g) { tinderui::drawPanelBackground (g, { 0, 0, width, height }, 26); });
    };

    const auto narrow = panel (40, 160);
    EXPECT_TRUE (kittest::sameBytes (narrow, panel (40, 160)));
    EXPECT_EQ (kittest::countOpaquePixels (narrow, {}, 254), 40 * 160) << "the panel is opaque";

    // A 26-wide left cheek and a 14-wide right one: wood (red well above blue) in both, and the
    // right cheek's left edge at x = 26.
    const auto isWood = [] (juce::Colour c) { return c.getRed() > c.getBlue() + 25; };
    for (const int x : { 3, 13, 22, 29, 33, 37 })
        EXPECT_TRUE (isWood (narrow.getPixelAt (x, 100))) << "x " << x;

    const auto wide = panel (300, 160);
    EXPECT_TRUE (kittest::sameBytes (wide, panel (300, 160)));
    for (const int x : { 3, 22, 277, 296 })
        EXPECT_TRUE (isWood (wide.getPixelAt (x, 100))) << "x " << x;
    for (const int x : { 40, 150, 260 })
        EXPECT_FALSE (isWood (wide.getPixelAt (x, 100))) << "x " << x;

    // The left cheek casts its shadow on the panel, the right one a shorter one.
    EXPECT_LT (brightness (wide.getPixelAt (27, 100)), brightness (wide.getPixelAt (40, 100)));
    EXPECT_LT (brightness (wide.getPixelAt (272, 100)), brightness (wide.getPixelAt (265, 100)) + 1);

    // The wood differs between the cheeks: the right one continues the sequence of the left.
    int same = 0;
    for (int y = 0; y < 160; ++y)
        for (int x = 2; x < 24; ++x)
            same += wide.getPixelAt (x, y) == wide.getPixelAt (274 + x, y) ? 1 : 0;
    EXPECT_LT (same, 22 * 160 / 2);

    // A panel placed further right draws the same picture, moved; only the rounding of the
    // moved stroke positions may change an edge pixel by a level or two. (Moved down it would
    // differ: the cheek grain follows the panel's y coordinates.)
    const auto moved = kittest::render (340, 160, [] (juce::Graphics& g) { tinderui::drawPanelBackground (g, { 20, 0, 300, 160 }, 26); });
    const auto movedBack = moved.getClippedImage ({ 20, 0, 300, 160 }).createCopy();
    EXPECT_LE (kittest::maxChannelDifference (movedBack, wide), 2);
    EXPECT_LT (kittest::countDifferentPixels (movedBack, wide), 300 * 160 / 50);
}

TEST (PanelBackground, CachedCopyHasThePixelsOfTheDirectPaint)
{
    // The panel is drawn from a device-resolution copy wherever the context maps it onto whole
    // device pixels. A context whose first clip pixel is missing cannot be checked for that and
    // is painted directly, which gives the reference. Exact where the copy sits at the device
    // origin; elsewhere JUCE's gradients and resampler round from absolute device positions, so
    // single pixels may differ by a level.
    struct Case
    {
        float scale;
        juce::Point<int> origin;
        juce::Rectangle<int> bounds;
        int tolerance;
        bool copied = true;
    };
    const Case cases[] = {
        { 1.0f, { 0, 0 }, { 0, 0, 300, 300 }, 0 },
        { 1.0f, { 7, 3 }, { 10, 5, 260, 290 }, 1 },
        { 2.0f, { 0, 0 }, { 0, 0, 300, 300 }, 1 },
        { 2.0f, { 0, 0 }, { 0, 0, 40, 300 }, 1 },
        { 0.5f, { 0, 0 }, { 0, 0, 300, 300 }, 1 },
        { 0.9f, { 0, 0 }, { 0, 0, 300, 300 }, 1 },
        { 0.9f, { 13, 7 }, { 0, 0, 300, 300 }, 0, false }, // a fractional device offset: painted directly
        { 1.35f, { 0, 0 }, { 4, 0, 290, 290 }, 1 },
        { 2.0f, { 0, 0 }, { 0, 0, 300, 160 }, 0, false },  // short panels are always painted directly
    };

    for (const auto& c : cases)
    {
        // Clipped to the device pixels inside the panel, nothing of the copy but the panel shows.
        const auto panelPixels = [&]
        {
            const auto area = (c.bounds + c.origin).toFloat() * c.scale;
            return juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (area.getX()), (int) std::ceil (area.getY()),
                                                             (int) std::floor (area.getRight()), (int) std::floor (area.getBottom()));
        }();

        const auto paint = [&] (bool direct, bool withinPanel)
        {
            juce::Image image (juce::Image::ARGB, juce::roundToInt (340.0f * c.scale), juce::roundToInt (320.0f * c.scale), true);
            juce::Graphics g (image);
            if (withinPanel)
                g.reduceClipRegion (panelPixels);
            if (direct)
                g.excludeClipRegion ({ 0, 0, 1, 1 });
            g.addTransform (juce::AffineTransform::scale (c.scale));
            g.setOrigin (c.origin);
            tinderui::drawPanelBackground (g, c.bounds, 26);
            return image;
        };

        // The panel alone first, then the whole image at the same scale: the second must not be
        // given the first's copy, which has nothing to show around the panel.
        auto reference = paint (true, false);
        const auto panelCached = paint (false, true);
        const auto cached = paint (false, false);
        auto again = paint (false, false);
        reference.setPixelAt (0, 0, cached.getPixelAt (0, 0));

        // (Painted directly, a cheek's shadow cut by the clip is blurred as JUCE blurs it: not
        // the same pixels, and not what this compares.)
        if (c.copied)
        {
            EXPECT_LE (kittest::maxChannelDifference (panelCached.getClippedImage (panelPixels).createCopy(),
                                                      reference.getClippedImage (panelPixels).createCopy()), c.tolerance)
                << "within the panel, scale " << c.scale << ", " << c.bounds.toString();
        }
        EXPECT_TRUE (kittest::sameBytes (paint (false, true), panelCached));
        EXPECT_LE (kittest::maxChannelDifference (cached, reference), c.tolerance) << "scale " << c.scale << ", " << c.bounds.toString();
        EXPECT_TRUE (kittest::sameBytes (again, cached));
        EXPECT_GT (kittest::countOpaquePixels (cached, {}, 254), 1000);
    }
}

TEST (WearArcs, SameSeedSameMarks)
{
    const auto arcs = [] (int seed)
    {
        return kittest::render (100, 100, [=] (juce::Graphics& g)
        {
            g.fillAll (juce::Colours::black);
            tinderui::drawWearArcs (g, { 50.0f, 50.0f }, 21.0f, seed);
        });
    };

    const auto a = arcs (3);
    EXPECT_TRUE (kittest::sameBytes (a, arcs (3)));
    EXPECT_FALSE (kittest::sameBytes (a, arcs (4)));
    EXPECT_FALSE (kittest::sameBytes (arcs (-3), a)) << "negative seeds are seeds of their own";

    // The marks lie in the ring from R + 2 to R + 11 around the knob, and only there.
    int inRing = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (brightness (a.getPixelAt (x, y)) > 0)
            {
                const float d = std::hypot ((float) x + 0.5f - 50.0f, (float) y + 0.5f - 50.0f);
                (d > 21.0f + 2.0f - 1.0f && d < 21.0f + 11.0f + 1.0f ? inRing : outside)++;
            }
    EXPECT_GT (inRing, 30);
    EXPECT_EQ (outside, 0);
}
} // namespace
