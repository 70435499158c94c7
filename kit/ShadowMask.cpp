#include "kit/ShadowMask.h"

#include <cstdint>
#include <cstring>
#include <deque>

namespace tinderui
{
namespace
{
// Enough for every distinct shadow of a few open editors; shadows of moving shapes would
// otherwise grow the cache without end.
constexpr size_t kMaxMasks = 96;
constexpr size_t kMaxMaskBytes = 16 * 1024 * 1024;

// One pass of a three-tap mean with rounding, treating the pixels beyond both ends as 0: the
// filter juce::DropShadow repeats twice per pixel of radius along every row and then every column.
void blurLine (std::uint8_t* d, int count, int step) noexcept
{
    std::uint32_t previous = d[0];
    d[0] = static_cast<std::uint8_t> ((d[0] + d[step] + 1) / 3);
    d += step;

    for (int i = count - 2; i > 0; --i)
    {
        const std::uint32_t current = d[0];
        d[0] = static_cast<std::uint8_t> ((previous + current + d[step] + 1) / 3);
        d += step;
        previous = current;
    }

    d[0] = static_cast<std::uint8_t> ((previous + d[0] + 1) / 3);
}

void blur (juce::Image& image, int radius)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const int passes = 2 * radius;

    for (int y = 0; y < data.height; ++y)
        for (int i = 0; i < passes; ++i)
            blurLine (data.getLinePointer (y), data.width, data.pixelStride);

    for (int x = 0; x < data.width; ++x)
        for (int i = 0; i < passes; ++i)
            blurLine (data.getPixelPointer (x, 0), data.height, data.lineStride);
}

std::uint64_t hashOf (const juce::Path& path, int radius, int width, int height)
{
    std::uint64_t h = 14695981039346656037ull;
    const auto mix = [&h] (std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
        {
            h ^= (v >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    };
    const auto mixFloat = [&mix] (float f)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &f, sizeof bits);
        mix (bits);
    };

    mix (static_cast<std::uint32_t> (radius));
    mix (static_cast<std::uint32_t> (width));
    mix (static_cast<std::uint32_t> (height));
    mix (path.isUsingNonZeroWinding() ? 1u : 0u);

    for (juce::Path::Iterator it (path); it.next();)
    {
        mix (static_cast<std::uint32_t> (it.elementType));
        for (const float f : { it.x1, it.y1, it.x2, it.y2, it.x3, it.y3 })
            mixFloat (f);
    }
    return h;
}

struct Mask
{
    std::uint64_t hash;
    int radius;
    juce::Path shape; // the path as drawn into the mask, to tell hash collisions apart
    ShadowMask mask;
};
} // namespace

const ShadowMask& shadowMask (const juce::Path& path, int radius, juce::Point<int> shift, int width, int height)
{
    static std::deque<Mask> masks;
    static size_t bytes = 0;
    static std::uint64_t nextId = 1;

    // Moved exactly as the rasteriser would move it, so equal keys mean equal pixels.
    juce::Path shape (path);
    shape.applyTransform (juce::AffineTransform::translation (static_cast<float> (shift.x), static_cast<float> (shift.y)));
    const auto hash = hashOf (shape, radius, width, height);

    for (const auto& mask : masks)
        if (mask.hash == hash && mask.radius == radius && mask.mask.image.getWidth() == width
            && mask.mask.image.getHeight() == height && mask.shape == shape)
            return mask.mask;

    juce::Image image (juce::Image::SingleChannel, width, height, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.fillPath (shape);
    }
    blur (image, radius);

    const auto size = static_cast<size_t> (width) * static_cast<size_t> (height);
    while (! masks.empty() && (masks.size() >= kMaxMasks || bytes + size > kMaxMaskBytes))
    {
        const auto& oldest = masks.front().mask.image;
        bytes -= static_cast<size_t> (oldest.getWidth()) * static_cast<size_t> (oldest.getHeight());
        masks.pop_front();
    }

    bytes += size;
    masks.push_back ({ hash, radius, shape, { nextId++, std::move (image) } });
    return masks.back().mask;
}
} // namespace tinderui
