#pragma once
// Numeric guards that the echo and the spring share: values from hosts and saved state reach
// them unchecked, and a line may be shorter than the reach of a read.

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
} // namespace effect_math
