#pragma once
// e^x, sin of a phase in turns and tanh, four or eight samples at a time (Lanes.h), for the drum
// voices' envelopes, oscillators and saturation. A voice renders a run of samples at once, so
// these take the place of the C library's one-sample functions; each is within about 1e-7 of
// them over the ranges the voices use, and tanh 0 is exactly 0, so silence stays silence.

#include "LaneMath.h"
#include "Lanes.h"

#include <cstring>

namespace drummath
{
inline FloatLanes load (const float* p)
{
    FloatLanes v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

inline void store (float* p, FloatLanes v) { std::memcpy (p, &v, sizeof v); }

inline FloatLanes select (IntLanes mask, FloatLanes yes, FloatLanes no) { return mask ? yes : no; }

// e^x through 2^(x log2 e): underflows to 0 below about -88, as expf does.
inline FloatLanes expLanes (FloatLanes x)
{
    return exp2Lanes (x * 1.44269504088896341f);
}

// sin (2 pi f) for -0.5 <= f <= 0.5. Folded onto -1/4 .. 1/4 turn (sin (pi - x) = sin x), where
// the Taylor series to the 13th power is short by less than 1e-9.
inline FloatLanes sinTurnLanes (FloatLanes f)
{
    const FloatLanes half = splat<FloatLanes> (0.5f);
    f = select (f > 0.25f, half - f, f);
    f = select (f < -0.25f, -half - f, f);
    const FloatLanes x = f * 6.28318530717958648f;
    const FloatLanes x2 = x * x;
    FloatLanes p = splat<FloatLanes> (1.6059043836821615e-10f);
    p = p * x2 - 2.5052108385441720e-08f;
    p = p * x2 + 2.7557319223985893e-06f;
    p = p * x2 - 1.9841269841269841e-04f;
    p = p * x2 + 8.3333333333333333e-03f;
    p = p * x2 - 1.6666666666666667e-01f;
    return x + x * (x2 * p);
}

// tanh x. Near 0 its odd series (exact 0 at 0, no cancellation); elsewhere (1 - e) / (1 + e)
// with e = e^(-2|x|), the sign put back.
inline FloatLanes tanhLanes (FloatLanes x)
{
    const FloatLanes a = absolute (x);
    const FloatLanes e = expLanes (a * -2.0f);
    const FloatLanes far = (1.0f - e) / (1.0f + e);
    const FloatLanes a2 = a * a;
    FloatLanes p = splat<FloatLanes> (-17.0f / 315.0f);
    p = p * a2 + 2.0f / 15.0f;
    p = p * a2 - 1.0f / 3.0f;
    const FloatLanes near = a + a * (a2 * p);
    const FloatLanes magnitude = select (a < 0.0625f, near, far);
    return floatFromBits<FloatLanes> (bitsOf (magnitude) | (bitsOf (x) & static_cast<std::int32_t> (0x80000000u)));
}
} // namespace drummath
