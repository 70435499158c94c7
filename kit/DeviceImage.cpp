#include "kit/DeviceImage.h"
#include "kit/DeviceCache.h"
#include "kit/ShadowMask.h"
#include "kit/Textures.h"

#include <cmath>
#include <deque>

namespace tinderui
{
juce::AffineTransform deviceImageTransform (float scale, juce::Point<float> offset) noexcept
{
    // JUCE copies an image pixel for pixel only when the whole transform is a translation whose
    // fraction, truncated to 1/256 of a pixel, is under 1/8 of a pixel; a translation that
    // rounding leaves a hair below a whole pixel would be resampled and blur. Half a step more
    // keeps it on the copying path, which rounds to the whole pixel meant.
    constexpr float kBiasPixels = 1.0f / 512.0f;
    return juce::AffineTransform::translation (kBiasPixels - offset.x, kBiasPixels - offset.y).scaled (1.0f / scale);
}

namespace
{
// Draws the device pixels of an image under the clip, the image lying offset device pixels before
// the origin. Only those pixels: the rasteriser clips a blit by building an edge table as large as
// the image it is given, so copying a small repaint out of a window-sized image would cost nearly
// as much as copying all of it.
void drawDevicePixelsUnderClip (juce::Graphics& g, const juce::Image& image, float scale, juce::Point<float> offset)
{
    const auto wanted = (g.getClipBounds().toFloat() * scale + offset).getSmallestIntegerContainer().expanded (1);
    const auto area = wanted.getIntersection (image.getBounds());
    if (! area.isEmpty())
        g.drawImageTransformed (image.getClippedImage (area), deviceImageTransform (scale, offset - area.getPosition().toFloat()));
}

// A layer larger than this (in device pixels per side) is not worth keeping.
constexpr int kMaxLayerSide = 8192;

// The shared layers of the process: a few window-sized faces at the scales shown. Layers hold
// their image themselves, so an entry dropped here stays alive while an editor shows it; the cap
// bounds what the process keeps for editors opened later.
constexpr size_t kMaxSharedLayerBytes = 64 * 1024 * 1024;

struct SharedLayer
{
    juce::String identity;
    float scale;
    int width, height;
    juce::Image::PixelFormat format;
    std::shared_ptr<const juce::Image> image;
};

std::deque<SharedLayer>& sharedLayers()
{
    static std::deque<SharedLayer> layers;
    return layers;
}

size_t bytesOf (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    return static_cast<size_t> (data.lineStride) * static_cast<size_t> (data.height);
}

std::shared_ptr<const juce::Image> renderLayer (float scale, int pixelWidth, int pixelHeight, juce::Image::PixelFormat format,
                                                const ScaledLayer::CanvasPainter& paint)
{
    auto image = std::make_shared<juce::Image> (format, pixelWidth, pixelHeight, true);
    juce::Graphics layerGraphics (*image);
    const auto transform = juce::AffineTransform::scale (scale);
    layerGraphics.addTransform (transform);
    paint (layerGraphics, ImageCanvas { *image, transform });
    return image;
}

std::shared_ptr<const juce::Image> sharedLayerImage (const juce::String& identity, float scale, int width, int height,
                                                     int pixelWidth, int pixelHeight, juce::Image::PixelFormat format,
                                                     const ScaledLayer::CanvasPainter& paint)
{
    auto& layers = sharedLayers();
    for (auto it = layers.begin(); it != layers.end(); ++it)
        if (it->scale == scale && it->width == width && it->height == height && it->format == format && it->identity == identity)
        {
            // Most recently used last, so the cap drops what has not been shown for longest.
            auto found = std::move (*it);
            layers.erase (it);
            layers.push_back (std::move (found));
            return layers.back().image;
        }

    auto image = renderLayer (scale, pixelWidth, pixelHeight, format, paint);
    const size_t size = bytesOf (*image);
    size_t total = size;
    for (const auto& layer : layers)
        total += bytesOf (*layer.image);
    while (! layers.empty() && total > kMaxSharedLayerBytes)
    {
        total -= bytesOf (*layers.front().image);
        layers.pop_front();
    }
    if (size <= kMaxSharedLayerBytes)
        layers.push_back ({ identity, scale, width, height, format, image });
    return image;
}
} // namespace

void releaseSharedLayers()
{
    sharedLayers().clear();
}

void releaseProcessImages()
{
    releaseSharedLayers();
    releaseDeviceCache();
    releaseShadowMasks();
    releaseTextures();
}

void ScaledLayer::shareAs (const juce::String& identity)
{
    if (identity == sharedIdentity)
        return;
    sharedIdentity = identity;
    image = nullptr;
}

void ScaledLayer::draw (juce::Graphics& g, int width, int height, juce::Image::PixelFormat format, const Painter& paint)
{
    draw (g, width, height, format, [&paint] (juce::Graphics& painter, const ImageCanvas&) { paint (painter); });
}

void ScaledLayer::draw (juce::Graphics& g, int width, int height, juce::Image::PixelFormat format, const CanvasPainter& paint)
{
    if (width <= 0 || height <= 0)
        return;

    // Painted straight into the caller's context, a painter has no canvas of its own: it gets
    // none through this, only what juce::Graphics draws.
    const auto paintDirectly = [&]
    {
        juce::Image none;
        paint (g, ImageCanvas { none, {} });
    };

    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! (scale > 0.0f && std::isfinite (scale)))
    {
        paintDirectly();
        return;
    }

    const int pixelWidth = juce::jmax (1, (int) std::ceil ((float) width * scale - 0.01f));
    const int pixelHeight = juce::jmax (1, (int) std::ceil ((float) height * scale - 0.01f));
    if (pixelWidth > kMaxLayerSide || pixelHeight > kMaxLayerSide)
    {
        paintDirectly();
        return;
    }

    if (image == nullptr || scale != imageScale || width != imageWidth || height != imageHeight)
    {
        // The old image goes first, so that at most one is held while the new one is rendered.
        image = nullptr;
        image = sharedIdentity.isEmpty()
                    ? renderLayer (scale, pixelWidth, pixelHeight, format, paint)
                    : sharedLayerImage (sharedIdentity, scale, width, height, pixelWidth, pixelHeight, format, paint);
        imageScale = scale;
        imageWidth = width;
        imageHeight = height;
    }

    drawDevicePixelsUnderClip (g, *image, imageScale, {});
}

DeviceImageCache::DeviceImageCache (juce::Component& component, const juce::Component& panelComponent)
    : owner (component), panel (panelComponent)
{
}

void DeviceImageCache::paint (juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! (scale > 0.0f && std::isfinite (scale)))
    {
        owner.paintEntireComponent (g, false);
        return;
    }

    const auto origin = &owner == &panel ? juce::Point<float>() : owner.getPosition().toFloat() * scale;
    const juce::Point<float> offset (origin.x - std::floor (origin.x), origin.y - std::floor (origin.y));
    const int width = juce::jmax (1, (int) std::ceil (offset.x + (float) owner.getWidth() * scale - 0.01f));
    const int height = juce::jmax (1, (int) std::ceil (offset.y + (float) owner.getHeight() * scale - 0.01f));
    const bool current = image.isValid() && image.getWidth() == width && image.getHeight() == height
                         && scale == imageScale && offset == imageOffset;

    if (! current && ! (holding && image.isValid()))
    {
        image = juce::Image (owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, width, height, true);
        imageScale = scale;
        imageOffset = offset;
        dirty = image.getBounds();
    }

    if (! dirty.isEmpty())
    {
        if (! owner.isOpaque())
            for (const auto& area : dirty)
                image.clear (area);

        juce::Graphics imageGraphics (image);
        imageGraphics.reduceClipRegion (dirty); // in device pixels: before the transform
        imageGraphics.addTransform (juce::AffineTransform::scale (imageScale).translated (imageOffset));
        owner.paintEntireComponent (imageGraphics, true);
        dirty.clear();
    }

    const juce::Graphics::ScopedSaveState saved (g);
    // An image is drawn at the opacity of the current colour, whatever the caller left there.
    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    if (current)
        drawDevicePixelsUnderClip (g, image, imageScale, imageOffset);
    else
        g.drawImageTransformed (image, juce::AffineTransform::translation (-imageOffset.x, -imageOffset.y)
                                           .scaled (1.0f / imageScale));
}

bool DeviceImageCache::invalidateAll()
{
    // While the scale is held, the full repaints come from the changing transform; the hold's end
    // repaints everything once.
    if (! holding)
        dirty = image.getBounds();
    return true;
}

bool DeviceImageCache::invalidate (const juce::Rectangle<int>& area)
{
    const auto device = (area.toFloat() * imageScale + imageOffset).getSmallestIntegerContainer();
    dirty.add (device.getIntersection (image.getBounds()));
    return true;
}

void DeviceImageCache::releaseResources()
{
    image = {};
    dirty.clear();
    holding = false;
}

void DeviceImageCache::holdScale()
{
    // Without an image there is nothing to stand in: the first paint is exact.
    if (image.isNull())
        return;

    if (! holding)
        dirty.clear(); // the new transform's full repaint, asked for just before this call
    holding = true;
    quietTicks = 0;
}

void DeviceImageCache::settle()
{
    if (! holding || ++quietTicks < kSettleTicks)
        return;

    holding = false;
    quietTicks = 0;
    owner.repaint();
}

void fitPanelToWindow (juce::Component& window, juce::Component& panel, int designWidth, int designHeight)
{
    panel.setBounds (0, 0, designWidth, designHeight);

    const float scale = juce::jmin ((float) window.getWidth() / (float) designWidth,
                                    (float) window.getHeight() / (float) designHeight);

    // A window with no area (some hosts size the editor to zero while they build it) has no
    // face to show; a zero scale would make the panel's transform singular, which breaks every
    // coordinate conversion through it, so the last usable scale stays until the window has room.
    if (! (scale > 0.0f && std::isfinite (scale)))
        return;

    const auto transform = juce::AffineTransform::scale (scale);
    if (panel.getTransform() == transform)
        return; // nothing to redraw, and nothing pending may be dropped by a hold
    panel.setTransform (transform);

    // A window off screen is not being dragged, and its first paint once shown must be exact.
    if (window.isShowing())
        if (auto* cache = dynamic_cast<DeviceImageCache*> (panel.getCachedComponentImage()))
            cache->holdScale();
}

void settlePanelImage (juce::Component& panel)
{
    if (auto* cache = dynamic_cast<DeviceImageCache*> (panel.getCachedComponentImage()))
        cache->settle();
}
} // namespace tinderui
