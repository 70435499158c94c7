#include "kit/CanvasGradient.h"
#if TINDER_AVX2_KIT
 #include "kit/ResamplingAvx2.h"
#endif

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace tinderui
{
namespace
{
// The transform the renderer holds for a fresh context given `transform` once: an integer
// offset when it is a translation it can round exactly, else the transform itself.
struct ContextTransform
{
    explicit ContextTransform (const juce::AffineTransform& transform)
    {
        if (transform.isOnlyTranslation())
        {
            const auto tx = static_cast<int> (transform.getTranslationX() * 256.0f);
            const auto ty = static_cast<int> (transform.getTranslationY() * 256.0f);
            if (((tx | ty) & 0xf8) == 0)
            {
                offset = { tx >> 8, ty >> 8 };
                return;
            }
        }
        complex = transform.translated (0.0f, 0.0f);
        onlyTranslated = false;
        rotated = complex.mat01 != 0.0f || complex.mat10 != 0.0f || complex.mat00 < 0.0f || complex.mat11 < 0.0f;
    }

    juce::AffineTransform complex;
    juce::Point<int> offset;
    bool onlyTranslated = true, rotated = false;
};

// The renderer's linear gradient iterator: a lookup index per pixel in fixed point, 12 bits below
// the entry, from the gradient's ends in device space.
struct LinearIndex
{
    static constexpr int kScaleBits = 12;

    LinearIndex (const juce::ColourGradient& gradient, const juce::AffineTransform& transform, int lastEntry)
        : numEntries (lastEntry)
    {
        auto p1 = gradient.point1;
        auto p2 = gradient.point2;

        if (! transform.isIdentity())
        {
            auto p3 = juce::Line<float> (p2, p1).getPointAlongLine (0.0f, 100.0f);
            p1.applyTransform (transform);
            p2.applyTransform (transform);
            p3.applyTransform (transform);
            p2 = juce::Line<float> (p2, p3).findNearestPointTo (p1);
        }

        vertical = std::abs (p1.x - p2.x) < 0.001f;
        horizontal = std::abs (p1.y - p2.y) < 0.001f;

        if (vertical)
        {
            scale = juce::roundToInt ((double) ((int64_t) numEntries << kScaleBits) / (double) (p2.y - p1.y));
            start = juce::roundToInt (p1.y * (float) scale);
        }
        else if (horizontal)
        {
            scale = juce::roundToInt ((double) ((int64_t) numEntries << kScaleBits) / (double) (p2.x - p1.x));
            start = juce::roundToInt (p1.x * (float) scale);
        }
        else
        {
            grad = (p2.getY() - p1.y) / (double) (p1.x - p2.x);
            yTerm = p1.getY() - p1.x / grad;
            scale = juce::roundToInt ((double) ((int64_t) numEntries << kScaleBits) / (yTerm * grad - (p2.y * grad - p2.x)));
            grad *= scale;
        }
    }

    // The row's start, as the iterator sets it for row y; then index (x) for each pixel.
    void setY (int y) noexcept
    {
        if (vertical)
            rowIndex = juce::jlimit (0, numEntries, (y * scale - start) >> kScaleBits);
        else if (! horizontal)
            start = juce::roundToInt ((y - yTerm) * grad);
    }

    int index (int x) const noexcept
    {
        return vertical ? rowIndex : juce::jlimit (0, numEntries, (x * scale - start) >> kScaleBits);
    }

    const int numEntries;
    int rowIndex = 0;
    int start = 0, scale = 0;
    double grad = 0.0, yTerm = 0.0;
    bool vertical = false, horizontal = false;
};

template <typename DestPixel>
void fillRows (const juce::Image::BitmapData& data, juce::Rectangle<int> area, LinearIndex& index,
               const juce::PixelARGB* table)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        index.setY (y);
        auto* pixel = reinterpret_cast<DestPixel*> (data.getPixelPointer (area.getX(), y));
        int x = area.getX();
#if TINDER_AVX2_KIT
        if (kitRunsAvx2() && data.pixelStride == static_cast<int> (sizeof (DestPixel)))
        {
            // The entries as index (x) picks them: the row's one of a vertical gradient, else
            // x * scale - start stepped by the scale, the same 32-bit sums the iterator forms.
            const auto position = index.vertical ? static_cast<std::uint32_t> (index.rowIndex) << LinearIndex::kScaleBits
                                                 : static_cast<std::uint32_t> (x) * static_cast<std::uint32_t> (index.scale)
                                                       - static_cast<std::uint32_t> (index.start);
            const auto step = index.vertical ? 0u : static_cast<std::uint32_t> (index.scale);
            static_assert (sizeof (juce::PixelARGB) == sizeof (std::uint32_t));
            const int done = kit_avx2::blendGradientRow (reinterpret_cast<juce::uint8*> (pixel), data.pixelStride, table, position, step,
                                                         area.getRight() - x, index.numEntries, LinearIndex::kScaleBits);
            x += done;
            pixel += done;
        }
#endif
        for (; x < area.getRight(); ++x, pixel = juce::addBytesToPointer (pixel, data.pixelStride))
            pixel->blend (table[index.index (x)]);
    }
}

// An opaque colour blends to itself exactly (the target's share, times one and shifted down by
// eight bits, is nothing), so an opaque gradient is a plain store of each entry's bytes: a whole
// word per pixel, laid over the next pixel's first byte for a three-byte one and that byte
// written again with the next, the row's last pixel stored in its own bytes.
void storeRows (const juce::Image::BitmapData& data, juce::Rectangle<int> area, LinearIndex& index,
                const juce::PixelARGB* table, int entries)
{
    const auto bytes = static_cast<size_t> (data.pixelStride);
    std::vector<juce::uint32> words (static_cast<size_t> (entries));
    for (int i = 0; i < entries; ++i)
    {
        if (bytes == 4)
        {
            std::memcpy (&words[static_cast<size_t> (i)], &table[i], 4);
        }
        else
        {
            juce::PixelRGB rgb;
            rgb.set (table[i]);
            std::memcpy (&words[static_cast<size_t> (i)], &rgb, 3);
        }
    }

    // Held in locals: the stores go through byte pointers, which could alias the index's fields
    // and would have them read again for every pixel.
    const int last = area.getRight() - 1;
    const int lastEntry = index.numEntries;
    const juce::uint32* const colours = words.data();
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        index.setY (y);
        auto* pixel = data.getPixelPointer (area.getX(), y);
        if (index.vertical)
        {
            // One colour along the row.
            const auto word = colours[index.index (0)];
            for (int x = area.getX(); x < last; ++x, pixel += bytes)
                std::memcpy (pixel, &word, 4);
        }
        else
        {
            // x * scale - start, stepped by the scale: the same 32-bit sums the iterator forms.
            auto position = static_cast<std::uint32_t> (area.getX()) * static_cast<std::uint32_t> (index.scale)
                            - static_cast<std::uint32_t> (index.start);
            const auto step = static_cast<std::uint32_t> (index.scale);
            int x = area.getX();
#if TINDER_AVX2_KIT
            if (kitRunsAvx2())
            {
                const int done = kit_avx2::storeGradientRow (pixel, static_cast<int> (bytes), colours, position, step, last - x,
                                                             lastEntry, LinearIndex::kScaleBits);
                x += done;
                pixel += static_cast<size_t> (done) * bytes;
                position += static_cast<std::uint32_t> (done) * step;
            }
#endif
#if defined(__SSE2__)
            // Four entries at a time, clamped to the table as jlimit clamps them, then stored in
            // order (a three-byte pixel's fourth byte is the next one's first, written again).
            const auto offsets = _mm_setr_epi32 (0, static_cast<int> (step), static_cast<int> (2 * step), static_cast<int> (3 * step));
            const auto highest = _mm_set1_epi32 (lastEntry);
            for (; x + 4 <= last; x += 4, position += 4 * step)
            {
                auto picked = _mm_srai_epi32 (_mm_add_epi32 (_mm_set1_epi32 (static_cast<int> (position)), offsets), LinearIndex::kScaleBits);
                picked = _mm_andnot_si128 (_mm_srai_epi32 (picked, 31), picked);
                const auto above = _mm_cmpgt_epi32 (picked, highest);
                picked = _mm_or_si128 (_mm_and_si128 (above, highest), _mm_andnot_si128 (above, picked));
                alignas (16) int found[4];
                _mm_store_si128 (reinterpret_cast<__m128i*> (found), picked);
                for (const int entry : found)
                {
                    std::memcpy (pixel, &colours[entry], 4);
                    pixel += bytes;
                }
            }
#endif
            for (; x < last; ++x, pixel += bytes, position += step)
            {
                const int entry = juce::jlimit (0, lastEntry, static_cast<int> (position) >> LinearIndex::kScaleBits);
                std::memcpy (pixel, &colours[entry], 4);
            }
        }
        std::memcpy (pixel, &colours[index.index (last)], bytes);
    }
}

bool isWhole (float v) noexcept
{
    return std::isfinite (v) && v == std::floor (v) && std::abs (v) < 1.0e7f;
}
} // namespace

bool landsOnWholePixels (const ImageCanvas& canvas, juce::Rectangle<float> area)
{
    const ContextTransform context (canvas.transform);
    if (context.rotated)
        return false;
    const auto device = context.onlyTranslated ? area + context.offset.toFloat() : area.transformedBy (context.complex);
    return isWhole (device.getX()) && isWhole (device.getY()) && isWhole (device.getRight()) && isWhole (device.getBottom());
}

bool fillRectWithGradient (const ImageCanvas& canvas, juce::Rectangle<float> area, const juce::ColourGradient& gradient,
                           float opacity)
{
    auto& image = canvas.image;
    if (! image.isValid() || gradient.isRadial || gradient.getNumColours() < 2 || gradient.getColourPosition (0) != 0.0
        || gradient.point1 == gradient.point2 || ! std::isfinite (opacity)
        || (image.getFormat() != juce::Image::ARGB && image.getFormat() != juce::Image::RGB))
        return false;

    const ContextTransform context (canvas.transform);
    if (context.rotated)
        return false;

    // The rectangle in device pixels, as the renderer places it, cut to the image.
    const auto device = context.onlyTranslated ? area + context.offset.toFloat() : area.transformedBy (context.complex);
    if (! std::isfinite (device.getX()) || ! std::isfinite (device.getY()) || ! std::isfinite (device.getRight())
        || ! std::isfinite (device.getBottom()) || std::abs (device.getX()) > 1.0e7f || std::abs (device.getY()) > 1.0e7f
        || std::abs (device.getRight()) > 1.0e7f || std::abs (device.getBottom()) > 1.0e7f)
        return false;
    const auto clipped = device.getIntersection (image.getBounds().toFloat());
    if (clipped.isEmpty())
        return true;

    // The gradient as the renderer fills with it: its opacity multiplied in, its transform moved
    // by half a pixel so that pixel centres are sampled, and folded into its ends when only a
    // translation remains.
    // The opacity passes through the fill's colour first, as a byte.
    auto fill = gradient;
    fill.multiplyOpacity (juce::Colours::black.withAlpha (opacity).getFloatAlpha());
    auto t = (context.onlyTranslated ? juce::AffineTransform().translated (context.offset)
                                     : juce::AffineTransform().followedBy (context.complex))
                 .translated (-0.5f, -0.5f);
    if (t.isOnlyTranslation())
    {
        fill.point1.applyTransform (t);
        fill.point2.applyTransform (t);
        t = {};
    }

    juce::HeapBlock<juce::PixelARGB> table;
    const int entries = fill.createLookupTable (t, table);
    bool opaque = true;
    for (int i = 0; i < entries; ++i)
        opaque = opaque && table[i].getAlpha() == 255;

    LinearIndex index (fill, t, entries - 1);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    // The rectangle's edge table, in 1/256 of a pixel as the renderer rounds it: a level for each
    // row (the first and last partly covered), each row's first and last pixel partly covered.
    const int x1 = juce::roundToInt (256.0f * clipped.getX()), x2 = juce::roundToInt (256.0f * clipped.getRight());
    const int top = juce::roundToInt (256.0f * clipped.getY());
    const int firstRow = top / 256;
    const int y1 = top - firstRow * 256, y2 = juce::roundToInt (256.0f * clipped.getBottom()) - firstRow * 256;
    if (x2 <= x1 || y2 <= y1)
        return true;
    const auto levelOfRow = [&] (int row)
    {
        const int r = row - firstRow;
        if (y1 / 256 == y2 / 256)
            return y2 - y1;
        return r == 0 ? 255 - (y1 & 255) : (r < y2 / 256 ? 255 : y2 & 255);
    };
    const int lastRow = firstRow + (y1 / 256 == y2 / 256 ? 0 : y2 / 256);

    // Pixels of full coverage, a run of rows of level 255 between the first and last columns'
    // partial pixels, go through the row fills; the rest one by one as the edge table hands them
    // over: a pixel below full coverage blended at its level.
    const auto blendOne = [&] (int x, int y, int level)
    {
        if (level <= 0)
            return;
        const auto colour = table[index.index (x)];
        auto* pixel = data.getPixelPointer (x, y);
        if (data.pixelStride == 4)
            level >= 255 ? reinterpret_cast<juce::PixelARGB*> (pixel)->blend (colour)
                         : reinterpret_cast<juce::PixelARGB*> (pixel)->blend (colour, static_cast<juce::uint32> (level));
        else
            level >= 255 ? reinterpret_cast<juce::PixelRGB*> (pixel)->blend (colour)
                         : reinterpret_cast<juce::PixelRGB*> (pixel)->blend (colour, static_cast<juce::uint32> (level));
    };
    const int firstColumn = x1 / 256, lastColumn = x2 / 256;
    const int fullLeft = (x1 & 255) == 0 ? firstColumn : firstColumn + 1;
    int fullTop = -1, fullBottom = -1;
    for (int row = firstRow; row <= lastRow; ++row)
    {
        const int level = levelOfRow (row);
        if (level == 255 && lastColumn > fullLeft)
        {
            if (fullTop < 0)
                fullTop = row;
            fullBottom = row + 1;
            continue;
        }
        index.setY (row);
        if (firstColumn == lastColumn)
        {
            blendOne (firstColumn, row, ((x2 - x1) * level) >> 8);
            continue;
        }
        blendOne (firstColumn, row, ((256 - (x1 & 255)) * level) >> 8);
        for (int x = firstColumn + 1; x < lastColumn; ++x)
            blendOne (x, row, level);
        blendOne (lastColumn, row, ((x2 & 255) * level) >> 8);
    }
    if (fullTop >= 0)
    {
        const juce::Rectangle<int> full (fullLeft, fullTop, lastColumn - fullLeft, fullBottom - fullTop);
        if (opaque && (data.pixelStride == 3 || data.pixelStride == 4))
            storeRows (data, full, index, table, entries);
        else if (image.getFormat() == juce::Image::ARGB)
            fillRows<juce::PixelARGB> (data, full, index, table);
        else
            fillRows<juce::PixelRGB> (data, full, index, table);

        // The partly covered first pixel (when the left edge falls inside one) and last pixel of
        // those rows.
        for (int row = fullTop; row < fullBottom; ++row)
        {
            index.setY (row);
            if (fullLeft != firstColumn)
                blendOne (firstColumn, row, ((256 - (x1 & 255)) * 255) >> 8);
            blendOne (lastColumn, row, ((x2 & 255) * 255) >> 8);
        }
    }
    return true;
}
} // namespace tinderui
