#pragma once
// The panels' two procedural surface textures and the cache that computes each once per size.
// Message thread only: the cache is not locked.

#include "kit/ImageResampling.h"

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <vector>

namespace tinderui
{
// Kinds for getTexture: 0 is the grain, every other kind the speckle texture.
enum TextureKind : int
{
    grainTexture = 0,
    speckleTexture = 1
};

// A texture as getTexture names it: its kind and its size.
struct TextureSize
{
    int kind = grainTexture;
    int width = 0;
    int height = 0;

    bool operator== (const TextureSize& other) const noexcept
    {
        return kind == other.kind && width == other.width && height == other.height;
    }
};

// A faint light and dark grain (alpha below about 0.07 white / 0.11 black), seeded, so every
// call of one size gives the same pixels.
juce::Image makeGrainTexture (int width, int height);

// One dark speck per 900 square pixels, seeded.
juce::Image makeSpeckleTexture (int width, int height);

// The cached texture of that kind and size, computed on the first request; the reference stays
// valid until releaseTextures, which only tests and benchmarks call. A size that is not positive
// gives a null image, not cached.
const juce::Image& getTexture (int kind, int width, int height);

// How many textures the cache holds: for tests that check what an editor finds already made.
size_t numCachedTextures();

// Where the cached speckle texture of that size holds any specks, in its pixels, as bands of rows
// each holding the runs around the specks that touch it, each run reaching a margin past them
// wide enough for a resampled copy's edge at any scale down to a half. Clipping a draw to one
// band at a time keeps every clip simple. Empty for a size that is not positive.
const std::vector<juce::RectangleList<int>>& getSpeckleBands (int width, int height);

// Draws the cached speckle texture of that size at (0, 0) at the context's opacity, with the very
// pixels of drawImageAt: away from its specks the texture is transparent, so where the context's
// scale makes that exact (a power of two with the device grid at whole pixels) only the areas
// around the specks are resampled, not the whole window.
void drawSpeckleTexture (juce::Graphics& g, int width, int height);

// The same with `canvas` the image g paints into and g's transform (a null canvas image means
// none): drawn straight into the canvas at the canvas's opacity, at any scale, resampled or
// copied, visiting only the parts of the texture that hold specks, and through nothing else.
void drawSpeckleTexture (juce::Graphics& g, const ImageCanvas& canvas, int width, int height);

// Forgets every cached texture and speckle band: for tests and benchmarks that measure what a
// process pays before its first editor. References handed out before become invalid.
void releaseTextures();
} // namespace tinderui
