#include "KitFixture.h"
#include "kit/VUMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
int brightness (juce::Colour c)
{
    return (c.getRed() + c.getGreen() + c.getBlue()) / 3;
}

juce::Image paintMeter (float needle, float level = -40.0f, int width = 100, int height = 80)
{
    tinderui::VUMeter meter;
    meter.setSize (width, height);
    meter.needle = needle;
    meter.level = level;
    return kittest::renderComponent (meter);
}

TEST (VUMeter, NeedleAngleTable)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float vu, radians;
    };
    const Case cases[] = {
        { -40.0f, -0.7f }, { -20.0f, -0.7f }, { -10.0f, 10.0f * 1.4f / 23.0f - 0.7f }, { 0.0f, 0.5173913f },
        { 3.0f, 0.7f }, { 10.0f, 0.7f },
        // Nothing finite to show: the needle rests at the stop, where it lies with no signal.
        { std::numeric_limits<float>::quiet_NaN(), -0.7f }, { inf, -0.7f }, { -inf, -0.7f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (tinderui::VUMeter::needleAngle (c.vu), c.radians, 1.0e-6f) << c.vu;

    tinderui::VUMeter meter;
    EXPECT_EQ (meter.level, -40.0f);
    EXPECT_EQ (meter.needle, -40.0f);
}

TEST (VUMeter, FaceGeometryAt100By80)
{
    // The face is (7, 7, 86, 66): cream-amber inside, the dark case around it.
    const auto image = paintMeter (-40.0f);
    const auto isFace = [&] (int x, int y) { return brightness (image.getPixelAt (x, y)) > 110; };
    for (const auto p : { juce::Point<int> (12, 40), juce::Point<int> (90, 40), juce::Point<int> (30, 10), juce::Point<int> (80, 60) })
        EXPECT_TRUE (isFace (p.x, p.y)) << p.toString();
    for (const auto p : { juce::Point<int> (4, 40), juce::Point<int> (95, 40), juce::Point<int> (30, 4), juce::Point<int> (30, 75) })
        EXPECT_FALSE (isFace (p.x, p.y)) << p.toString();
    EXPECT_EQ (image.getPixelAt (30, 40).getAlpha(), 255);
}

TEST (VUMeter, NeedleRunsFromThePivotBelowTheFace)
{
    // Pivot (50, 94.12), length 0.9 * 0.98 * 66 = 58.212: a point 40 along the needle's ray and
    // one 56 along it are dark; one at 61 is past the tip.
    const juce::Point<float> pivot (50.0f, 94.12f);
    const auto onRay = [&] (float angle, float distance)
    { return juce::Point<int> ((int) std::floor (pivot.x + std::sin (angle) * distance), (int) std::floor (pivot.y - std::cos (angle) * distance)); };

    for (const float vu : { -20.0f, -10.0f, -3.0f, 0.0f, 3.0f })
    {
        const float angle = tinderui::VUMeter::needleAngle (vu);
        const auto withNeedle = paintMeter (vu);
        // The same meter with the needle well away from this ray.
        const auto elsewhere = paintMeter (vu < -5.0f ? 3.0f : -20.0f);

        for (const float distance : { 40.0f, 56.0f })
        {
            const auto p = onRay (angle, distance);
            EXPECT_LT (brightness (withNeedle.getPixelAt (p.x, p.y)) + 50, brightness (elsewhere.getPixelAt (p.x, p.y)))
                << vu << " VU at " << distance;
        }
        const auto past = onRay (angle, 61.0f);
        EXPECT_EQ (withNeedle.getPixelAt (past.x, past.y), elsewhere.getPixelAt (past.x, past.y)) << vu << " VU past the tip";
    }
}

TEST (VUMeter, ValuesBeyondTheScaleDrawAtItsStops)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float needle, drawnAs;
    };
    const Case cases[] = {
        { -40.0f, -20.0f }, { -1000.0f, -20.0f }, { 10.0f, 3.0f },
        { std::numeric_limits<float>::quiet_NaN(), -20.0f }, { inf, -20.0f }, { -inf, -20.0f },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (kittest::sameBytes (paintMeter (c.needle), paintMeter (c.drawnAs))) << c.needle;

    // Different values do move the needle.
    EXPECT_FALSE (kittest::sameBytes (paintMeter (-20.0f), paintMeter (0.0f)));
}

TEST (VUMeter, OnlyTheNeedleValueIsDrawn)
{
    EXPECT_TRUE (kittest::sameBytes (paintMeter (-3.0f, 2.0f), paintMeter (-3.0f, -40.0f)));
}

TEST (VUMeter, TinySizesPaintWithoutTrouble)
{
    // Down to nothing the face, the needle's clip and the glare shrink to empty; only the case's
    // shadow (offset 3, 4, radius 8) reaches past the meter's bounds, as it does at every size.
    for (const int size : { 0, 1, 4, 12, 15 })
    {
        tinderui::VUMeter meter;
        meter.setSize (size, size);
        const auto image = kittest::render (48, 48, [&] (juce::Graphics& g) { meter.paint (g); });
        EXPECT_EQ (kittest::countOpaquePixels (image, { size + 16, 0, 48, 48 }), 0) << size;
        EXPECT_EQ (kittest::countOpaquePixels (image, { 0, size + 16, 48, 48 }), 0) << size;
    }
}
} // namespace
