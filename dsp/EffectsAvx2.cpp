// The effects' eight-lane kernels. This file alone is compiled for AVX2 (and not for FMA, which
// would round differently); the effects call it only on a processor that has AVX2.

#include "EffectsAvx2.h"

#include "HermiteLanes.h"
#include "TanhLanes.h"

#include <immintrin.h>

#if ! defined(__AVX2__) || defined(__FMA__)
    #error "the effects' eight-lane kernels are compiled with AVX2 and without FMA"
#endif

namespace effects_avx2
{
void tanhInPlace (float* values, int count) noexcept
{
    tanh_lanes::tanhInPlace<Lanes<8>::Float> (values, count);
}

void readHermiteBlock (const DelayLine& line, const float* positions, float* out, int n) noexcept
{
    hermite_lanes::readBlock<Lanes<8>::Float> (line, positions, out, n);
}

void runSpringChains (SpringChain& first, SpringChain& second, int stages, float coefficient, int n) noexcept
{
    constexpr int kMaxStages = 64;
    // The two springs' states side by side, four stages of each per register.
    alignas (32) float allpass[2 * kMaxStages];
    alignas (32) float waiting[2 * kMaxStages];
    for (int v = 0; v < stages; v += 4)
        for (int lane = 0; lane < 4; ++lane)
        {
            allpass[2 * v + lane] = first.allpass[v + lane];
            allpass[2 * v + 4 + lane] = second.allpass[v + lane];
            waiting[2 * v + lane] = first.stageInput[v + lane];
            waiting[2 * v + 4 + lane] = second.stageInput[v + lane];
        }

    const __m256 g = _mm256_set1_ps (coefficient);
    int slot0 = first.slot;
    int slot1 = second.slot;
    for (int j = 0; j < n; ++j)
    {
        __m256 carry = _mm256_setzero_ps();
        for (int v = 0; v < stages; v += 4)
        {
            __m256 x = _mm256_load_ps (waiting + 2 * v);
            if (v == 0)
                x = _mm256_blend_ps (x, _mm256_setr_ps (first.input[j], 0, 0, 0, second.input[j], 0, 0, 0), 0x11);
            const __m256 y = _mm256_sub_ps (_mm256_load_ps (allpass + 2 * v), _mm256_mul_ps (g, x));
            _mm256_store_ps (allpass + 2 * v, _mm256_add_ps (x, _mm256_mul_ps (g, y)));
            // Each output moves one stage on, within each spring's half: (previous last, y0, y1, y2).
            const __m256 t = _mm256_shuffle_ps (carry, y, _MM_SHUFFLE (1, 0, 3, 3));
            _mm256_store_ps (waiting + 2 * v, _mm256_shuffle_ps (t, y, _MM_SHUFFLE (2, 1, 2, 0)));
            carry = y;
        }
        alignas (32) float last[8];
        _mm256_store_ps (last, carry);
        first.line[slot0] = last[3];
        second.line[slot1] = last[7];
        if (++slot0 >= first.length)
            slot0 = 0;
        if (++slot1 >= second.length)
            slot1 = 0;
    }

    for (int v = 0; v < stages; v += 4)
        for (int lane = 0; lane < 4; ++lane)
        {
            first.allpass[v + lane] = allpass[2 * v + lane];
            second.allpass[v + lane] = allpass[2 * v + 4 + lane];
            first.stageInput[v + lane] = waiting[2 * v + lane];
            second.stageInput[v + lane] = waiting[2 * v + 4 + lane];
        }
}
} // namespace effects_avx2
