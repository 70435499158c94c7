#pragma once
// The pedals' face drawn straight into an image, without the editor's cache, for the editor tests
// to compare what an editor paints against.

#include "pedal/Face.h"

#include <juce_graphics/juce_graphics.h>

namespace tindertest
{
// The face of the style at its design size times scale, in an opaque image.
inline juce::Image drawnFace (const pedal::FaceStyle& style, float scale = 1.0f)
{
    juce::Image image (juce::Image::RGB, juce::roundToInt (static_cast<float> (style.designWidth) * scale),
                       juce::roundToInt (static_cast<float> (style.designHeight) * scale), true);
    {
        juce::Graphics g (image);
        if (scale != 1.0f)
            g.addTransform (juce::AffineTransform::scale (scale));
        pedal::drawFace (g, style.designWidth, style.designHeight, style);
    }
    return image;
}
} // namespace tindertest
