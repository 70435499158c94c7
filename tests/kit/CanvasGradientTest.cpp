// The kit's direct gradient fill against JUCE's software renderer: every fill it takes must come
// out as the renderer's to the byte, whole pixels and partly covered edges alike.
#include "kit/CanvasGradient.h"
#include "KitFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::Colour randomColour (juce::Random& random, bool opaque)
{
    return juce::Colour (static_cast<juce::uint8> (random.nextInt (256)), static_cast<juce::uint8> (random.nextInt (256)),
                         static_cast<juce::uint8> (random.nextInt (256)),
                         opaque ? static_cast<juce::uint8> (255) : static_cast<juce::uint8> (random.nextInt (256)));
}

// The same fill through juce::Graphics, as a painter given the canvas would make it.
juce::Image throughJuce (const juce::Image& target, const juce::AffineTransform& transform, juce::Rectangle<float> area,
                         const juce::ColourGradient& gradient, float opacity)
{
    auto image = target.createCopy();
    juce::Graphics g (image);
    g.addTransform (transform);
    g.setGradientFill (gradient);
    g.setOpacity (opacity);
    g.fillRect (area);
    return image;
}

TEST (CanvasGradient, MatchesJuceByteForByteOnWholeAndPartlyCoveredPixels)
{
    juce::Random random (4242);
    for (int round = 0; round < 300; ++round)
    {
        const auto format = round % 2 == 0 ? juce::Image::ARGB : juce::Image::RGB;
        const int width = 8 + random.nextInt (120), height = 8 + random.nextInt (90);
        const auto target = kittest::randomImage (random, format, width, height);

        // Whole and fractional scales, whole and fractional offsets, and plain translations.
        const float scales[] = { 1.0f, 2.0f, 0.5f, 1.5f, 3.0f, 0.9f, 1.25f };
        const float scale = scales[random.nextInt (7)];
        const float dx = static_cast<float> (random.nextInt (20) - 10) + (round % 5 == 0 ? 0.5f : 0.0f);
        const float dy = static_cast<float> (random.nextInt (20) - 10);
        const auto transform = juce::AffineTransform::scale (scale).translated (dx, dy);

        // Areas of whole units, some reaching past the image, some of half units.
        const float step = round % 7 == 0 ? 0.5f : 1.0f;
        const juce::Rectangle<float> area (step * static_cast<float> (random.nextInt (40) - 10),
                                           step * static_cast<float> (random.nextInt (30) - 10),
                                           step * static_cast<float> (1 + random.nextInt (100)),
                                           step * static_cast<float> (1 + random.nextInt (80)));

        // Horizontal, vertical and slanted, with one to three stops, opaque or not.
        const bool opaque = random.nextBool();
        const juce::Point<float> p1 (static_cast<float> (random.nextInt (80)), static_cast<float> (random.nextInt (60)));
        juce::Point<float> p2 (static_cast<float> (random.nextInt (80)), static_cast<float> (random.nextInt (60)));
        if (round % 3 == 1)
            p2.y = p1.y;
        if (round % 3 == 2)
            p2.x = p1.x;
        if (p2 == p1)
            p2.x += 7.0f;
        juce::ColourGradient gradient (randomColour (random, opaque), p1, randomColour (random, opaque), p2, false);
        for (int stop = random.nextInt (3); --stop >= 0;)
            gradient.addColour (0.05 + 0.9 * random.nextDouble(), randomColour (random, opaque));
        const float opacity = random.nextInt (4) == 0 ? random.nextFloat() : 1.0f;

        // Whole or not, every edge's coverage must come out as the renderer's.
        const auto expected = throughJuce (target, transform, area, gradient, opacity);
        auto actual = target.createCopy();
        ASSERT_TRUE (tinderui::fillRectWithGradient ({ actual, transform }, area, gradient, opacity)) << "round " << round;
        EXPECT_TRUE (kittest::sameBytes (expected, actual))
            << "round " << round << (format == juce::Image::RGB ? " RGB" : " ARGB") << " scale " << scale << " offset " << dx
            << "," << dy << " area " << area.toString() << " from " << p1.toString() << " to " << p2.toString();
    }
}

TEST (CanvasGradient, TakesThePanelsFillsAtAnyScaleAndLeavesTurnsAndCirclesToJuce)
{
    const juce::ColourGradient slanted (juce::Colour (0xff2a2a2c), 26.0f, 0.0f, juce::Colour (0xff141414), 570.0f, 630.0f, false);
    juce::Image image (juce::Image::RGB, 400, 300, true);
    const juce::Rectangle<float> area (26.0f, 0.0f, 120.0f, 100.0f);

    EXPECT_TRUE (tinderui::fillRectWithGradient ({ image, {} }, area, slanted));
    EXPECT_TRUE (tinderui::fillRectWithGradient ({ image, juce::AffineTransform::scale (2.0f) }, area, slanted));
    EXPECT_TRUE (tinderui::fillRectWithGradient ({ image, juce::AffineTransform::scale (2.0f).translated (-8.0f, -8.0f) }, area, slanted));

    // Edges inside device pixels are taken too; a rotation and a radial gradient are left to JUCE.
    EXPECT_TRUE (tinderui::fillRectWithGradient ({ image, juce::AffineTransform::scale (0.9f) }, { 25.0f, 0.0f, 121.0f, 100.0f }, slanted));
    EXPECT_FALSE (tinderui::fillRectWithGradient ({ image, juce::AffineTransform::rotation (0.5f) }, area, slanted));
    juce::ColourGradient radial = slanted;
    radial.isRadial = true;
    EXPECT_FALSE (tinderui::fillRectWithGradient ({ image, {} }, area, radial));
}
} // namespace
