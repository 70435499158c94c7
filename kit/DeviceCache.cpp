#include "kit/DeviceCache.h"

#include <cmath>
#include <deque>

namespace tinderui
{
namespace
{
// Window-sized panels at a high display scale take some 13 MB each; the rest are shadows.
constexpr size_t kMaxEntries = 256;
constexpr size_t kMaxBytes = 48 * 1024 * 1024;

// The float whose product with the scale is exactly 1, if one lies next to 1 / scale: with it
// the compensated context maps one unit onto one device pixel exactly.
float exactInverse (float scale) noexcept
{
    if (! (scale > 0.0f) || ! std::isfinite (scale))
        return 0.0f;

    const float guess = 1.0f / scale;
    float below = guess, above = guess;
    for (int step = 0; step < 3; ++step)
    {
        if (scale * below == 1.0f)
            return below;
        if (scale * above == 1.0f)
            return above;
        below = std::nextafter (below, 0.0f);
        above = std::nextafter (above, 2.0f * guess);
    }
    return 0.0f;
}

struct Entry
{
    DeviceCacheKey key;
    float scale;
    juce::Rectangle<int> device; // where the bitmap lands, in device pixels relative to the context's origin
    juce::Point<float> phase;    // the drawing's offset within its first device pixel
    juce::Image image;           // RGB when only an opaque part of it can show
};

size_t bytesOf (const juce::Image& image)
{
    return static_cast<size_t> (image.getWidth()) * static_cast<size_t> (image.getHeight())
           * (image.getFormat() == juce::Image::RGB ? 3 : 4);
}

bool isWhole (float value) noexcept
{
    return std::isfinite (value) && value == std::floor (value);
}

struct Cache
{
    std::deque<Entry> entries;
    size_t bytes = 0;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}
} // namespace

juce::Rectangle<int> deviceAreaOf (float scale, juce::Rectangle<float> userArea) noexcept
{
    // Computed as the context computes positions.
    const juce::Rectangle<float> scaled (scale * userArea.getX(), scale * userArea.getY(),
                                         scale * userArea.getWidth(), scale * userArea.getHeight());
    return scaled.getSmallestIntegerContainer();
}

bool needsNoAlpha (float scale, juce::Rectangle<float> opaqueArea, juce::Rectangle<int> clip) noexcept
{
    // The opaque part in device pixels: a bitmap without alpha serves only where it is all that
    // the clip lets through, and its edges cover their pixels whole.
    const float left = scale * opaqueArea.getX(), top = scale * opaqueArea.getY();
    const float right = scale * opaqueArea.getRight(), bottom = scale * opaqueArea.getBottom();
    return ! opaqueArea.isEmpty() && isWhole (left) && isWhole (top) && isWhole (right) && isWhole (bottom)
           && juce::Rectangle<int>::leftTopRightBottom ((int) left, (int) top, (int) right, (int) bottom).contains (clip);
}

bool paintIntoSurround (const ImageCanvas& canvas, juce::Rectangle<float> userArea, juce::Rectangle<float> opaqueArea,
                        const std::function<void (juce::Graphics&, const ImageCanvas&)>& paint)
{
    if (canvas.surround == nullptr || userArea.isEmpty() || canvas.opacity != 1.0f)
        return false;

    const auto& t = canvas.transform;
    const float scale = t.mat00;
    if (! (t.mat11 == scale && t.mat01 == 0.0f && t.mat10 == 0.0f && t.mat02 == 0.0f && t.mat12 == 0.0f)
        || exactInverse (scale) == 0.0f)
        return false;

    auto& surround = canvas.surround->image;
    const auto device = deviceAreaOf (scale, userArea);
    if (device.getPosition() != -canvas.surround->offset || surround.getBounds() != device.withZeroOrigin()
        || surround.getFormat() != juce::Image::RGB || ! needsNoAlpha (scale, opaqueArea, canvas.image.getBounds()))
        return false;

    juce::Graphics painter (surround);
    const auto transform = juce::AffineTransform::scale (scale).translated (static_cast<float> (-device.getX()),
                                                                           static_cast<float> (-device.getY()));
    painter.addTransform (transform);
    paint (painter, ImageCanvas { surround, transform });
    return true;
}

void releaseDeviceCache()
{
    cache().entries.clear();
    cache().bytes = 0;
}

bool drawThroughDeviceCache (juce::Graphics& g, juce::Rectangle<float> userArea, const DeviceCacheKey& key,
                             const std::function<void (juce::Graphics&)>& paint)
{
    return drawThroughDeviceCache (g, userArea, key, [&paint] (juce::Graphics& painter, const ImageCanvas&) { paint (painter); });
}

bool drawThroughDeviceCache (juce::Graphics& g, juce::Rectangle<float> userArea, const DeviceCacheKey& key,
                             const std::function<void (juce::Graphics&, const ImageCanvas&)>& paint, juce::Rectangle<float> opaqueArea)
{
    if (userArea.isEmpty())
        return false;

    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const float inverse = exactInverse (scale);
    if (inverse == 0.0f)
        return false;

    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::scale (inverse));

    // One unit is now one device pixel, up to a translation that must be whole for a copy to land
    // on the grid: a single-pixel clip reads back as itself only then.
    const auto clip = g.getClipBounds();
    if (clip.isEmpty())
        return true; // nothing here is to be painted
    {
        const juce::Graphics::ScopedSaveState probe (g);
        const juce::Rectangle<int> pixel (clip.getX(), clip.getY(), 1, 1);
        g.reduceClipRegion (pixel);
        if (g.getClipBounds() != pixel)
            return false;
    }

    // The area in these pixel units.
    const auto device = deviceAreaOf (scale, userArea);
    const juce::Point<float> phase (scale * userArea.getX() - static_cast<float> (device.getX()),
                                    scale * userArea.getY() - static_cast<float> (device.getY()));
    const auto format = needsNoAlpha (scale, opaqueArea, clip) ? juce::Image::RGB : juce::Image::ARGB;

    auto& entries = cache().entries;
    auto& bytes = cache().bytes;

    const Entry* found = nullptr;
    for (const auto& e : entries)
        if (e.key == key && e.scale == scale && e.phase == phase && e.device.getWidth() == device.getWidth()
            && e.device.getHeight() == device.getHeight() && e.image.getFormat() == format)
        {
            found = &e;
            break;
        }

    if (found == nullptr)
    {
        juce::Image image (format, device.getWidth(), device.getHeight(), true);
        {
            juce::Graphics painter (image);
            const auto transform = juce::AffineTransform::scale (scale).translated (static_cast<float> (-device.getX()),
                                                                                   static_cast<float> (-device.getY()));
            painter.addTransform (transform);
            paint (painter, ImageCanvas { image, transform });
        }

        while (! entries.empty() && (entries.size() >= kMaxEntries || bytes + bytesOf (image) > kMaxBytes))
        {
            bytes -= bytesOf (entries.front().image);
            entries.pop_front();
        }
        bytes += bytesOf (image);
        entries.push_back ({ key, scale, device, phase, std::move (image) });
        found = &entries.back();
    }

    g.setOpacity (1.0f);
    const auto placement = juce::AffineTransform::translation (static_cast<float> (device.getX()), static_cast<float> (device.getY()));
    if (! copyImageTransformed (g, found->image, placement))
        g.drawImageTransformed (found->image, placement);
    return true;
}
} // namespace tinderui
