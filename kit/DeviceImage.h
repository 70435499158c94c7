#pragma once
// Components of a scaled face kept as images at device resolution, so a repaint of the window is a
// copy rather than a redraw of textures, shadows and knurls. Message thread only.

#include "kit/ImageResampling.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tinderui
{
// Lays an image rendered at a device scale, with the component's origin `offset` into its first
// pixel, back onto the component as a copy of whole device pixels.
juce::AffineTransform deviceImageTransform (float scale, juce::Point<float> offset) noexcept;

// One layer of a face (everything that only the scale can make stale: textures, wood grain,
// brushing) rendered once per device scale into an image and then only copied back, so that
// repainting a small region over it (a lamp, an LED) costs a copy of that region.
class ScaledLayer
{
public:
    using Painter = std::function<void (juce::Graphics&)>;
    // A painter that may also draw into the layer's image directly, through the canvas of the
    // Graphics it is given (see ImageResampling.h); a canvas whose image is null means the
    // Graphics paints somewhere else, to be drawn through it alone.
    using CanvasPainter = std::function<void (juce::Graphics&, const ImageCanvas&)>;

    // Draws what `paint` paints into (0, 0, width, height) from the layer's image, rendering it
    // first when the size or the context's device scale has changed. The copy takes the context's
    // opacity. A context with no usable scale, or one that would need an image too large to keep,
    // is painted directly.
    void draw (juce::Graphics& g, int width, int height, juce::Image::PixelFormat format, const Painter& paint);
    void draw (juce::Graphics& g, int width, int height, juce::Image::PixelFormat format, const CanvasPainter& paint);

    // The same for a painter that may draw into a larger image around the layer's through its
    // canvas's surround: the layer's image is then a view of the device pixels of `surround`
    // (user units, holding the layer), kept with it.
    void draw (juce::Graphics& g, int width, int height, juce::Image::PixelFormat format, const CanvasPainter& paint,
               juce::Rectangle<float> surround);

    // Draws the layer as draw does after g.setOpacity (opacity), for a layer transparent but for
    // small parts (specks over a face): while a DeviceImageCache repaints its owner's image, the
    // layer's pixels go straight into that image, and only those under its occupied parts are
    // blended, with the pixels the copy would give (a transparent pixel changes nothing).
    // The caller must not have narrowed the context's clip since the cache began the repaint.
    void drawSparse (juce::Graphics& g, int width, int height, float opacity, const CanvasPainter& paint);

    // drawSparse for a layer that is `source` (design size) drawn at the origin: while a
    // DeviceImageCache repaints its owner at a whole power of two, the image is drawn straight into
    // the repainted pixels, which gives the layer's very pixels there, and the layer keeps no image
    // of its own unless a paint needs one.
    void drawSparseImage (juce::Graphics& g, int width, int height, float opacity, const juce::Image& source);

    // Shares the layer's image with every other layer of the process given the same identity: the
    // first of them to meet a size and scale renders it, the others copy it. The identity must
    // name everything the painter draws besides the size (a face's texts, its design size), so
    // that equal identities mean equal pixels. An empty identity makes the layer its own again.
    void shareAs (const juce::String& identity);

    // Whether the layer holds an image now (its own or a shared one).
    bool hasImage() const noexcept { return image != nullptr; }

private:
    std::shared_ptr<const juce::Image> image;
    juce::String sharedIdentity;
    bool sparse = false;
    float opacity = 1.0f;
    float imageScale = 0.0f;
    int imageWidth = 0;
    int imageHeight = 0;
};

// Drops every shared layer image and every shared whole image of a DeviceImageCache that no
// layer or cache holds any more, and forgets the others so that the next one to meet a size
// renders afresh (what a process that never showed an editor starts from). Message thread only.
void releaseSharedLayers();

// A component whose paint shows state the kit cannot read from its kind (a light's level, say)
// says what it shows, so that the image of a face holding it can still be shared.
class DescribedAppearance
{
public:
    virtual ~DescribedAppearance() = default;

    // Everything the component's own paint depends on besides its kind, bounds, visibility,
    // opacity and whether it is enabled: equal strings must mean equal pixels.
    virtual juce::String describeOwnAppearance() const = 0;
};

// What a component and its descendants show that can change while their layout stays: slider
// values, toggle and button states, texts, a meter's needle, what a DescribedAppearance says,
// visibility, bounds, opacity and whether enabled, in one string; empty when some descendant is
// of a kind the kit cannot read.
juce::String describeAppearance (const juce::Component& root);

// A value as an appearance string holds it: every bit of it (a float passes exactly).
juce::String describeValue (double value);

// Forgets what the kit keeps at a device scale (shared layers and images, device bitmaps), not
// what it keeps at design size (textures, shadow masks): what a window that settles on a size
// not shown before meets.
void releaseScaledImages();

// Forgets everything the kit keeps for the whole process (shared layers, device bitmaps, shadow
// masks, textures, text arrangements): what a benchmark of the first editor of a process starts
// from.
void releaseProcessImages();

// Keeps a component as an image at device resolution, aligned to device pixels, and paints into it
// again only the device pixels that its repaints dirtied. The image starts at the device pixel that
// holds the component's origin, so drawing it back is a plain copy rather than a resampling that
// would soften the small print, and a dirtied region is repainted in whole device pixels, so it
// comes out exactly as a paint of the whole component would. `panel` is the scaled face the
// component lies on (the component itself for the face); it must be scaled from its parent's
// origin, which the editors guarantee.
//
// Rebuilding the image at a new scale costs tens of milliseconds for a whole face, far too much
// for every step of a drag-resize. Between holdScale and the settle call that ends the hold, a
// paint at another scale draws the last image resampled instead (soft but cheap) and keeps
// painting only what was dirtied into it at its own scale; the exact image is rebuilt once.
class DeviceImageCache final : public juce::CachedComponentImage
{
public:
    // Timer ticks without a further resize after which the hold ends: about 0.1 s at 33 ms.
    static constexpr int kSettleTicks = 3;

    DeviceImageCache (juce::Component& component, const juce::Component& panel);

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    // The owner's window is being resized: hold the current image until the size settles. The
    // full repaint that the new transform asks for is put off to the end of the hold.
    void holdScale();

    // One tick of the owner's timer; the last of kSettleTicks quiet ticks ends the hold and
    // repaints the owner at its settled scale.
    void settle();

    bool isHoldingScale() const noexcept { return holding; }

    // Shares whole images with every other cache of the process given the same identity: a cache
    // about to paint its whole image at a size, scale and place in the pixel grid that another
    // has painted, while showing the same appearance, takes that image instead, and copies it
    // only once it must repaint part of it. The identity must name what fixes the look for a
    // given appearance (the product's face and layout); `ownAppearance` gives what the owner's
    // own paint shows that can change (a lamp's level); the children's state (values, toggles,
    // texts, hover) is read from them. A child the kit cannot read makes the image its own.
    void shareAs (const juce::String& identity, std::function<juce::String()> ownAppearance);

private:
    juce::String appearance() const;

    juce::Component& owner;
    const juce::Component& panel;
    juce::String sharedIdentity;
    std::function<juce::String()> ownerAppearance;
    juce::Image image;
    float imageScale = 0.0f;
    juce::Point<float> imageOffset;
    juce::RectangleList<int> dirty; // device pixels of the image still to paint
    bool holding = false;
    int quietTicks = 0;
};

// Sets `panel`, laid out at designWidth x designHeight, to that size and scales it uniformly from
// the window's top-left corner by the smaller of the two ratios. A window with no area keeps the
// last usable scale. While the window is on screen the panel's DeviceImageCache, if it has one,
// holds its image until settlePanelImage has been called on enough quiet timer ticks.
void fitPanelToWindow (juce::Component& window, juce::Component& panel, int designWidth, int designHeight);

// One tick of the editor's timer for the panel's DeviceImageCache, if it has one.
void settlePanelImage (juce::Component& panel);
} // namespace tinderui
