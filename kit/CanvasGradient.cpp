#include "kit/CanvasGradient.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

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
        for (int x = area.getX(); x < area.getRight(); ++x, pixel = juce::addBytesToPointer (pixel, data.pixelStride))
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

    const int last = area.getRight() - 1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        index.setY (y);
        auto* pixel = data.getPixelPointer (area.getX(), y);
        if (index.vertical)
        {
            // One colour along the row.
            const auto word = words[static_cast<size_t> (index.index (0))];
            for (int x = area.getX(); x < last; ++x, pixel += bytes)
                std::memcpy (pixel, &word, 4);
        }
        else
        {
            // x * scale - start, stepped by the scale: the same 32-bit sums the iterator forms.
            auto position = static_cast<std::uint32_t> (area.getX()) * static_cast<std::uint32_t> (index.scale)
                            - static_cast<std::uint32_t> (index.start);
            const auto step = static_cast<std::uint32_t> (index.scale);
            for (int x = area.getX(); x < last; ++x, pixel += bytes, position += step)
            {
                const int entry = juce::jlimit (0, index.numEntries, static_cast<int> (position) >> LinearIndex::kScaleBits);
                std::memcpy (pixel, &words[static_cast<size_t> (entry)], 4);
            }
        }
        std::memcpy (pixel, &words[static_cast<size_t> (index.index (last))], bytes);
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

    // The rectangle in device pixels, as the renderer places it; only one of whole pixels is
    // filled with full coverage on every pixel, which is all this fill draws.
    const auto device = context.onlyTranslated ? area + context.offset.toFloat() : area.transformedBy (context.complex);
    if (! isWhole (device.getX()) || ! isWhole (device.getY()) || ! isWhole (device.getRight()) || ! isWhole (device.getBottom()))
        return false;

    const auto pixels = device.getIntersection (image.getBounds().toFloat()).toNearestInt();
    if (pixels.isEmpty())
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
    if (opaque && (data.pixelStride == 3 || data.pixelStride == 4))
        storeRows (data, pixels, index, table, entries);
    else if (image.getFormat() == juce::Image::ARGB)
        fillRows<juce::PixelARGB> (data, pixels, index, table);
    else
        fillRows<juce::PixelRGB> (data, pixels, index, table);
    return true;
}
} // namespace tinderui
