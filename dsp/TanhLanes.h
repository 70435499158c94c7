#pragma once
// The C library's single-precision tanh, several values at a time (Lanes.h), for BlockTanh.cpp and
// EffectsAvx2.cpp only. It repeats the library's own sequence of operations: an expm1 with its
// argument reduction and rational approximation, its branches turned into selections, every
// constant its bit pattern and every sum grouped as there, since another grouping would round
// differently. Each lane therefore equals std::tanh to the bit (NaN stays NaN); the tests compare
// the two across the float range.

#include "Lanes.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Internal linkage: each file that includes this compiles it for its own lanes, and none may
// hand its copy to another.
namespace tanh_lanes
{
namespace
{
constexpr float fromBits (std::uint32_t bits) { return std::bit_cast<float> (bits); }

inline constexpr float kInvLn2 = fromBits (0x3fb8aa3b);
inline constexpr float kLn2High = fromBits (0x3f317180); // k ln2High is exact for the k used here
inline constexpr float kLn2Low = fromBits (0x3717f7d1);
inline constexpr float kQ1 = fromBits (0xbd088889);
inline constexpr float kQ2 = fromBits (0x3ad00d01);
inline constexpr float kQ3 = fromBits (0xb8a670cd);
inline constexpr float kQ4 = fromBits (0x36867e54);
inline constexpr float kQ5 = fromBits (0xb457edbb);

// Multiplies by 2^k by adding k to the exponent field, as the library does (the values here stay
// far from the ends of the exponent range).
template <typename F>
inline F scaleByPowerOfTwo (F v, IntOf<F> k)
{
    return floatFromBits<F> (bitsOf (v) + (k << 23));
}

// e^u - 1 for the arguments tanh passes: 2 <= u < 44 and -2 < u <= 0. It reduces u = k ln 2 + r
// with |r| <= ln 2 / 2 (k = -1 up to 1.5 ln 2 below zero, the nearest integer beyond), takes a
// rational approximation on r, then puts 2^k back in one of the ways the library chooses by k.
// Positive arguments start at 2, so k = 1, which the library treats apart, never occurs.
template <typename F>
inline F expm1ForTanh (F u)
{
    using I = IntOf<F>;
    const I bits = bitsOf (u);
    const I magnitude = bits & 0x7fffffff;
    const I negative = bits < 0;

    const I reduced = magnitude > 0x3eb17218; // above ln 2 / 2
    const I nearOne = magnitude < 0x3f851592; // below 1.5 ln 2
    const F half = negative ? splat<F> (-0.5f) : splat<F> (0.5f);
    const I nearest = __builtin_convertvector (u * kInvLn2 + half, I); // truncates, as the library
    const I k = reduced & (nearOne ? (negative | 1) : nearest);
    const F kf = __builtin_convertvector (k, F);
    const F hi = u - kf * kLn2High;
    const F lo = kf * kLn2Low;
    const F rr = hi - lo;
    const F x = reduced ? rr : u;
    const F c = (hi - rr) - lo;

    const F hfx = 0.5f * x;
    const F hxs = x * hfx;
    const F r1 = 1.0f + hxs * (kQ1 + hxs * (kQ2 + hxs * (kQ3 + hxs * (kQ4 + hxs * kQ5))));
    const F t = 3.0f - r1 * hfx;
    const F e = hxs * ((r1 - t) / (6.0f - x * t));

    // k = 0: nothing to put back, and no correction term.
    const F plain = x - (x * e - hxs);

    const F ec = (x * (e - c) - c) - hxs;
    const F minusOne = 0.5f * (x - ec) - 0.5f;
    const F far = scaleByPowerOfTwo (1.0f - (ec - x), k) - 1.0f;
    // 2^-k; 1 - 2^-k is exact in single precision for k below 24, so it has the library's bits.
    const F twoToMinusK = floatFromBits<F> ((127 - k) << 23);
    const F middle = scaleByPowerOfTwo ((1.0f - twoToMinusK) - (ec - x), k);
    const F high = scaleByPowerOfTwo ((x - (ec + twoToMinusK)) + 1.0f, k);

    F result = k < 23 ? middle : high;
    result = (k < -1) | (k > 56) ? far : result;
    result = k == -1 ? minusOne : result;
    result = k == 0 ? plain : result;
    // Below 2^-25 e^u - 1 rounds to u itself.
    return magnitude < 0x33000000 ? u : result;
}

// tanh |v| is 1 - 2 / (e^2|v| - 1 + 2) from 1 on and -(e^-2|v| - 1) / (e^-2|v| - 1 + 2) below; 1
// from 22 on; v (1 + v) below 2^-55; NaN for NaN.
template <typename F>
inline F tanhLanes (F v)
{
    using I = IntOf<F>;
    const I bits = bitsOf (v);
    const I magnitude = bits & 0x7fffffff;
    const F a = floatFromBits<F> (magnitude);

    // From 22 on (infinity and NaN too) the result is settled below; those lanes compute on 0.
    const I settled = magnitude >= 0x41b00000;
    const F m = settled ? splat<F> (0.0f) : a;
    const I large = magnitude >= 0x3f800000;
    const F t = expm1ForTanh (large ? 2.0f * m : -2.0f * m);
    const F fromLarge = 1.0f - 2.0f / (t + 2.0f);
    const F fromSmall = -t / (t + 2.0f);
    F z = large ? fromLarge : fromSmall;
    z = settled ? splat<F> (1.0f) : z;
    z = floatFromBits<F> (bitsOf (z) ^ (bits & static_cast<std::int32_t> (0x80000000u)));

    z = magnitude < 0x24000000 ? v * (1.0f + v) : z;
    return magnitude > 0x7f800000 ? v + v : z;
}

// Replaces values[0 .. count) by their tanh, lanes at a time; the last, partial group goes
// through a padded copy.
template <typename F>
inline void tanhInPlace (float* values, int count)
{
    constexpr int width = static_cast<int> (sizeof (F) / sizeof (float));
    int i = 0;
    for (; i + width <= count; i += width)
    {
        F v;
        std::memcpy (&v, values + i, sizeof v);
        v = tanhLanes (v);
        std::memcpy (values + i, &v, sizeof v);
    }
    if (i < count)
    {
        float rest[width] {};
        std::memcpy (rest, values + i, static_cast<std::size_t> (count - i) * sizeof (float));
        F v;
        std::memcpy (&v, rest, sizeof v);
        v = tanhLanes (v);
        std::memcpy (values + i, &v, static_cast<std::size_t> (count - i) * sizeof (float));
    }
}
} // namespace
} // namespace tanh_lanes
