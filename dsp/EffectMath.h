#pragma once
// Numeric guards and small conversions that the echo, the spring and the pedals' engines share:
// values from hosts and saved state reach them unchecked, and a line may be shorter than the
// reach of a read.

#include <algorithm>
#include <cmath>

namespace effect_math
{
// Twice the fastest rate audio interfaces run at. Beyond it a rate is as unusable as one of 0:
// the lines grow with the rate, and their lengths must fit an int.
inline constexpr double kMaxSampleRate = 1536000.0;
// Below it a rate is no audio rate at all; far below it, it rounds to a float 0 whose inverse
// is infinite, and the phases and filters built on that go NaN.
inline constexpr double kMinSampleRate = 1.0;

// False for rates below kMinSampleRate, above kMaxSampleRate, and NaN.
inline bool isUsableSampleRate (double sampleRate) noexcept
{
    return sampleRate >= kMinSampleRate && sampleRate <= kMaxSampleRate;
}

// Explicit min/max rather than std::clamp: a line shorter than five samples gives hi < lo, which
// std::clamp does not allow (the result is then hi).
inline float limit (float x, float lo, float hi) noexcept { return std::min (std::max (x, lo), hi); }

// The on switch of an effect: switched off it leaves the audio as it is; switched on again it
// starts from silence, so no stale repeats or tail come back. Returns whether the effect runs.
template <typename Reset>
inline bool engage (bool on, bool& active, Reset&& reset) noexcept
{
    if (! on)
    {
        active = false;
        return false;
    }
    if (! active)
    {
        reset();
        active = true;
    }
    return true;
}

// A non-finite setting would spread through every sample; the caller names what plays instead.
inline float finiteOr (float x, float fallback) noexcept { return std::isfinite (x) ? x : fallback; }

// Clamps like std::clamp but sends NaN to the low end: a NaN parameter (hosts can send one, and
// a saved state can hold one) must not reach a filter coefficient.
inline float clampOrLow (float value, float low, float high) noexcept
{
    return value >= low ? std::min (value, high) : low;
}

inline float decibelsToGain (float decibels) noexcept
{
    return std::pow (10.0f, decibels / 20.0f);
}

// One-pole smoothing coefficient of a time constant in seconds: s += (target - s) * c reaches
// 1 - 1/e of a step after that time.
inline float timeCoefficient (float seconds, float rate) noexcept
{
    return 1.0f - std::exp (-1.0f / (seconds * rate));
}
} // namespace effect_math
