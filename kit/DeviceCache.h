#pragma once
// Device-resolution bitmaps of finished drawings. A drawing that is expensive at the device's
// pixel density (a window-sized textured panel, a resampled shadow) but always the same is
// rendered once per scale and position within the pixel grid, then copied. Message thread only.

#include "kit/ImageResampling.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <functional>

namespace tinderui
{
// What a cached drawing depends on besides the context's scale: equal keys must mean equal
// drawings in user space.
struct DeviceCacheKey
{
    int kind = 0;
    std::array<std::int64_t, 5> values {};

    bool operator== (const DeviceCacheKey& other) const noexcept { return kind == other.kind && values == other.values; }
};

// Draws what `paint` draws inside `userArea` (user coordinates; nothing may fall outside it)
// from a cached device-resolution bitmap, rendering the bitmap on first use. Returns false,
// drawing nothing, when the context does not map user units onto the device grid exactly
// enough for a copy to give the same pixels (no exact inverse of its scale, or a fractional
// offset); the caller then draws directly.
bool drawThroughDeviceCache (juce::Graphics& g, juce::Rectangle<float> userArea, const DeviceCacheKey& key,
                             const std::function<void (juce::Graphics&)>& paint);

// The same for a painter that may also draw into the bitmap directly, through the canvas of the
// Graphics it is given.
//
// `opaqueArea`, when not empty, is a part of userArea that the painter covers with opaque pixels
// wherever its edges fall on device pixel edges. When they do and g's clip lies within it, the
// bitmap holds no alpha: it takes three bytes a pixel rather than four and is copied rather than
// blended, with the same pixels, since nothing of it outside that area can show.
bool drawThroughDeviceCache (juce::Graphics& g, juce::Rectangle<float> userArea, const DeviceCacheKey& key,
                             const std::function<void (juce::Graphics&, const ImageCanvas&)>& paint,
                             juce::Rectangle<float> opaqueArea = {});

// The device pixels, relative to the origin of user space, that a bitmap of userArea takes at a
// scale (a context whose user units are scale device pixels from a whole-pixel origin).
juce::Rectangle<int> deviceAreaOf (float scale, juce::Rectangle<float> userArea) noexcept;

// Whether such a bitmap of userArea, whose painter covers opaqueArea opaquely, needs no alpha for
// a context clipped to `clip` (device pixels): see drawThroughDeviceCache.
bool needsNoAlpha (float scale, juce::Rectangle<float> opaqueArea, juce::Rectangle<int> clip) noexcept;

// Paints what drawThroughDeviceCache would keep as a bitmap straight into the canvas's surround,
// when the surround is laid out as that bitmap would be for the canvas's own Graphics (a fresh
// one on the canvas's image, transformed by a scale alone, its clip whole) and would need no
// alpha: the surround then holds the bitmap's very pixels, and the canvas, a view of it, those
// the copy would give it, without the bitmap or the copy. Returns false, painting nothing,
// otherwise. The painter must cover opaqueArea, which must hold the canvas's image, opaquely.
bool paintIntoSurround (const ImageCanvas& canvas, juce::Rectangle<float> userArea, juce::Rectangle<float> opaqueArea,
                        const std::function<void (juce::Graphics&, const ImageCanvas&)>& paint);

// Forgets every cached bitmap: for tests and benchmarks that measure what a process pays before
// its first editor.
void releaseDeviceCache();
} // namespace tinderui
