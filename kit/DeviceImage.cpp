#include "kit/DeviceImage.h"
#include "kit/CanvasGradient.h"
#include "kit/DeviceCache.h"
#include "kit/Knob.h"
#include "kit/ShadowMask.h"
#include "kit/TextArrangements.h"
#include "kit/Textures.h"
#include "kit/VUMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <typeinfo>
#include <vector>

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
    if (area.isEmpty())
        return;
    const auto part = image.getClippedImage (area);
    const auto transform = deviceImageTransform (scale, offset - area.getPosition().toFloat());
    if (! copyImageTransformed (g, part, transform))
        g.drawImageTransformed (part, transform);
}

// A layer larger than this (in device pixels per side) is not worth keeping.
constexpr int kMaxLayerSide = 8192;

// The device pixels a layer of this many units takes at a scale, the last one whole or not.
int layerPixels (int units, float scale) noexcept
{
    return juce::jmax (1, (int) std::ceil ((float) units * scale - 0.01f));
}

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
                                                const ScaledLayer::CanvasPainter& paint, juce::Rectangle<float> surroundArea)
{
    const auto transform = juce::AffineTransform::scale (scale);
    const juce::Rectangle<int> own (pixelWidth, pixelHeight);
    const auto around = surroundArea.isEmpty() ? juce::Rectangle<int>() : deviceAreaOf (scale, surroundArea);
    if (around.contains (own))
    {
        juce::Image whole (format, around.getWidth(), around.getHeight(), true);
        auto image = std::make_shared<juce::Image> (viewOfPixels (whole, own - around.getPosition()));
        juce::Graphics layerGraphics (*image);
        layerGraphics.addTransform (transform);
        const ImageSurround surround { whole, -around.getPosition() };
        paint (layerGraphics, ImageCanvas { *image, transform, 1.0f, &surround });
        return image;
    }

    auto image = std::make_shared<juce::Image> (format, pixelWidth, pixelHeight, true);
    juce::Graphics layerGraphics (*image);
    layerGraphics.addTransform (transform);
    paint (layerGraphics, ImageCanvas { *image, transform });
    return image;
}

// The shared layer of that identity, size and scale, if the process holds one (moved to the end:
// most recently used last, so the cap drops what has not been shown for longest).
std::shared_ptr<const juce::Image> findSharedLayer (const juce::String& identity, float scale, int width, int height,
                                                    juce::Image::PixelFormat format)
{
    auto& layers = sharedLayers();
    for (auto it = layers.begin(); it != layers.end(); ++it)
        if (it->scale == scale && it->width == width && it->height == height && it->format == format && it->identity == identity)
        {
            auto found = std::move (*it);
            layers.erase (it);
            layers.push_back (std::move (found));
            return layers.back().image;
        }
    return nullptr;
}

std::shared_ptr<const juce::Image> sharedLayerImage (const juce::String& identity, float scale, int width, int height,
                                                     int pixelWidth, int pixelHeight, juce::Image::PixelFormat format,
                                                     const ScaledLayer::CanvasPainter& paint, juce::Rectangle<float> surroundArea)
{
    if (auto found = findSharedLayer (identity, scale, width, height, format))
        return found;

    auto& layers = sharedLayers();

    auto image = renderLayer (scale, pixelWidth, pixelHeight, format, paint, surroundArea);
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
// The image a DeviceImageCache is repainting, while it repaints it: the context painting it, the
// device pixels being repainted, and where the owner lies on the image.
struct RepaintTarget
{
    const juce::LowLevelGraphicsContext* context;
    juce::Image* image;
    const juce::RectangleList<int>* dirty;
    float scale;
    juce::Point<float> offset;
};

const RepaintTarget*& currentRepaintTarget()
{
    static const RepaintTarget* target = nullptr;
    return target;
}

// The runs of pixels that are not transparent, row by row, of the sparse layers' images.
struct Run
{
    int y, left, right;
};

std::vector<Run> occupiedRuns (const juce::Image& image)
{
    // Gaps shorter than this are blended through: a transparent pixel changes nothing.
    constexpr int kMergeGap = 8;
    std::vector<Run> runs;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < data.height; ++y)
    {
        const auto* line = reinterpret_cast<const juce::uint32*> (data.getLinePointer (y));
        int x = 0;
        while (x < data.width)
        {
            if (line[x] == 0)
            {
                ++x;
                continue;
            }
            const int left = x;
            int right = x + 1;
            for (x = right; x < data.width && x < right + kMergeGap; ++x)
                if (line[x] != 0)
                    right = x + 1;
            runs.push_back ({ y, left, right });
            x = right;
        }
    }
    return runs;
}

const std::vector<Run>& runsOf (const std::shared_ptr<const juce::Image>& image)
{
    struct Entry
    {
        std::weak_ptr<const juce::Image> image;
        std::vector<Run> runs;
    };
    static std::vector<Entry> entries;
    for (auto it = entries.begin(); it != entries.end();)
    {
        if (it->image.expired())
            it = entries.erase (it);
        else if (it->image.lock() == image)
            return it->runs;
        else
            ++it;
    }
    entries.push_back ({ image, occupiedRuns (*image) });
    return entries.back().runs;
}

// What drawing the layer's image through the repainting context at that opacity gives, pixel for
// pixel: the rasteriser blends every pixel under the repainted region, the first of each run of a
// row at the colour's alpha plus one and the others at that times 255/256, and only the occupied
// pixels change anything.
template <typename DestPixel>
void blendRuns (const RepaintTarget& target, const juce::Image& layer, const std::vector<Run>& runs, float opacity)
{
    const auto extraAlpha = static_cast<juce::uint32> (juce::Colours::black.withAlpha (opacity).getAlpha()) + 1;
    const auto runAlpha = (255 * extraAlpha) >> 8;
    const juce::Image::BitmapData dest (*target.image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData src (layer, juce::Image::BitmapData::readOnly);
    const auto limits = target.image->getBounds().getIntersection (layer.getBounds());
    const auto bounds = target.dirty->getBounds().getIntersection (limits);

    std::vector<std::pair<int, int>> spans;
    auto run = std::lower_bound (runs.begin(), runs.end(), bounds.getY(), [] (const Run& r, int y) { return r.y < y; });
    for (int y = bounds.getY(); y < bounds.getBottom() && run != runs.end(); ++y)
    {
        while (run != runs.end() && run->y < y)
            ++run;
        if (run == runs.end() || run->y != y)
            continue;

        // The repainted region's runs on this row, touching ones joined as the rasteriser sees them.
        spans.clear();
        for (const auto& area : *target.dirty)
            if (y >= area.getY() && y < area.getBottom())
            {
                const int left = juce::jmax (area.getX(), limits.getX());
                const int right = juce::jmin (area.getRight(), limits.getRight());
                if (left < right)
                    spans.emplace_back (left, right);
            }
        std::sort (spans.begin(), spans.end());
        size_t joined = 0;
        for (size_t i = 1; i < spans.size(); ++i)
        {
            if (spans[i].first <= spans[joined].second)
                spans[joined].second = juce::jmax (spans[joined].second, spans[i].second);
            else
                spans[++joined] = spans[i];
        }
        if (! spans.empty())
            spans.resize (joined + 1);

        for (; run != runs.end() && run->y == y; ++run)
            for (const auto& span : spans)
            {
                const int left = juce::jmax (run->left, span.first);
                const int right = juce::jmin (run->right, span.second);
                auto* d = reinterpret_cast<DestPixel*> (dest.getPixelPointer (juce::jmax (left, 0), y));
                const auto* s = reinterpret_cast<const juce::PixelARGB*> (src.getPixelPointer (juce::jmax (left, 0), y));
                for (int x = left; x < right; ++x)
                {
                    if (x == span.first)
                        d->blend (*s, extraAlpha);
                    else if (runAlpha < 0xfe)
                        d->blend (*s, runAlpha);
                    else
                        d->blend (*s);
                    d = juce::addBytesToPointer (d, dest.pixelStride);
                    ++s;
                }
            }
    }
}
void blendSparse (const RepaintTarget& target, const std::shared_ptr<const juce::Image>& layer, float opacity)
{
    const auto& runs = runsOf (layer);
    if (target.image->getFormat() == juce::Image::RGB)
        blendRuns<juce::PixelRGB> (target, *layer, runs, opacity);
    else
        blendRuns<juce::PixelARGB> (target, *layer, runs, opacity);
}

// Whole images of DeviceImageCaches shared across the process, most recently used last: a few
// window-sized panels (one at twice the design size takes some 10 MB).
constexpr size_t kMaxSharedImageBytes = 32 * 1024 * 1024;

struct SharedImage
{
    juce::String identity;
    juce::String appearance;
    float scale;
    juce::Point<float> offset;
    juce::Image image;
};

std::deque<SharedImage>& sharedImages()
{
    static std::deque<SharedImage> images;
    return images;
}

juce::Image findSharedImage (const juce::String& identity, const juce::String& appearance, float scale,
                             juce::Point<float> offset, int width, int height, juce::Image::PixelFormat format)
{
    auto& images = sharedImages();
    for (auto it = images.begin(); it != images.end(); ++it)
        if (it->scale == scale && it->offset == offset && it->image.getWidth() == width && it->image.getHeight() == height
            && it->image.getFormat() == format && it->identity == identity && it->appearance == appearance)
        {
            auto found = std::move (*it);
            images.erase (it);
            images.push_back (std::move (found));
            return images.back().image;
        }
    return {};
}

void publishSharedImage (const juce::String& identity, const juce::String& appearance, float scale,
                         juce::Point<float> offset, const juce::Image& image)
{
    auto& images = sharedImages();
    for (auto it = images.begin(); it != images.end();)
        if (it->scale == scale && it->offset == offset && it->image.getBounds() == image.getBounds()
            && it->image.getFormat() == image.getFormat() && it->identity == identity)
            it = images.erase (it); // one appearance per size: the latest
        else
            ++it;

    const size_t size = bytesOf (image);
    size_t total = size;
    for (const auto& shared : images)
        total += bytesOf (shared.image);
    while (! images.empty() && total > kMaxSharedImageBytes)
    {
        total -= bytesOf (images.front().image);
        images.pop_front();
    }
    if (size <= kMaxSharedImageBytes)
        images.push_back ({ identity, appearance, scale, offset, image });
}

void describeInto (const juce::Component& component, juce::String& out, bool& readable)
{
    out << typeid (component).name() << (component.isVisible() ? "+" : "-") << component.getBounds().toString() << "a"
        << describeValue (component.getAlpha()) << (component.isEnabled() ? "e" : "d");

    if (auto* slider = dynamic_cast<const juce::Slider*> (&component))
        out << "v" << describeValue (slider->getValue()) << (slider->isMouseOverOrDragging() ? "o" : "");
    else if (auto* button = dynamic_cast<const juce::Button*> (&component))
        out << "t" << (button->getToggleState() ? 1 : 0) << "s" << static_cast<int> (button->getState())
            << button->getButtonText().quoted();
    else if (auto* box = dynamic_cast<const juce::ComboBox*> (&component))
        out << "c" << box->getText().quoted() << (box->isPopupActive() ? "p" : "");
    else if (auto* label = dynamic_cast<const juce::Label*> (&component))
        out << "l" << label->getText().quoted() << (label->isBeingEdited() ? "e" : "");
    else if (auto* meter = dynamic_cast<const VUMeter*> (&component))
        out << "m" << describeValue (meter->needle);
    else if (auto* described = dynamic_cast<const DescribedAppearance*> (&component))
        out << "d" << described->describeOwnAppearance().quoted();
    else if (dynamic_cast<const Knob*> (&component) == nullptr)
        readable = false; // its paint may depend on state the kit cannot see

    out << "[";
    for (auto* child : component.getChildren())
        describeInto (*child, out, readable);
    out << "]";
}
} // namespace

juce::String describeValue (double value)
{
    std::uint64_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return juce::String::toHexString (static_cast<juce::int64> (bits));
}

juce::String describeAppearance (const juce::Component& root)
{
    juce::String out;
    bool readable = true;
    for (auto* child : root.getChildren())
        describeInto (*child, out, readable);
    return readable ? out : juce::String();
}

void releaseSharedLayers()
{
    sharedLayers().clear();
    sharedImages().clear();
}

void releaseScaledImages()
{
    releaseSharedLayers();
    releaseDeviceCache();
}

void releaseProcessImages()
{
    releaseScaledImages();
    releaseShadowMasks();
    releaseTextures();
    releaseTextArrangements();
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
    draw (g, width, height, format, paint, {});
}

void ScaledLayer::draw (juce::Graphics& g, int width, int height, juce::Image::PixelFormat format, const CanvasPainter& paint,
                        juce::Rectangle<float> surroundArea)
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

    const int pixelWidth = layerPixels (width, scale);
    const int pixelHeight = layerPixels (height, scale);
    if (pixelWidth > kMaxLayerSide || pixelHeight > kMaxLayerSide)
    {
        paintDirectly();
        return;
    }

    const auto* target = currentRepaintTarget();
    if (image == nullptr || scale != imageScale || width != imageWidth || height != imageHeight)
    {
        // The old image goes first, so that at most one is held while the new one is rendered.
        image = nullptr;
        image = sharedIdentity.isEmpty()
                    ? renderLayer (scale, pixelWidth, pixelHeight, format, paint, surroundArea)
                    : sharedLayerImage (sharedIdentity, scale, width, height, pixelWidth, pixelHeight, format, paint, surroundArea);
        imageScale = scale;
        imageWidth = width;
        imageHeight = height;
    }

    if (sparse && target != nullptr && target->context == &g.getInternalContext() && target->scale == imageScale
        && target->offset == juce::Point<float>() && image->getFormat() == juce::Image::ARGB)
        blendSparse (*target, image, opacity);
    else
        drawDevicePixelsUnderClip (g, *image, imageScale, {});
}

void ScaledLayer::drawSparse (juce::Graphics& g, int width, int height, float layerOpacity, const CanvasPainter& paint)
{
    g.setOpacity (layerOpacity);
    sparse = true;
    opacity = layerOpacity;
    draw (g, width, height, juce::Image::ARGB, paint);
    sparse = false;
}

void ScaledLayer::drawSparseImage (juce::Graphics& g, int width, int height, float layerOpacity, const juce::Image& source)
{
    // While a cache repaints its image at the layer's scale and place and no layer of this
    // identity holds an image yet, `source` is drawn straight into the repainted pixels at the
    // layer's opacity: an image drawn at an opacity through a clip blends each run's first pixel
    // and the rest exactly as the copy of a layer holding it would, where every pixel of the
    // layer is covered whole and reads the same source positions wherever a run starts. That
    // holds at a whole power of two; below one the renderer's outline of a shrunk image leaves
    // a pixel here and there short of whole, which a layer and its copy round apart.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto* target = currentRepaintTarget();
    const bool stale = image == nullptr || scale != imageScale || width != imageWidth || height != imageHeight;
    if (stale && source.isValid() && target != nullptr && target->context == &g.getInternalContext() && target->scale == scale
        && target->offset == juce::Point<float>() && target->image->getFormat() != juce::Image::SingleChannel
        && target->image->getWidth() == layerPixels (width, scale) && target->image->getHeight() == layerPixels (height, scale))
    {
        const ImageCanvas canvas { *target->image, juce::AffineTransform::scale (scale), layerOpacity };
        if (scale >= 1.0f && isPowerOfTwoScale (scale) && landsOnWholePixels (canvas, juce::Rectangle<int> (width, height).toFloat()))
        {
            auto shared = sharedIdentity.isEmpty() ? nullptr : findSharedLayer (sharedIdentity, scale, width, height, juce::Image::ARGB);
            if (shared == nullptr)
            {
                drawImageAt (canvas, source, 0, 0, layerOpacity, *target->dirty);
                return;
            }
            image = std::move (shared);
            imageScale = scale;
            imageWidth = width;
            imageHeight = height;
        }
    }

    drawSparse (g, width, height, layerOpacity, [&source] (juce::Graphics& painter, const ImageCanvas& canvas)
                {
                    if (canvas.image.isValid())
                        drawImageAt (canvas, source, 0, 0);
                    else
                        painter.drawImageAt (source, 0, 0);
                });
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
        const auto format = owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB;
        image = {};
        if (sharedIdentity.isNotEmpty())
            if (const auto look = appearance(); look.isNotEmpty())
                image = findSharedImage (sharedIdentity, look, scale, offset, width, height, format);
        imageScale = scale;
        imageOffset = offset;
        if (image.isValid())
        {
            dirty.clear(); // painted already, by another cache showing the same
        }
        else
        {
            image = juce::Image (format, width, height, true);
            dirty = image.getBounds();
        }
    }

    if (! dirty.isEmpty())
    {
        // A shared image is copied before it is painted into: the others show it as it is.
        image.duplicateIfShared();
        const bool whole = ! holding && dirty.containsRectangle (image.getBounds());
        const auto look = whole && sharedIdentity.isNotEmpty() ? appearance() : juce::String();

        if (! owner.isOpaque())
            for (const auto& area : dirty)
                image.clear (area);

        juce::Graphics imageGraphics (image);
        imageGraphics.reduceClipRegion (dirty); // in device pixels: before the transform
        imageGraphics.addTransform (juce::AffineTransform::scale (imageScale).translated (imageOffset));
        {
            // Sparse layers of the owner blend straight into the image while it is repainted.
            const RepaintTarget target { &imageGraphics.getInternalContext(), &image, &dirty, imageScale, imageOffset };
            const juce::ScopedValueSetter<const RepaintTarget*> repainting (currentRepaintTarget(), &target);
            owner.paintEntireComponent (imageGraphics, true);
        }
        dirty.clear();

        if (look.isNotEmpty())
            publishSharedImage (sharedIdentity, look, imageScale, imageOffset, image);
    }

    const juce::Graphics::ScopedSaveState saved (g);
    // An image is drawn at the opacity of the current colour, whatever the caller left there.
    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    if (current)
        drawDevicePixelsUnderClip (g, image, imageScale, imageOffset);
    else if (const auto transform = juce::AffineTransform::translation (-imageOffset.x, -imageOffset.y).scaled (1.0f / imageScale);
             ! copyImageTransformed (g, image, transform))
        g.drawImageTransformed (image, transform);
}

void DeviceImageCache::shareAs (const juce::String& identity, std::function<juce::String()> ownAppearance)
{
    sharedIdentity = identity;
    ownerAppearance = std::move (ownAppearance);
}

juce::String DeviceImageCache::appearance() const
{
    const auto children = describeAppearance (owner);
    if (children.isEmpty() && owner.getNumChildComponents() > 0)
        return {};
    return (ownerAppearance ? ownerAppearance() : juce::String()) + "|" + children;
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
