/*
 * Routes each call to the kernel of the lane width it names: the eight-lane build for AVX2, the
 * four-lane template instantiated here, or a scalar loop.
 */
#include "EffectKernels.h"

#include "HermiteLanes.h"
#include "TanhLanes.h"

#if TINDER_AVX2_EFFECTS
#include "EffectsAvx2.h"
#endif

#include <cmath>

void tanhInPlace (float* values, int count, EffectLanes lanes) noexcept
{
    if (values == nullptr || count <= 0)
        return;

    switch (lanes)
    {
#if TINDER_AVX2_EFFECTS
        case EffectLanes::avx2:
            effects_avx2::tanhInPlace (values, count);
            return;
#endif
#if defined(__SSE2__)
        case EffectLanes::sse2:
            tanh_lanes::tanhInPlace<Lanes<4>::Float> (values, count);
            return;
#endif
        // Also takes sse2 or avx2 where the build left out their case, so the values are still
        // computed.
        default:
            for (int i = 0; i < count; ++i)
                values[i] = std::tanh (values[i]);
    }
}

void readHermiteBlock (const DelayLine& line, const float* positions, float* out, int n, EffectLanes lanes) noexcept
{
    switch (lanes)
    {
#if TINDER_AVX2_EFFECTS
        case EffectLanes::avx2:
            effects_avx2::readHermiteBlock (line, positions, out, n);
            return;
#endif
#if defined(__SSE2__)
        case EffectLanes::sse2:
            hermite_lanes::readBlock<Lanes<4>::Float> (line, positions, out, n);
            return;
#endif
        // Positions are floats here, so around slot 100000 a read resolves steps of 1/128 slot.
        default:
            for (int j = 0; j < n; ++j)
                out[j] = readHermite (line, positions[j]);
    }
}
