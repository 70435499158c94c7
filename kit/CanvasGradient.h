#pragma once
// Filling a rectangle with a linear gradient straight into a canvas's image, with the very pixels
// JUCE's software renderer gives, without the edge table and the per-pixel dispatch it builds
// for every fill: a window-sized gradient at twice the design size costs it some 20 ms.
// Message thread only.

#include "kit/ImageResampling.h"

#include <juce_graphics/juce_graphics.h>

namespace tinderui
{
// Fills `area` (the canvas's user space) with `gradient` as the canvas's Graphics would after
// setGradientFill (gradient) and setOpacity (opacity), with its clip whole, and returns true; or
// returns false, drawing nothing, when the fill is one it does not take (a radial gradient, an
// ARGB/RGB image it cannot write, an area that does not cover whole device pixels, a rotating
// transform): the caller then fills through its Graphics.
bool fillRectWithGradient (const ImageCanvas& canvas, juce::Rectangle<float> area, const juce::ColourGradient& gradient,
                           float opacity = 1.0f);

// Whether `area` (the canvas's user space) lies on whole device pixels of the canvas's image, so
// that a fill of it covers each of its pixels whole and none beside it.
bool landsOnWholePixels (const ImageCanvas& canvas, juce::Rectangle<float> area);
} // namespace tinderui
