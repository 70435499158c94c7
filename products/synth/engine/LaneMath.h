#pragma once
// 2^x and tan x for a voice per lane (Lanes.h) and for a plain float, in single precision and
// within a few units in the last place of the C library's functions (2^x within one).
// The engine needs them per sample and voice (oscillator pitch, cutoff); doing them in the lanes
// keeps all eight voices in SIMD registers from start to end of a sample.

#include "Lanes.h"

// 2^x. Full precision for -126 <= x <= 127; below that 0, above 127.5 infinity; NaN stays NaN.
template <typename F>
inline F exp2Lanes (F x)
{
    using I = IntOf<F>;
    // Adding 1.5 * 2^23 rounds to a whole number and leaves it in the low mantissa bits.
    constexpr float roundingShift = 12582912.0f;

    x = maximum (minimum (x, splat<F> (128.0f)), splat<F> (-127.0f));
    const F shifted = x + roundingShift;
    const F whole = shifted - roundingShift;
    const F f = x - whole; // -0.5 .. 0.5, exact

    // Taylor series of 2^f = e^(f ln 2) to the 7th power: 5e-9 short of the exact value at
    // |f| = 0.5, a tenth of a unit in the last place.
    F p = splat<F> (1.5252733804059841e-05f);
    p = p * f + 1.5403530393381608e-04f;
    p = p * f + 1.3333558146428443e-03f;
    p = p * f + 9.6181291076284772e-03f;
    p = p * f + 5.5504108664821580e-02f;
    p = p * f + 2.4022650695910071e-01f;
    p = p * f + 6.9314718055994531e-01f;
    p = p * f + 1.0f;

    // 2^whole straight into the exponent field: whole = -127 gives 0, whole = 128 infinity.
    const I exponent = (bitsOf (shifted) - bitsOf (splat<F> (roundingShift)) + 127) << 23;
    return p * floatFromBits<F> (exponent);
}

// sin x and cos x for 0 <= x <= pi / 4, Taylor series to the 11th and 12th power (both short
// by less than 1e-10 there). The last addition keeps its large term exact.
template <typename F>
inline F sinOctant (F x)
{
    const F x2 = x * x;
    F p = splat<F> (-2.5052108385441720e-08f);
    p = p * x2 + 2.7557319223985893e-06f;
    p = p * x2 - 1.9841269841269841e-04f;
    p = p * x2 + 8.3333333333333333e-03f;
    p = p * x2 - 1.6666666666666667e-01f;
    return x + x * (x2 * p);
}

template <typename F>
inline F cosOctant (F x)
{
    const F x2 = x * x;
    F p = splat<F> (2.0876756987868099e-09f);
    p = p * x2 - 2.7557319223985893e-07f;
    p = p * x2 + 2.4801587301587302e-05f;
    p = p * x2 - 1.3888888888888889e-03f;
    p = p * x2 + 4.1666666666666667e-02f;
    p = p * x2 - 0.5f;
    return 1.0f + x2 * p;
}

// tan x for 0 <= x < pi / 2. Above pi / 4 it is cot (pi / 2 - x), so both series only ever see
// angles up to pi / 4; pi / 2 goes in as two floats so that pi / 2 - x keeps its precision.
template <typename F>
inline F tanLanes (F x)
{
    constexpr float halfPiHigh = 1.57079637050628662109375f;
    constexpr float halfPiLow = -4.37113900018624283e-08f;
    constexpr float quarterPi = 0.785398185253143310546875f;
    const F complement = (halfPiHigh - x) + halfPiLow;
    const auto upper = x > quarterPi;
    const F angle = upper ? complement : x;
    const F s = sinOctant (angle);
    const F c = cosOctant (angle);
    // The operands are picked before the one division a lane needs.
    return (upper ? c : s) / (upper ? s : c);
}
