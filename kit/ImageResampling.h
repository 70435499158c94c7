#pragma once
// Drawing an image scaled into a software image with the very pixels JUCE's software renderer
// gives, in a fraction of its time. JUCE resamples pixel by pixel, branching on every pixel and
// recomputing its weights each time; a window-sized texture at twice the design size costs tens
// of milliseconds that way. Message thread only (the scratch buffers are shared).

#include <juce_graphics/juce_graphics.h>

namespace tinderui
{
// Draws `source` into `target` through `transform`, clipped to `clip` (pixels of the target),
// exactly as juce::Graphics (target) with its clip reduced to `clip` and its colour left opaque
// draws it with drawImageTransformed (source, transform) at the default resampling quality. A
// scale with a translation from an ARGB source into an ARGB or RGB target takes the fast path, as
// does an RGB source laid on whole pixels (a copy); anything else is handed to juce::Graphics as
// it stands. Where the source is transparent the target is left alone without being visited, so
// a sparse source (specks) costs little more than its opaque parts.
void drawImageTransformed (juce::Image& target, const juce::RectangleList<int>& clip, const juce::Image& source,
                           const juce::AffineTransform& transform);

// The same with the whole target as the clip.
void drawImageTransformed (juce::Image& target, const juce::Image& source, const juce::AffineTransform& transform);

// A software image and the one transform a fresh juce::Graphics on it was given (its clip left
// whole), and the opacity it was set to: what a painter needs to draw into the image directly
// with the pixels that Graphics would give.
// A larger image that a canvas's image is a view of (see viewOfPixels): the canvas's image starts
// at `offset` of it. A painter whose drawing must keep an origin outside the canvas (a picture
// made with a margin around it) can draw into this image instead, from that origin.
struct ImageSurround
{
    juce::Image& image;
    juce::Point<int> offset;
};

struct ImageCanvas
{
    juce::Image& image;
    juce::AffineTransform transform;
    float opacity = 1.0f;
    const ImageSurround* surround = nullptr;
};

// An image of area's size whose pixels are those of `whole` in `area` (shared, not copied): drawn
// into, it is an image of its own whose origin is the area's corner, so what JUCE renders into it
// has the very pixels it would have in a separate image of that size. It keeps `whole` alive.
// `area` must lie within whole, which must be a software image.
juce::Image viewOfPixels (const juce::Image& whole, juce::Rectangle<int> area);

// Draws `source` with its top-left corner at (x, y) of the canvas's user space, as the canvas's
// Graphics would with drawImageAt at the canvas's opacity while its clip and transform are as
// given.
void drawImageAt (const ImageCanvas& canvas, const juce::Image& source, int x, int y);

// The same as the canvas's Graphics draws it after setOpacity (opacity) and, when clipPath is
// given, with its clip reduced to that path (in the canvas's user space).
void drawImageAt (const ImageCanvas& canvas, const juce::Image& source, int x, int y, float opacity,
                  const juce::Path* clipPath);

// The same with the canvas's Graphics clipped to `clip` (pixels of the image) rather than to a path.
void drawImageAt (const ImageCanvas& canvas, const juce::Image& source, int x, int y, float opacity,
                  const juce::RectangleList<int>& clip);

// Draws `source` as g.drawImageTransformed (source, transform) does where the renderer copies
// pixels rather than resampling them (the transform, with g's own, a translation to within its
// tolerance), straight into the image g renders into with the very pixels it would give, and
// returns true; or returns false, drawing nothing, where g is not the software renderer, would
// resample, is clipped to more than whole rectangles or draws below full opacity. Several times
// faster than the renderer's own copy, which blends pixel by pixel through its clip's edge table.
bool copyImageTransformed (juce::Graphics& g, const juce::Image& source, const juce::AffineTransform& transform);

// Whether resampling at this device scale reads a pixel's source positions the same wherever its
// span starts: a power of two from a half to eight.
bool isPowerOfTwoScale (float scale) noexcept;
// Fills the canvas with `colour` through the alpha of a single-channel `mask` whose top-left
// corner lies at (x, y) of the canvas's user space, as the canvas's Graphics would with
// setColour (colour) and drawImageAt (mask, x, y, true) while its clip is whole, and returns
// true; or returns false, drawing nothing, for a draw it does not take (a canvas transform that
// is a translation or turns, a mask of another format): the caller then draws through its
// Graphics. The mask is resampled here; the clipping and the fill are the renderer's own.
bool fillAlphaMask (const ImageCanvas& canvas, const juce::Image& mask, int x, int y, juce::Colour colour);

// The same through a Graphics drawn with JUCE's software renderer, as g.setColour (colour) and
// g.drawImageAt (mask, x, y, true) would fill under its clip of rectangles; false, nothing
// drawn, elsewhere (another renderer, a clip cut to a shape, a draw the canvas form does not
// take).
bool fillAlphaMask (juce::Graphics& g, const juce::Image& mask, int x, int y, juce::Colour colour);
} // namespace tinderui
