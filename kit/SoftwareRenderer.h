#pragma once
// The state of JUCE's software renderer behind a juce::Graphics: what the kit's own drawing reads
// to put pixels straight into the image the renderer draws into, with the renderer's own rules.

#include <juce_graphics/juce_graphics.h>

namespace tinderui
{
using SoftwareRendererState = juce::RenderingHelpers::SoftwareRendererSavedState;

// The present state (image, transform, clip, fill) of the software renderer g draws with, or
// null when g draws with another context.
SoftwareRendererState* softwareRendererStateOf (juce::Graphics& g) noexcept;
} // namespace tinderui
