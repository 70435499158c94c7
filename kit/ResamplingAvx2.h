#pragma once
// The kit's eight-pixel kernels (ResamplingAvx2.cpp, the kit's one file compiled for AVX2): an
// image drawn at twice its size or on whole pixels, a gradient's rows. Call them only where
// tinderui::kitRunsAvx2() holds.

#include <cstdint>

namespace tinderui
{
// Whether the processor runs the kernels below: asked once (defined outside the AVX2 file).
bool kitRunsAvx2() noexcept;
} // namespace tinderui

namespace kit_avx2
{
// Blends the first pixels of a span drawn at twice the size over the target, eight at a time,
// and returns how many it did (a multiple of eight; the rest are the caller's). Pixel k reads
// the source columns k / 2 and k / 2 + 1 from `source` (an ARGB pixel of the row above, the row
// below `stride` bytes on) at a + 8 (k % 2) sixteenths along and b sixteenths down; the result,
// faded by alphaLevel / 256 below 0xfe, goes over `target`'s pixels of pixelBytes (3 or 4) each
// as DestPixel::blend does.
int blendTwiceSizeSpan (std::uint8_t* target, int pixelBytes, const std::uint8_t* source, int stride, int a, int b, int count,
                        int alphaLevel) noexcept;

// Stores the first pixels of a row of an opaque linear gradient, eight at a time, and returns how
// many it did (a multiple of eight, none past `count`). Pixel k takes the word at colours[e] (its
// first pixelBytes bytes, 3 or 4) for e = (int) (position + k * step) >> scaleBits held to
// [0, lastEntry]: the same 32-bit sums and clamp as the renderer's gradient iterator.
int storeGradientRow (std::uint8_t* pixel, int pixelBytes, const void* colours, std::uint32_t position, std::uint32_t step,
                      int count, int lastEntry, int scaleBits) noexcept;

// The same for a gradient that is not opaque: each pixel's colour (a premultiplied ARGB word) is
// blended over the target's as DestPixel::blend does.
int blendGradientRow (std::uint8_t* pixel, int pixelBytes, const void* colours, std::uint32_t position, std::uint32_t step,
                      int count, int lastEntry, int scaleBits) noexcept;

// Blends the first pixels of a row of premultiplied ARGB `source` over the target's, eight at a
// time, as DestPixel::blend does at full opacity, and returns how many it did (a multiple of
// eight; the rest are the caller's).
int blendRowOver (std::uint8_t* target, int pixelBytes, const std::uint8_t* source, int count) noexcept;

// Copies the first pixels of a row of RGB `source` (three bytes each, as an ARGB pixel's first
// three) into ARGB `target`, opaque, eight at a time, and returns how many it did (a multiple of
// eight; the rest are the caller's).
int expandRgbRow (std::uint8_t* target, const std::uint8_t* source, int count) noexcept;
} // namespace kit_avx2
