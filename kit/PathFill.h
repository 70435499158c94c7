#pragma once
// Filling and stroking shapes with the very pixels JUCE's software renderer gives, for less.
// The renderer builds the edge table of every shape over every row of the clip, in memory of
// its own, and passes it through the clip before filling it: a knob's ridge or a screw's slot
// drawn on a window-sized face pays for the window's rows and two allocations. These build the
// same table over the shape's own rows, in memory kept from one shape to the next, and hand it
// to the renderer's own fill. Where they do not apply (another renderer, a clip that is not one
// rectangle, an image fill, a shape out of range) juce::Graphics draws the shape as it stands.

#include <juce_graphics/juce_graphics.h>

namespace tinderui
{
// As g.fillPath (path, transform).
void fillPath (juce::Graphics& g, const juce::Path& path, const juce::AffineTransform& transform = {});

// As g.strokePath (path, type, transform).
void strokePath (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& type,
                 const juce::AffineTransform& transform = {});

// As g.fillEllipse (area).
void fillEllipse (juce::Graphics& g, juce::Rectangle<float> area);

// As g.drawEllipse (area, thickness).
void drawEllipse (juce::Graphics& g, juce::Rectangle<float> area, float thickness);

// As g.drawLine (line, thickness).
void drawLine (juce::Graphics& g, juce::Line<float> line, float thickness);

// The same, as Graphics takes them.
inline void fillEllipse (juce::Graphics& g, float x, float y, float width, float height)
{
    fillEllipse (g, juce::Rectangle<float> (x, y, width, height));
}

inline void drawEllipse (juce::Graphics& g, float x, float y, float width, float height, float thickness)
{
    drawEllipse (g, juce::Rectangle<float> (x, y, width, height), thickness);
}

inline void drawLine (juce::Graphics& g, float x1, float y1, float x2, float y2, float thickness)
{
    drawLine (g, juce::Line<float> (x1, y1, x2, y2), thickness);
}
} // namespace tinderui
