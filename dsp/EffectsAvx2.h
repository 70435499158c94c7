#pragma once
// The effects' eight-lane kernels (EffectsAvx2.cpp, the one file compiled for AVX2). Call them only
// where effectLanesAvailable (EffectLanes::avx2) holds.

#include "DelayLine.h"

namespace effects_avx2
{
void tanhInPlace (float* values, int count) noexcept;
void readHermiteBlock (const DelayLine& line, const float* positions, float* out, int n) noexcept;

// One spring's allpass chain as it runs in SpringReverb.cpp's pipeline.
struct SpringChain
{
    float* allpass;     // the stages' states
    float* stageInput;  // the sample waiting at each stage
    const float* input; // what enters the chain, one value per step
    float* line;        // the spring's delay line, which receives what leaves the last stage
    int length;         // of the line
    int slot;           // where the first output goes; later ones follow, wrapping
};

// Runs both springs' chains of `stages` stages (a multiple of four, at most 64), each stage the
// allpass (-g + z^-1) / (1 - g z^-1), over n steps:
// each 256-bit register holds four stages of one spring in its lower half and the same four of
// the other in its upper half, so every instruction works both springs at once.
void runSpringChains (SpringChain& first, SpringChain& second, int stages, float g, int n) noexcept;
} // namespace effects_avx2
