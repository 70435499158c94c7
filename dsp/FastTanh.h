#pragma once
// tanh for inner loops (the Drive's shapers, the Echo's feedback saturators). std::tanh is a
// library call the compiler cannot vectorise and took about a quarter of the Drive's time; this
// form stays within 3e-7 of it over the whole float range (below the resolution of a 24-bit
// converter) and vectorises.
//
// tanh |x| = 1 - 2 / (e^(2|x|) + 1), with e^y = 2^n * 2^f for the nearest integer n and
// |f| <= 1/2, and 2^f from its Taylor series to degree 6 (error below 2e-7).

#include <bit>
#include <cmath>
#include <cstdint>

// min(|x|, limit) for a limit >= 0; NaN gives the limit. Compared as integers: the bit patterns
// of non-negative floats order like their values (NaN above infinity), and unlike a float
// comparison an integer one can become a select under the default floating-point exception
// rules, which lets the loops around it vectorise.
inline float limitMagnitude (float x, float limit) noexcept
{
    const auto magnitude = std::bit_cast<std::int32_t> (std::fabs (x));
    const auto bound = std::bit_cast<std::int32_t> (limit);
    return std::bit_cast<float> (magnitude < bound ? magnitude : bound);
}

inline float fastTanh (float x) noexcept
{
    // From 10 on, tanh is 1 in float.
    const float a = limitMagnitude (x, 10.0f);

    const float y = 2.0f * a * 1.44269504089f; // 2|x| in powers of two, 0 to 29
    const int n = static_cast<int> (y + 0.5f);
    const float f = (y - static_cast<float> (n)) * 0.69314718056f;
    // Estrin's scheme rather than Horner's: the same polynomial in three dependent steps instead
    // of six, which matters where the loop around it runs one sample at a time (the echo's
    // feedback path).
    const float f2 = f * f;
    const float f4 = f2 * f2;
    const float p = (1.0f + f) + f2 * (0.5f + f * (1.0f / 6.0f))
                    + f4 * ((1.0f / 24.0f + f * (1.0f / 120.0f)) + f2 * (1.0f / 720.0f));
    const float e = std::bit_cast<float> (std::bit_cast<std::int32_t> (p) + (n << 23));

    return std::copysign (1.0f - 2.0f / (e + 1.0f), x);
}
