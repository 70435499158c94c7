#pragma once
// Eight floats that the compiler processes as one SIMD value: the engine renders its eight voices
// side by side, one voice per lane. Every operation works lane by lane with exactly the IEEE
// arithmetic of the scalar code, so a voice sounds the same whichever lane it is in.
//
// The building blocks (oscillators, envelope, ladder) are written once as templates over the
// value type and used both with plain floats and with lanes; the helpers below give the two the
// same spelling.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// As wide as the target's vector registers: four lanes with SSE, eight where the build enables
// AVX. Wider vectors than the registers would be split by the compiler, and badly.
#if defined(__AVX__)
constexpr int kLanes = 8;
#else
constexpr int kLanes = 4;
#endif

typedef float FloatLanes __attribute__ ((vector_size (kLanes * sizeof (float))));
typedef std::int32_t IntLanes __attribute__ ((vector_size (kLanes * sizeof (std::int32_t))));

template <typename F>
struct IntOfFloat
{
    using Type = std::int32_t;
};
template <>
struct IntOfFloat<FloatLanes>
{
    using Type = IntLanes;
};
// The integer type with the float type's shape: the result of comparing two values.
template <typename F>
using IntOf = typename IntOfFloat<F>::Type;

template <typename F>
inline IntOf<F> bitsOf (F x)
{
    IntOf<F> bits;
    std::memcpy (&bits, &x, sizeof x);
    return bits;
}

template <typename F>
inline F floatFromBits (IntOf<F> bits)
{
    F x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

// A constant in every lane (or the plain value).
template <typename T, typename V>
inline T splat (V x)
{
    return T {} + x;
}

inline float absolute (float x) { return std::abs (x); }
inline FloatLanes absolute (FloatLanes x) { return floatFromBits<FloatLanes> (bitsOf (x) & 0x7fffffff); }

// Same operand order as std::min and std::max, so both forms agree on every input.
inline float minimum (float a, float b) { return std::min (a, b); }
inline FloatLanes minimum (FloatLanes a, FloatLanes b) { return b < a ? b : a; }
inline float maximum (float a, float b) { return std::max (a, b); }
inline FloatLanes maximum (FloatLanes a, FloatLanes b) { return a < b ? b : a; }

// Largest whole number not above x, for x >= 0 (NaN and infinity pass through, as with
// std::floor). From 2^23 on every float is a whole number already.
inline float floorNonNegative (float x) { return std::floor (x); }
inline FloatLanes floorNonNegative (FloatLanes x)
{
    const FloatLanes truncated = __builtin_convertvector (__builtin_convertvector (x, IntLanes), FloatLanes);
    return x < 8388608.0f ? truncated : x;
}

inline bool anyLane (IntLanes mask)
{
    for (int l = 0; l < kLanes; ++l)
        if (mask[l] != 0)
            return true;
    return false;
}
