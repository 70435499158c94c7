/*
 * Checks the kit's grain and speckle textures, the cache that hands them out, the banded way of
 * drawing speckle, and the fonts for the panels. The expected grain, and the place of a lone
 * speck, are worked out again here from a second generator that must take its draws in the
 * textures' own order: one draw more or fewer shifts all that follow. The cache is tested by
 * address as well as by pixels, because callers keep references into it. The banded draw is held
 * against a plain draw of the same cached texture, and the bands against that texture's raw alpha.
 */
#include "KitFixture.h"
#include "kit/Palette.h"
#include "kit/Textures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace
{
// The generator the textures are defined with, written out independently of juce::Random:
// 48-bit LCG, the seed unchanged, nextFloat = upper 32 bits / 2^32.
struct ReferenceRandom
{
    explicit ReferenceRandom (std::int64_t seed) : state (static_cast<std::uint64_t> (seed)) {}

    // Steps the state first and reads it afterwards, so the seed itself is never returned as a
    // value. The result lies from 0 up to but not including 1.
    float next()
    {
        // The unsigned product may wrap at 64 bits without harm, since the mask keeps the low 48
        // and those come out right either way.
        state = (state * 0x5DEECE66Dull + 11) & ((1ull << 48) - 1);
        const auto bits = static_cast<std::uint32_t> (state >> 16);
        // A float holds 24 significant bits, so values of 0xFFFFFF80 and above round up to 2^32
        // and the quotient becomes exactly 1. The next line replaces that with 1 - 2^-23 to keep
        // the range half open.
        const float f = static_cast<float> (bits) / 4294967296.0f;
        return f == 1.0f ? 1.0f - 1.0f / 8388608.0f : f;
    }

    std::uint64_t state;
};

// Reads the stored premultiplied pixel, where getPixelAt would convert it back and lose precision
// at low alpha. The cast holds for ARGB images alone, and x and y must lie inside the image. The
// pixel is returned by value because the mapping ends with the call.
juce::PixelARGB rawPixel (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    return *reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
}

TEST (Textures, GrainFollowsTheSeededSequenceExactly)
{
    // Single pixels, rows of one to three pixels past whole groups of four, rows wide enough for
    // the generator's runs of four steps with a tail left over, heights past 13 rows (where
    // pixels start to share their waves' arguments with rows above), and a whole panel.
    const std::pair<int, int> sizes[] = { { 1, 1 }, { 7, 5 }, { 8, 3 }, { 6, 40 }, { 301, 13 }, { 1261, 30 }, { 1260, 630 } };
    for (const auto& [width, height] : sizes)
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));
        const auto grain = tinderui::makeGrainTexture (width, height);
        // Has to come before the pixel loop: rawPixel reads the memory as PixelARGB, so another
        // format would be misread.
        ASSERT_EQ (grain.getFormat(), juce::Image::ARGB);

        // One draw per row comes first, then one per pixel from left to right and top to bottom.
        // At 7 x 5, draws 1 to 5 are the rows' and draw 6 belongs to pixel (0, 0).
        ReferenceRandom random (1234);
        std::vector<float> rows;
        for (int y = 0; y < height; ++y)
            rows.push_back (random.next());

        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const float r = random.next();
                // The row's part reaches at most 0.5 * 0.05 * (0.4 + 0.6) = 0.025 either way and
                // the pixel's own noise 0.055. The comparison below is exact, so the arithmetic
                // stays in float and in this order; regrouping the terms could change a rounded
                // alpha.
                const float d = (rows[(size_t) y] - 0.5f) * 0.05f * (std::sin (0.013f * (float) x + 0.002f * (float) y) * 0.4f + 0.6f)
                                + (r - 0.5f) * 0.11f;
                // The sign of d picks the colour and its size the alpha: d = 0.04 gives white at
                // 0.036, or 9 of 255. A d of exactly 0 goes to the black side with alpha 0.
                auto expected = (d > 0.0f ? juce::Colours::white.withAlpha (std::fmin (0.9f * d, 1.0f))
                                          : juce::Colours::black.withAlpha (std::fmin (1.4f * -d, 1.0f)))
                                    .getPixelARGB(); // premultiplied, as the texture stores it
                // Mismatches are counted instead of asserted one by one: the whole panel has
                // 793800 pixels, and a wrong formula would otherwise print a failure for nearly
                // all of them.
                wrong += rawPixel (grain, x, y).getNativeARGB() != expected.getNativeARGB() ? 1 : 0;
            }
        EXPECT_EQ (wrong, 0);
    }
}

TEST (Textures, GrainIsDeterministicFaintAndNotACropOfALargerOne)
{
    const auto a = tinderui::makeGrainTexture (300, 200);
    const auto b = tinderui::makeGrainTexture (300, 200);
    EXPECT_TRUE (kittest::sameBytes (a, b));

    // Every pixel is premultiplied white or black, and faint.
    int white = 0, black = 0, maxWhite = 0, maxBlack = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = rawPixel (a, x, y);
            // A fully transparent pixel is all zeros, so it counts as black here, whichever sign
            // its d had.
            if (p.getRed() == 0 && p.getGreen() == 0 && p.getBlue() == 0)
            {
                ++black;
                maxBlack = std::max (maxBlack, (int) p.getAlpha());
            }
            else
            {
                // Premultiplied white has its three colour channels equal to its alpha, so a tint
                // of any kind fails here.
                ASSERT_TRUE (p.getRed() == p.getAlpha() && p.getGreen() == p.getAlpha() && p.getBlue() == p.getAlpha())
                    << "pixel " << x << ", " << y << " is neither white nor black";
                ++white;
                maxWhite = std::max (maxWhite, (int) p.getAlpha());
            }
        }
    // Of the 60000 pixels, at least a sixth must fall on each side, so a grain leaning wholly to
    // one colour fails.
    EXPECT_GT (white, 10000);
    EXPECT_GT (black, 10000);
    EXPECT_LE (maxWhite, 19); // 0.9 * (0.025 + 0.055) = 0.072
    EXPECT_LE (maxBlack, 29); // 1.4 * 0.08 = 0.112
    // The lower bounds catch a grain that is too flat: an alpha of 12 needs d near 0.052, and a
    // black 20 needs it near 0.056, out of a possible 0.08.
    EXPECT_GE (maxWhite, 12);
    EXPECT_GE (maxBlack, 20);

    // The row offsets are all drawn before the pixels, so a taller texture differs even in its
    // first row, and a wider one from its second row on.
    const auto taller = tinderui::makeGrainTexture (300, 201);
    const auto wider = tinderui::makeGrainTexture (301, 200);
    // With 201 rows, pixel (0, 0) takes draw 202 instead of 201. With 301 columns, row 0 still
    // matches, but row 1 starts at draw 502 instead of 501, hence the comparison on row 1.
    int differTaller = 0, differWider = 0;
    for (int x = 0; x < 300; ++x)
    {
        differTaller += a.getPixelAt (x, 0) != taller.getPixelAt (x, 0) ? 1 : 0;
        differWider += a.getPixelAt (x, 1) != wider.getPixelAt (x, 1) ? 1 : 0;
    }
    EXPECT_GT (differTaller, 100);
    EXPECT_GT (differWider, 100);
}

TEST (Textures, SpeckleCountStartsAt900SquarePixels)
{
    // 29 x 31 = 899 square pixels: no speck at all.
    EXPECT_EQ (kittest::countOpaquePixels (tinderui::makeSpeckleTexture (29, 31)), 0);
    EXPECT_EQ (kittest::countOpaquePixels (tinderui::makeSpeckleTexture (1, 899)), 0);

    // 30 x 30: exactly one, where the seeded draws put it, in the speckle colour.
    const auto one = tinderui::makeSpeckleTexture (30, 30);
    // The draws are x, y, size, one that is not needed here, then aspect. Size runs from 0.4 to
    // 1.3 and aspect from 0.5 to 1.5.
    ReferenceRandom random (99);
    const float x = random.next() * 30.0f, y = random.next() * 30.0f;
    const float size = random.next() * 0.9f + 0.4f;
    // Discarded, but it must still be taken, or aspect would get the fourth value instead of the
    // fifth.
    random.next();
    const float aspect = random.next() + 0.5f;
    // Rounded outwards, because a speck seldom sits on the pixel grid: x = 4.8 with size 1.0
    // touches columns 4 and 5.
    const auto speck = juce::Rectangle<float> (x, y, size, size * aspect).getSmallestIntegerContainer();

    const int inside = kittest::countOpaquePixels (one, speck);
    EXPECT_GT (inside, 0);
    EXPECT_EQ (kittest::countOpaquePixels (one), inside) << "a speck outside " << speck.toString();
    for (int py = speck.getY(); py < speck.getBottom(); ++py)
        for (int px = speck.getX(); px < speck.getRight(); ++px)
        {
            // Unpremultiplying a faint pixel loses a little precision.
            if (const auto c = one.getPixelAt (px, py); c.getAlpha() > 60)
            {
                EXPECT_TRUE (kittest::closeTo (c, tinderui::Palette::nearBlack)) << px << ", " << py;
            }
        }

    // A panel-sized texture gets one speck per 900 square pixels, spread over the whole area.
    const auto panel = tinderui::makeSpeckleTexture (600, 300);
    // The whole panel has 600 * 300 / 900 = 200 specks, so a quarter gets about 50. Two opposite
    // corners are enough to show that the specks are not bunched at one end.
    for (const auto quarter : { juce::Rectangle<int> (0, 0, 300, 150), juce::Rectangle<int> (300, 150, 300, 150) })
        EXPECT_GT (kittest::countOpaquePixels (panel, quarter), 20);
}

TEST (Textures, CacheComputesEachKindAndSizeOnce)
{
    const auto& grain = tinderui::getTexture (tinderui::grainTexture, 123, 45);
    const auto& again = tinderui::getTexture (tinderui::grainTexture, 123, 45);
    // Equal addresses show that the second call found the stored entry; equal pixel data shows
    // that its pixels were not made anew.
    EXPECT_EQ (&grain, &again);
    EXPECT_EQ (grain.getPixelData(), again.getPixelData());
    EXPECT_TRUE (kittest::sameBytes (grain, tinderui::makeGrainTexture (123, 45)));

    // Kind 1 and kind 2 are both speckles, each under its own key; the key orders width before
    // height, so 45 x 123 is another entry.
    const auto& speckle = tinderui::getTexture (tinderui::speckleTexture, 123, 45);
    const auto& kindTwo = tinderui::getTexture (2, 123, 45);
    const auto& turned = tinderui::getTexture (tinderui::grainTexture, 45, 123);
    EXPECT_NE (&speckle, &grain);
    EXPECT_NE (&kindTwo, &speckle);
    EXPECT_NE (&turned, &grain);
    EXPECT_EQ (turned.getWidth(), 45);
    EXPECT_TRUE (kittest::sameBytes (speckle, tinderui::makeSpeckleTexture (123, 45)));
    EXPECT_TRUE (kittest::sameBytes (kindTwo, speckle));

    // Later entries leave the earlier references valid.
    for (int w = 1; w < 40; ++w)
        tinderui::getTexture (tinderui::speckleTexture, w, 31);
    // The loop has added 39 more sizes by now. A container that moves its elements as it grows
    // would leave grain dangling, so both the old reference and a fresh lookup must reach the same
    // entry.
    EXPECT_EQ (grain.getWidth(), 123);
    EXPECT_EQ (&tinderui::getTexture (tinderui::grainTexture, 123, 45), &grain);
}

TEST (Textures, SizesWithoutPixelsGiveANullImage)
{
    struct Size { int width, height; };
    for (const auto size : { Size { 0, 10 }, Size { 10, 0 }, Size { 0, 0 }, Size { -5, 5 }, Size { 5, -1 } })
    {
        EXPECT_TRUE (tinderui::makeGrainTexture (size.width, size.height).isNull());
        EXPECT_TRUE (tinderui::makeSpeckleTexture (size.width, size.height).isNull());
        for (const int kind : { 0, 1 })
            EXPECT_TRUE (tinderui::getTexture (kind, size.width, size.height).isNull())
                << "kind " << kind << " at " << size.width << " x " << size.height;
    }
}

TEST (Fonts, MakeFontSetsHeightStyleAndKerningOnTheDefaultSans)
{
    const auto bold = tinderui::makeFont (10.0f, true, 0.06f);
    const auto boldTight = tinderui::makeFont (10.0f, true, 0.0f);
    const auto regular = tinderui::makeFont (10.0f, false, 0.06f);

    EXPECT_EQ (bold.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FLOAT_EQ (bold.getHeight(), 10.0f);
    EXPECT_EQ (bold.getTypefaceStyle(), "Bold");
    EXPECT_EQ (regular.getTypefaceStyle(), "Regular");
    EXPECT_FLOAT_EQ (bold.getExtraKerningFactor(), 0.06f);
    EXPECT_FLOAT_EQ (boldTight.getExtraKerningFactor(), 0.0f);
    // Equality after resetting the kerning shows that the two fonts differ in nothing else.
    EXPECT_EQ (bold.withExtraKerningFactor (0.0f), boldTight);
    // Kerning is a proportion of the font's height, so 0.06 at height 10 adds 0.6 to each letter,
    // about 3.6 over these six.
    EXPECT_GT (bold.getStringWidthFloat ("CUTOFF"), boldTight.getStringWidthFloat ("CUTOFF"));
}

TEST (Fonts, ThePanelFontsResolveToAnInstalledTypefaceWithGlyphs)
{
    // Without an installed sans-serif every panel would paint without a single letter.
    for (const bool bold : { false, true })
    {
        const auto font = tinderui::makeFont (11.0f, bold, 0.0f);
        auto typeface = font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr);
        // Ties the test to the machine: its default sans-serif has to resolve to this family. The
        // typeface calls its plain style "Book", though the Font asks for "Regular".
        EXPECT_EQ (typeface->getName(), "DejaVu Sans");
        EXPECT_EQ (typeface->getStyle(), bold ? "Bold" : "Book");

        const auto image = kittest::render (80, 20, [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::white);
            g.setFont (font);
            // CharPointer_UTF8 makes JUCE decode the bytes as UTF-8, so the accented letter and
            // the micro sign each arrive as one character and need a glyph beyond ASCII.
            g.drawText (juce::String (juce::CharPointer_UTF8 ("ÉCHO 10 \xc2\xb5s")), 0, 0, 80, 20, juce::Justification::centred, false);
        });
        EXPECT_GT (kittest::countOpaquePixels (image, {}, 128), 30) << (bold ? "bold" : "regular");
    }
}
} // namespace

namespace
{
// A textured, opaque ground for the speckle to lie on: every blend of it shows.
void paintGround (juce::Graphics& g, int width, int height)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd39460), 0.0f, 0.0f, juce::Colour (0xff5a2f16),
                                             static_cast<float> (width), static_cast<float> (height), false));
    // Fills the whole clip with the gradient, including the margin past width and height, where
    // the end colour carries on.
    g.fillAll();
}
} // namespace

TEST (Textures, SpeckleDrawnAroundItsSpecksHasThePixelsOfTheWholeDraw)
{
    constexpr int width = 300, height = 170;
    struct Case
    {
        float scale;
        juce::Point<float> origin;
        float opacity;
    };
    // Powers of two on whole device pixels take the banded path; the rest draw whole and must be
    // unchanged too.
    for (const auto c : { Case { 1.0f, {}, 0.55f }, Case { 2.0f, {}, 0.55f }, Case { 2.0f, { 3.0f, 5.0f }, 1.0f },
                          Case { 0.5f, {}, 0.55f }, Case { 4.0f, {}, 0.3f }, Case { 0.9f, {}, 0.55f },
                          Case { 2.0f, { 0.25f, 0.0f }, 0.55f }, Case { 1.5f, {}, 0.55f } })
    {
        SCOPED_TRACE (juce::String (c.scale) + " at " + c.origin.toString());
        const auto paint = [&] (bool banded)
        {
            // The 8 spare pixels each way leave room for the largest origin, (3, 5), so the
            // shifted texture is not cut off at the edge.
            return kittest::render (width + 8, height + 8, [&] (juce::Graphics& g)
            {
                g.addTransform (juce::AffineTransform::translation (c.origin));
                paintGround (g, width, height);
                // Set after the ground is painted, since the ground's gradient would replace an
                // opacity set earlier. Both ways of drawing then start from the same state.
                g.setOpacity (c.opacity);
                if (banded)
                    tinderui::drawSpeckleTexture (g, width, height);
                else
                    g.drawImageAt (tinderui::getTexture (tinderui::speckleTexture, width, height), 0, 0);
            }, c.scale);
        };
        const auto whole = paint (false);
        const auto banded = paint (true);
        EXPECT_EQ (kittest::countDifferentPixels (banded, whole), 0);
        // Compares with the bare ground as well: if no speck showed at all, the two draws would
        // agree and the check above would prove nothing.
        EXPECT_GT (kittest::countDifferentPixels (whole, kittest::render (width + 8, height + 8, [&] (juce::Graphics& g)
                   {
                       g.addTransform (juce::AffineTransform::translation (c.origin));
                       paintGround (g, width, height);
                   }, c.scale)), 0) << "the specks show";
    }
}

TEST (Textures, SpeckleBandsHoldEverySpeckAndLittleElse)
{
    constexpr int width = 830, height = 500;
    const auto& texture = tinderui::getTexture (tinderui::speckleTexture, width, height);
    const auto& bands = tinderui::getSpeckleBands (width, height);
    ASSERT_FALSE (bands.empty());

    // The list answers whether a pixel is covered, while area adds up each rectangle in full.
    // Overlapping rectangles therefore count twice in area, which makes the limit below stricter,
    // not looser.
    juce::RectangleList<int> covered;
    long long area = 0;
    for (const auto& band : bands)
        for (const auto& r : band)
        {
            covered.add (r);
            area += static_cast<long long> (r.getWidth()) * r.getHeight();
        }

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Any alpha above 0 counts, so even the faintest edge of a speck has to lie inside a
            // band; one left out would vanish from the banded draw.
            if (rawPixel (texture, x, y).getAlpha() != 0)
            {
                ASSERT_TRUE (covered.containsPoint ({ x, y })) << x << ", " << y;
            }
        }

    // The limit is 830 * 500 * 3 / 4 = 311250 pixels, so rectangles that simply spanned the whole
    // texture would fail.
    EXPECT_LT (area, static_cast<long long> (width) * height * 3 / 4) << "the bands skip most of the texture";
    EXPECT_TRUE (tinderui::getSpeckleBands (0, height).empty());
}
