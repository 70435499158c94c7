#pragma once
// A group of floats that the compiler processes as one SIMD value: the engine renders its voices
// side by side, one voice per lane. Every operation works lane by lane with exactly the IEEE
// arithmetic of the scalar code, so a voice sounds the same whichever lane, and whichever width of
// group, it is in.
//
// The building blocks (oscillators, envelope, ladder) are written once as templates over the
// value type and used both with plain floats and with lanes of any width; the helpers below give
// them all the same spelling.

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The value types of a group of Width voices. Four lanes fill an SSE2 register, eight an AVX2
// one; a group wider than the registers the code is compiled for would be split, and badly.
template <int Width>
struct Lanes
{
    static constexpr int width = Width;
    typedef float Float __attribute__ ((vector_size (Width * sizeof (float))));
    typedef std::int32_t Int __attribute__ ((vector_size (Width * sizeof (std::int32_t))));
};

// One width for code that keeps it throughout (the drum engine): as wide as the registers the
// file is compiled for, four lanes with SSE, eight where it enables AVX.
#if defined(__AVX__)
constexpr int kLanes = 8;
#else
constexpr int kLanes = 4;
#endif
using FloatLanes = Lanes<kLanes>::Float;
using IntLanes = Lanes<kLanes>::Int;

// The SIMD lane types (the vector extension subscripts them; a plain float has no subscript).
template <typename F>
concept LaneVector = requires (F v) {
    { v[0] } -> std::convertible_to<float>;
} && ! std::is_pointer_v<F>;

// The integer type with the float type's shape: the result of comparing two values.
template <typename F>
struct IntOfFloat
{
    using Type = decltype (F {} < F {});
};
template <>
struct IntOfFloat<float>
{
    using Type = std::int32_t;
};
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
template <LaneVector F>
inline F absolute (F x)
{
    return floatFromBits<F> (bitsOf (x) & 0x7fffffff);
}

// Same operand order as std::min and std::max, so both forms agree on every input.
inline float minimum (float a, float b) { return std::min (a, b); }
template <LaneVector F>
inline F minimum (F a, F b)
{
    return b < a ? b : a;
}
inline float maximum (float a, float b) { return std::max (a, b); }
template <LaneVector F>
inline F maximum (F a, F b)
{
    return a < b ? b : a;
}

// Largest whole number not above x, for x >= 0 (NaN and infinity pass through, as with
// std::floor). From 2^23 on every float is a whole number already.
inline float floorNonNegative (float x) { return std::floor (x); }
template <LaneVector F>
inline F floorNonNegative (F x)
{
    const F truncated = __builtin_convertvector (__builtin_convertvector (x, IntOf<F>), F);
    return x < 8388608.0f ? truncated : x;
}

// Whether a comparison held in any lane (or, for plain values, held).
inline bool anyLane (bool holds) { return holds; }
template <LaneVector I>
inline bool anyLane (I mask)
{
    // Folded into 64-bit words, which the compiler ORs and tests in a few instructions.
    std::uint64_t words[sizeof mask / sizeof (std::uint64_t)];
    std::memcpy (words, &mask, sizeof mask);
    std::uint64_t any = 0;
    for (const std::uint64_t word : words)
        any |= word;
    return any != 0;
}
