// The kit's own resampling against JUCE's software renderer: every byte must come out the same,
// for dense and sparse sources, opaque and transparent targets, over many scales and offsets.
#include "kit/ImageResampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace
{
// A premultiplied ARGB image: every pixel random, or (sparse) transparent but for a few small
// blots, as the speckle texture is.
juce::Image randomSource (juce::Random& random, int width, int height, bool sparse)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            if (sparse && random.nextInt (40) != 0)
                continue;
            const auto alpha = static_cast<juce::uint8> (random.nextInt (256));
            const auto channel = [&] { return static_cast<juce::uint8> (alpha == 0 ? 0 : random.nextInt (alpha + 1)); };
            const auto red = channel(), green = channel(), blue = channel();
            reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y))->setARGB (alpha, red, green, blue);
        }
    return image;
}

// A target of that format with random content (ARGB premultiplied) or clear.
// A single-channel mask of random levels.
juce::Image randomMask (juce::Random& random, int width, int height)
{
    juce::Image mask (juce::Image::SingleChannel, width, height, true);
    const juce::Image::BitmapData data (mask, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            *data.getPixelPointer (x, y) = static_cast<juce::uint8> (random.nextInt (256));
    return mask;
}

juce::Image randomTarget (juce::Random& random, juce::Image::PixelFormat format, int width, int height, bool clear)
{
    juce::Image image (format, width, height, true);
    if (clear)
        return image;
    const auto source = randomSource (random, width, height, false);
    juce::Graphics g (image);
    g.drawImageAt (source, 0, 0);
    return image;
}

bool sameBytes (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    if (da.width != db.width || da.height != db.height || da.pixelStride != db.pixelStride)
        return false;
    for (int y = 0; y < da.height; ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), static_cast<size_t> (da.width * da.pixelStride)) != 0)
            return false;
    return true;
}

TEST (ImageResampling, MatchesJuceByteForByteOverScalesAndOffsets)
{
    juce::Random random (20260101);
    int cases = 0;
    for (int round = 0; round < 120; ++round)
    {
        const bool sparse = round % 3 == 0;
        const int sourceWidth = 1 + random.nextInt (70);
        const int sourceHeight = 1 + random.nextInt (50);
        const auto source = randomSource (random, sourceWidth, sourceHeight, sparse);

        // Scales around the ones the editors use, whole and fractional, each axis its own.
        const float scales[] = { 0.5f, 0.9f, 1.0f / 0.9f, 1.25f, 1.5f, 2.0f, 0.9016f, 3.0f, 0.3f, 4.0f };
        const float sx = round % 4 == 0 ? 0.2f + 4.0f * random.nextFloat() : scales[random.nextInt (10)];
        const float sy = round % 5 == 0 ? 0.2f + 4.0f * random.nextFloat() : sx;
        // Whole offsets on some rounds: at a power-of-two scale every source position then falls
        // on a sixteenth of a pixel, which has a path of its own.
        const bool whole = round % 3 == 1;
        const float dx = whole ? std::floor (-20.0f + 60.0f * random.nextFloat()) : -20.0f + 60.0f * random.nextFloat();
        const float dy = whole ? std::floor (-20.0f + 60.0f * random.nextFloat()) : -20.0f + 60.0f * random.nextFloat();
        const auto transform = random.nextBool() ? juce::AffineTransform::translation (dx, dy).scaled (sx, sy)
                                                 : juce::AffineTransform::scale (sx, sy).translated (dx, dy);

        for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
        {
            const bool clear = random.nextBool();
            const auto target = randomTarget (random, format, 1 + random.nextInt (200), 1 + random.nextInt (160), clear);
            juce::RectangleList<int> clip (target.getBounds());
            if (round % 2 == 1)
            {
                // A clip of a few rectangles, some reaching past the target.
                clip.clear();
                for (int r = 0; r < 3; ++r)
                    clip.add ({ random.nextInt (200) - 20, random.nextInt (160) - 20, random.nextInt (120), random.nextInt (90) });
            }

            auto expected = target.createCopy();
            {
                juce::Graphics g (expected);
                g.reduceClipRegion (clip);
                g.drawImageTransformed (source, transform);
            }
            auto actual = target.createCopy();
            tinderui::drawImageTransformed (actual, clip, source, transform);

            EXPECT_TRUE (sameBytes (expected, actual))
                << "round " << round << (format == juce::Image::RGB ? " RGB" : " ARGB") << " source " << sourceWidth << "x"
                << sourceHeight << (sparse ? " sparse" : "") << " scale " << sx << "," << sy << " offset " << dx << "," << dy;
            ++cases;
        }
    }
    EXPECT_EQ (cases, 240);
}

TEST (ImageResampling, MatchesJuceOnAWindowSizedTextureAtTheEditorsScales)
{
    // The panels' case: a design-sized texture laid over a device image a few pixels larger, at
    // the scales a window takes.
    juce::Random random (7);
    for (const bool sparse : { false, true })
    {
        const auto source = randomSource (random, 630, 315, sparse);
        for (const float scale : { 0.5f, 0.9f, 0.9016f, 1.0016f, 1.5f, 2.0f, 2.0032f })
        {
            const juce::Image target (juce::Image::ARGB, juce::roundToInt (646 * scale), juce::roundToInt (331 * scale), true);
            const auto transform = juce::AffineTransform::translation (8.0f, 8.0f).followedBy (
                juce::AffineTransform::scale (scale).translated (-3.0f, -5.0f));

            auto expected = target.createCopy();
            {
                juce::Graphics g (expected);
                g.drawImageTransformed (source, transform);
            }
            auto actual = target.createCopy();
            tinderui::drawImageTransformed (actual, source, transform);
            EXPECT_TRUE (sameBytes (expected, actual)) << "scale " << scale << (sparse ? " sparse" : "");
        }
    }
}
TEST (ImageResampling, CopiesTranslationsAsJuceDoes)
{
    // Offsets within an eighth of a pixel of a whole one take the renderer's copying path: its
    // first pixel of a row is blended apart, opaque pixels replace, transparent ones keep. An RGB
    // source (every third round) is copied as it is.
    juce::Random random (11);
    for (int round = 0; round < 60; ++round)
    {
        auto source = randomSource (random, 1 + random.nextInt (60), 1 + random.nextInt (40), round % 2 == 0);
        {
            // Some opaque pixels too, which the copy replaces rather than blends.
            const juce::Image::BitmapData data (source, juce::Image::BitmapData::readWrite);
            for (int i = 0; i < 30; ++i)
                reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (random.nextInt (data.width), random.nextInt (data.height)))
                    ->setARGB (255, (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256));
        }
        if (round % 3 == 2)
            source = source.convertedToFormat (juce::Image::RGB);
        const float dx = (float) (random.nextInt (60) - 20) + 0.24f * (random.nextFloat() - 0.5f);
        const float dy = (float) (random.nextInt (60) - 20) + 0.24f * (random.nextFloat() - 0.5f);
        for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
        {
            const auto target = randomTarget (random, format, 1 + random.nextInt (90), 1 + random.nextInt (70), random.nextBool());
            auto expected = target.createCopy();
            {
                juce::Graphics g (expected);
                g.drawImageTransformed (source, juce::AffineTransform::translation (dx, dy));
            }
            auto actual = target.createCopy();
            tinderui::drawImageTransformed (actual, source, juce::AffineTransform::translation (dx, dy));
            EXPECT_TRUE (sameBytes (expected, actual)) << "round " << round << " offset " << dx << ", " << dy;
        }
    }
}

TEST (ImageResampling, CopiesThroughAGraphicsClippedToRectanglesAsItWould)
{
    // Through the caller's own Graphics: its transform (a scale and an offset that together
    // translate by whole pixels, or by a hair less, as the device caches draw), its clip of
    // rectangles with holes, a view of a larger image as its target. Where the renderer would
    // resample, or its clip or opacity is more than the copy follows, the call draws nothing.
    juce::Random random (23);
    for (int round = 0; round < 40; ++round)
    {
        auto source = randomSource (random, 1 + random.nextInt (60), 1 + random.nextInt (40), round % 2 == 0);
        if (round % 3 == 2)
            source = source.convertedToFormat (juce::Image::RGB);
        const float scale = round % 4 == 0 ? 1.0f : 2.0f;
        // Whole device pixels, or up to a tenth more, which the renderer rounds down.
        const float dx = (float) (random.nextInt (60) - 20) + 0.1f * random.nextFloat();
        const float dy = (float) (random.nextInt (60) - 20) + (round % 5 == 0 ? 0.0f : 0.1f * random.nextFloat());
        const auto placement = juce::AffineTransform::translation (dx, dy).scaled (1.0f / scale);
        for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
        {
            const auto whole = randomTarget (random, format, 20 + random.nextInt (90), 20 + random.nextInt (70), random.nextBool());
            const juce::Rectangle<int> area (3, 2, whole.getWidth() - 5, whole.getHeight() - 4);
            const auto drawInto = [&] (juce::Image& image, bool ours)
            {
                juce::Graphics g (round % 2 == 0 ? tinderui::viewOfPixels (image, area) : image);
                g.reduceClipRegion (2, 1, image.getWidth() - 9, image.getHeight() - 3);
                g.excludeClipRegion ({ random.nextInt (30), random.nextInt (20), 1 + random.nextInt (20), 1 + random.nextInt (20) });
                g.addTransform (juce::AffineTransform::scale (scale));
                if (! ours)
                    g.drawImageTransformed (source, placement);
                else
                    EXPECT_TRUE (tinderui::copyImageTransformed (g, source, placement)) << "round " << round;
            };
            auto expected = whole.createCopy();
            auto actual = whole.createCopy();
            const auto seed = random.nextInt64();
            random.setSeed (seed);
            drawInto (expected, false);
            random.setSeed (seed);
            drawInto (actual, true);
            EXPECT_TRUE (sameBytes (expected, actual)) << "round " << round << " offset " << dx << ", " << dy;
        }
    }

    const auto source = randomSource (random, 30, 20, false);
    const auto untouched = randomTarget (random, juce::Image::RGB, 50, 40, false);
    const auto declines = [&] (const std::function<void (juce::Graphics&)>& setUp, const juce::AffineTransform& placement)
    {
        auto target = untouched.createCopy();
        juce::Graphics g (target);
        setUp (g);
        return ! tinderui::copyImageTransformed (g, source, placement) && sameBytes (target, untouched);
    };
    EXPECT_TRUE (declines ([] (juce::Graphics&) {}, juce::AffineTransform::translation (3.5f, 2.0f)));
    EXPECT_TRUE (declines ([] (juce::Graphics&) {}, juce::AffineTransform::scale (1.5f)));
    EXPECT_TRUE (declines ([] (juce::Graphics& g) { g.setOpacity (0.5f); }, {}));
    {
        juce::Path round;
        round.addEllipse (2.0f, 3.0f, 25.0f, 15.0f);
        EXPECT_TRUE (declines ([&round] (juce::Graphics& g) { g.reduceClipRegion (round); }, {}));
    }
}

TEST (ImageResampling, FillsThroughAMaskInACallersGraphicsAsJuceDoes)
{
    // Through the caller's own Graphics (its transform a scale with an offset, as a face drawn at
    // a window's size meets it), under a clip of rectangles around the mask, through it, or with
    // a hole: JUCE's pixels, which at a scale that is not a power of two depend on where the
    // clip's edge table begins. A clip cut to a shape is declined, nothing drawn.
    juce::Random random (31);
    for (int round = 0; round < 40; ++round)
    {
        const int width = 10 + random.nextInt (50), height = 10 + random.nextInt (40);
        auto mask = randomMask (random, width, height);
        const float scales[] = { 2.0f, 2.0016f, 1.35f, 0.9f, 1.0016f };
        const float scale = scales[round % 5];
        const auto transform = juce::AffineTransform::scale (scale).translated (0.25f * static_cast<float> (random.nextInt (4)), 0.0f);
        const auto colour = juce::Colours::black.withAlpha (0.2f + 0.8f * random.nextFloat());
        const int x = random.nextInt (20), y = random.nextInt (20);
        const juce::Rectangle<int> clip (random.nextInt (20), random.nextInt (20), 60 + random.nextInt (90), 40 + random.nextInt (90));
        const auto hole = round % 4 == 3 ? juce::Rectangle<int> (random.nextInt (60), random.nextInt (60), 9, 7) : juce::Rectangle<int>();

        for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
        {
            const auto start = randomTarget (random, format, 150, 130, false);
            const auto paint = [&] (juce::Image& image, bool ours)
            {
                juce::Graphics g (image);
                g.reduceClipRegion (clip);
                if (! hole.isEmpty())
                    g.excludeClipRegion (hole);
                g.addTransform (transform);
                if (! ours)
                {
                    g.setColour (colour);
                    g.drawImageAt (mask, x, y, true);
                    return true;
                }
                return tinderui::fillAlphaMask (g, mask, x, y, colour);
            };
            auto expected = start.createCopy();
            paint (expected, false);
            auto actual = start.createCopy();
            EXPECT_TRUE (paint (actual, true)) << "round " << round;
            EXPECT_TRUE (sameBytes (expected, actual)) << "round " << round << " scale " << scale << " format " << format;
        }
    }

    juce::Image mask (juce::Image::SingleChannel, 20, 20, true);
    auto image = randomTarget (random, juce::Image::RGB, 60, 60, false);
    const auto untouched = image.createCopy();
    juce::Graphics g (image);
    juce::Path round;
    round.addEllipse (2.0f, 2.0f, 50.0f, 40.0f);
    g.reduceClipRegion (round);
    g.addTransform (juce::AffineTransform::scale (1.5f));
    EXPECT_FALSE (tinderui::fillAlphaMask (g, mask, 3, 4, juce::Colours::black));
    EXPECT_TRUE (sameBytes (image, untouched));
}

TEST (ImageResampling, AViewOfPixelsDrawsAsAnImageOfItsOwn)
{
    // Gradients, strokes and text at a scale round from the image's origin (a clipped image,
    // drawn from an offset origin, moves a few pixels by a level): drawn into a view, they land
    // on the whole image's pixels in the view's area exactly as on a separate image's, and
    // nothing outside the area is touched.
    for (const auto format : { juce::Image::RGB, juce::Image::ARGB })
    {
        juce::Image whole (format, 90, 70, true);
        const juce::Rectangle<int> area (13, 9, 50, 40);
        auto view = tinderui::viewOfPixels (whole, area);
        juce::Image separate (format, area.getWidth(), area.getHeight(), true);
        for (auto* image : { &view, &separate })
        {
            juce::Graphics g (*image);
            g.addTransform (juce::AffineTransform::scale (0.7f));
            g.setGradientFill (juce::ColourGradient (juce::Colours::orange, 3.1f, 2.2f, juce::Colours::teal.withAlpha (0.6f), 61.7f, 47.3f, false));
            g.fillRect (juce::Rectangle<float> (0.4f, 1.3f, 66.0f, 50.1f));
            g.setColour (juce::Colours::white.withAlpha (0.8f));
            g.drawLine (1.3f, 2.1f, 60.0f, 39.7f, 1.4f);
            g.fillEllipse (3.2f, 8.9f, 21.0f, 17.3f);
            g.setFont (13.0f);
            g.drawText ("Tindervale", juce::Rectangle<float> (2.3f, 20.7f, 68.0f, 20.0f), juce::Justification::centred, false);
        }
        EXPECT_EQ (view.getBounds(), separate.getBounds());
        EXPECT_TRUE (sameBytes (whole.getClippedImage (area).createCopy(), separate));
        EXPECT_TRUE (sameBytes (view.createCopy(), separate)) << "a copy of the view holds its pixels";

        auto outside = whole.createCopy();
        outside.clear (area);
        EXPECT_TRUE (sameBytes (outside, juce::Image (format, 90, 70, true)));
    }
}
} // namespace

// A canvas draw at an opacity and under a rounded path clip, as the pedal face draws its grain and
// speckle, against the same draw through juce::Graphics: scaled, at a whole scale and unscaled.
TEST (ImageResampling, CanvasDrawsAtAnOpacityUnderAPathAsJuceDoes)
{
    juce::Random random (20261226);
    for (const float scale : { 0.5f, 0.75f, 1.0f, 1.37f, 2.0f, 2.0024f })
        for (const float opacity : { 1.0f, 0.55f })
            for (const bool sparse : { false, true })
                for (const auto format : { juce::Image::RGB, juce::Image::ARGB })
                {
                    const auto source = randomSource (random, 61, 43, sparse);
                    const int size = juce::roundToInt (80.0f * scale) + 1;
                    const auto start = randomTarget (random, format, size, size, false);
                    juce::Path clip;
                    clip.addRoundedRectangle (6.0f, 5.0f, 58.0f, 44.0f, 7.0f);

                    auto expected = start.createCopy();
                    {
                        juce::Graphics g (expected);
                        g.addTransform (juce::AffineTransform::scale (scale));
                        g.reduceClipRegion (clip);
                        g.setOpacity (opacity);
                        g.drawImageAt (source, 4, 7);
                    }
                    auto actual = start.createCopy();
                    tinderui::drawImageAt (tinderui::ImageCanvas { actual, juce::AffineTransform::scale (scale) }, source, 4, 7,
                                           opacity, &clip);
                    EXPECT_TRUE (sameBytes (expected, actual)) << "scale " << scale << " opacity " << opacity
                                                               << (sparse ? " sparse" : " dense") << " format " << format;

                    auto unclippedExpected = start.createCopy();
                    {
                        juce::Graphics g (unclippedExpected);
                        g.addTransform (juce::AffineTransform::scale (scale));
                        g.setOpacity (opacity);
                        g.drawImageAt (source, 4, 7);
                    }
                    auto unclipped = start.createCopy();
                    tinderui::drawImageAt (tinderui::ImageCanvas { unclipped, juce::AffineTransform::scale (scale) }, source, 4,
                                           7, opacity, nullptr);
                    EXPECT_TRUE (sameBytes (unclippedExpected, unclipped)) << "unclipped, scale " << scale << " opacity " << opacity;
                }
}

// A shadow's fill through a single-channel mask, as drawDropShadow lays one at a device scale,
// against juce::Graphics: masks smooth (blurred) and rough, colours faint and strong, scales up
// and down with whole and fractional offsets, and a mask reaching past the canvas.
TEST (ImageResampling, FillsThroughAMaskAsJuceDoes)
{
    juce::Random random (1226);
    for (int round = 0; round < 80; ++round)
    {
        const int width = 2 + random.nextInt (60), height = 2 + random.nextInt (50);
        auto mask = randomMask (random, width, height);
        if (round % 2 == 0)
        {
            juce::ImageConvolutionKernel blur (7);
            blur.createGaussianBlur (2.5f);
            blur.applyToImage (mask, mask, mask.getBounds());
        }

        const float scales[] = { 2.0f, 0.5f, 1.5f, 0.9f, 3.0f, 1.0016f, 2.0032f };
        const float scale = scales[random.nextInt (7)];
        const float dx = round % 3 == 0 ? 0.25f * static_cast<float> (random.nextInt (8)) : -static_cast<float> (random.nextInt (9));
        const auto transform = juce::AffineTransform::scale (scale).translated (dx, dx * 0.5f);
        const auto colour = juce::Colours::black.withAlpha (0.2f + 0.8f * random.nextFloat())
                                .interpolatedWith (juce::Colours::orange, random.nextFloat());
        const int x = random.nextInt (30) - 8, y = random.nextInt (30) - 8;

        for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
        {
            const auto start = randomTarget (random, format, 90, 80, format == juce::Image::ARGB && round % 4 == 1);
            auto expected = start.createCopy();
            {
                juce::Graphics g (expected);
                g.addTransform (transform);
                g.setColour (colour);
                g.drawImageAt (mask, x, y, true);
            }
            auto actual = start.createCopy();
            ASSERT_TRUE (tinderui::fillAlphaMask ({ actual, transform }, mask, x, y, colour)) << "round " << round;
            EXPECT_TRUE (sameBytes (expected, actual)) << "round " << round << " scale " << scale << " offset " << dx
                                                       << " format " << format << " mask " << width << "x" << height;
        }
    }

    // Translations are the renderer's copying path, and not this one.
    juce::Image mask (juce::Image::SingleChannel, 8, 8, true);
    juce::Image canvas (juce::Image::ARGB, 16, 16, true);
    EXPECT_FALSE (tinderui::fillAlphaMask ({ canvas, juce::AffineTransform::translation (2.0f, 3.0f) }, mask, 0, 0, juce::Colours::black));
}
