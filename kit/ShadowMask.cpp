#include "kit/ShadowMask.h"
#include "kit/PathFill.h"

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <deque>
#include <vector>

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
// Each output reads only the pass's input, so the taps are applied to whole rows at once (rows of
// columns for the vertical passes), which the compiler vectorises; the sums fit 16 bits.
inline std::uint8_t mean3 (unsigned a, unsigned b, unsigned c) noexcept
{
    return static_cast<std::uint8_t> (static_cast<std::uint16_t> (a + b + c + 1) / 3);
}

void blurRow (std::uint8_t* row, std::uint8_t* input, int count) noexcept
{
    std::memcpy (input, row, static_cast<size_t> (count));
    row[0] = mean3 (0, input[0], input[1]);
    for (int x = 1; x < count - 1; ++x)
        row[x] = mean3 (input[x - 1], input[x], input[x + 1]);
    row[count - 1] = mean3 (input[count - 2], input[count - 1], 0);
}

void blur (juce::Image& image, int radius)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const int passes = 2 * radius;
    const int width = data.width, height = data.height;
    if (width < 2 || height < 2)
        return;
    jassert (data.pixelStride == 1);

    std::vector<std::uint8_t> input (static_cast<size_t> (width));
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < passes; ++i)
            blurRow (data.getLinePointer (y), input.data(), width);

    // Down the columns: each row from the pass's input rows above, at and below it.
    std::vector<std::uint8_t> above (static_cast<size_t> (width)), current (static_cast<size_t> (width));
    for (int i = 0; i < passes; ++i)
    {
        std::fill (above.begin(), above.end(), std::uint8_t (0));
        for (int y = 0; y < height; ++y)
        {
            auto* row = data.getLinePointer (y);
            std::memcpy (current.data(), row, static_cast<size_t> (width));
            if (y + 1 < height)
            {
                const auto* below = data.getLinePointer (y + 1);
                for (int x = 0; x < width; ++x)
                    row[x] = mean3 (above[static_cast<size_t> (x)], current[static_cast<size_t> (x)], below[x]);
            }
            else
            {
                for (int x = 0; x < width; ++x)
                    row[x] = mean3 (above[static_cast<size_t> (x)], current[static_cast<size_t> (x)], 0);
            }
            std::swap (above, current);
        }
    }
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

struct Masks
{
    std::deque<Mask> masks;
    size_t bytes = 0;
};

Masks& cachedMasks()
{
    static Masks instance;
    return instance;
}

std::uint64_t nextId = 1;
} // namespace

void releaseShadowMasks()
{
    cachedMasks().masks.clear();
    cachedMasks().bytes = 0;
}

const ShadowMask& shadowMask (const juce::Path& path, int radius, juce::Point<int> shift, int width, int height)
{
    auto& masks = cachedMasks().masks;
    auto& bytes = cachedMasks().bytes;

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
        fillPath (g, shape);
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
