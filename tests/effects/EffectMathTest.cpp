/*
 * Checks the scalar helpers behind the effects: limiting with a defined answer for NaN, decibels
 * to gain, and the one-pole coefficient for a time constant.
 */
#include "EffectMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (EffectMath, ClampOrLowSendsNaNToTheLowEndAndLimitsEverythingElse)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case { float value, expected; };
    const Case cases[] = {
        { nan, -0.5f }, { -nan, -0.5f }, { -inf, -0.5f }, { inf, 2.0f },
        { -3.0f, -0.5f }, { 5.0f, 2.0f }, { -0.5f, -0.5f }, { 2.0f, 2.0f }, { 0.25f, 0.25f },
    };
    // Exact comparison holds because each answer is one of the bounds or the value itself.
    for (const auto& c : cases)
        EXPECT_EQ (effect_math::clampOrLow (c.value, -0.5f, 2.0f), c.expected) << c.value;
}

TEST (EffectMath, GainAndTimeConstantFollowTheirLaws)
{
    EXPECT_NEAR (effect_math::decibelsToGain (0.0f), 1.0f, 1.0e-7f);
    EXPECT_NEAR (effect_math::decibelsToGain (-20.0f), 0.1f, 1.0e-7f);
    EXPECT_NEAR (effect_math::decibelsToGain (20.0f * std::log10 (0.5f)), 0.5f, 1.0e-7f);

    // A one-pole driven by a unit step covers 1 - 1/e of it in the time constant.
    const float rate = 48000.0f;
    const float c = effect_math::timeCoefficient (0.01f, rate);
    float s = 0.0f;
    // 480 steps are 0.01 s at 48 kHz, so s should reach about 0.632; the tolerance also admits the
    // approximation c = 1/480.
    for (int i = 0; i < 480; ++i)
        s += (1.0f - s) * c;
    EXPECT_NEAR (s, 1.0f - std::exp (-1.0f), 2.0e-3f);
}
