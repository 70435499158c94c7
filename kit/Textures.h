#pragma once
// The panels' two procedural surface textures and the cache that computes each once per size.
// Message thread only: the cache is not locked.

#include <juce_graphics/juce_graphics.h>

namespace tinderui
{
// Kinds for getTexture: 0 is the grain, every other kind the speckle texture.
enum TextureKind : int
{
    grainTexture = 0,
    speckleTexture = 1
};

// A faint light and dark grain (alpha below about 0.07 white / 0.11 black), seeded, so every
// call of one size gives the same pixels.
juce::Image makeGrainTexture (int width, int height);

// One dark speck per 900 square pixels, seeded.
juce::Image makeSpeckleTexture (int width, int height);

// The cached texture of that kind and size, computed on the first request; the reference stays
// valid for the life of the program. A size that is not positive gives a null image, not cached.
const juce::Image& getTexture (int kind, int width, int height);
} // namespace tinderui
