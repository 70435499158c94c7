// The engine's stages on their own: the four curves and the crush clock.
#include "DriveEngine.h"
#include "FastTanh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Feeds eight copies of x through a fresh engine, so no crush clock state carries over between
// cases, and returns the last output. The null second pointer means one channel.
float shape (int mode, float x, float bias = 0.0f, float bits = 8.0f)
{
    DriveEngine engine;
    engine.prepare (48000.0, 0, 64);
    DriveParams params;
    params.mode = mode;
    params.bias = bias;
    params.bits = bits;
    params.crushRate = 48000.0f;
    // Crush takes a new value once its clock has run a full hold step (four oversampled samples).
    float samples[8];
    std::fill (std::begin (samples), std::end (samples), x);
    engine.processShaper (samples, nullptr, 8, params);
    return samples[7];
}
} // namespace

TEST (DriveEngine, CurvesAtTheirDefiningPoints)
{
    struct Case
    {
        const char* what;
        int mode;
        float x, bias, bits;
        float expected;
    };
    // Bias joins the input before the curve's gain: tape gives tanh (0.8 * (0 + 0.25)) = tanh
    // (0.2), and fuzz uses z = 1.5 * (x + bias), so x = 0.5 and bias = 0.5 both give z = 0.75. The
    // fuzz fraction z (z² + 27) / (9 z² + 27) reaches exactly 1 at z = 3, hence 0.9 from there on.
    // Overdrive's negative limit is 0.9 / 0.75 = 1.2. Crush rounds tanh (x) to steps of 1 /
    // 2^(bits - 1): at 2 bits, 0.3 gives 0.291 * 2 = 0.58, which rounds to 1 and returns 0.5.
    const Case cases[] = {
        { "tape is tanh of 0.8 x", 0, 1.0f, 0.0f, 8.0f, std::tanh (0.8f) },
        { "tape saturates at 1", 0, 50.0f, 0.0f, 8.0f, 1.0f },
        { "tape with bias", 0, 0.0f, 0.25f, 8.0f, std::tanh (0.2f) },
        { "overdrive positive half is tanh", 1, 0.5f, 0.0f, 8.0f, std::tanh (0.5f) },
        { "overdrive negative half is softer", 1, -0.5f, 0.0f, 8.0f, 0.9f * std::tanh (-0.375f) / 0.75f },
        { "overdrive negative half saturates at -1.2", 1, -100.0f, 0.0f, 8.0f, -1.2f },
        { "overdrive bias shifts the knee", 1, -0.1f, 0.1f, 8.0f, 0.0f },
        { "fuzz flat top at z = 3", 2, 2.0f, 0.0f, 8.0f, 0.9f },
        { "fuzz clamps beyond", 2, 40.0f, 0.0f, 8.0f, 0.9f },
        { "fuzz bottom", 2, -40.0f, 0.0f, 8.0f, -0.9f },
        { "fuzz inside", 2, 0.5f, 0.0f, 8.0f, 0.9f * 0.75f * (0.5625f + 27.0f) / (9.0f * 0.5625f + 27.0f) },
        { "fuzz with bias", 2, 0.0f, 0.5f, 8.0f, 0.9f * 0.75f * (0.5625f + 27.0f) / (9.0f * 0.5625f + 27.0f) },
        { "crush 2 bits: steps of 1/2", 3, 0.3f, 0.0f, 2.0f, 0.5f },
        { "crush 2 bits, below half a step", 3, 0.2f, 0.0f, 2.0f, 0.0f },
        { "crush 8 bits", 3, 0.3f, 0.0f, 8.0f, std::round (std::tanh (0.3f) * 128.0f) / 128.0f },
        { "crush bits beyond 16 count as 16", 3, 0.3f, 0.0f, 40.0f, std::round (std::tanh (0.3f) * 32768.0f) / 32768.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (shape (c.mode, c.x, c.bias, c.bits), c.expected, 1.0e-6f) << c.what;
}

TEST (DriveEngine, CrushHoldsEachValueForItsRate)
{
    struct Case
    {
        double sampleRate;
        float crushRate;
        int period; // oversampled samples per held value
    };
    // The period is 4 * sampleRate / crushRate, so 48000 and 12000 give 16. The last case asks for
    // more than the sample rate and must still hold for four samples.
    const Case cases[] = { { 48000.0, 48000.0f, 4 }, { 48000.0, 12000.0f, 16 }, { 96000.0, 48000.0f, 8 },
                           { 48000.0, 1000.0f, 192 }, { 48000.0, 200000.0f, 4 } };
    for (const auto& c : cases)
    {
        DriveEngine engine;
        engine.prepare (c.sampleRate, 0, 1024);
        DriveParams params;
        params.mode = 3;
        params.bits = 16.0f;
        params.crushRate = c.crushRate;
        // The ramp has to climb by more than one 16-bit step (about 0.00003) per sample even where
        // tanh flattens it. Near its top of 0.82 it still rises about 0.0002, so each newly held
        // value differs from the one before and shows up as a change.
        std::vector<float> ramp (2048);
        for (std::size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = 0.0004f * static_cast<float> (i);
        auto right = ramp;
        engine.processShaper (ramp.data(), right.data(), static_cast<int> (ramp.size()), params);

        std::vector<std::size_t> changes;
        for (std::size_t i = 1; i < ramp.size(); ++i)
            if (ramp[i] != ramp[i - 1])
                changes.push_back (i);
        // With fewer than two changes the loop below would compare nothing and pass. Measuring
        // from change to change also leaves the clock's starting phase out of the result.
        ASSERT_GE (changes.size(), 3u) << c.crushRate;
        for (std::size_t k = 1; k < changes.size(); ++k)
            EXPECT_EQ (changes[k] - changes[k - 1], static_cast<std::size_t> (c.period)) << c.crushRate << " Hz at " << c.sampleRate;
        EXPECT_EQ (right, ramp) << "both channels share one clock";
    }
}

TEST (DriveEngine, PreStageDrivesTheFullSignalOnlyWithoutLowKeep)
{
    // With low keep off the driven signal is the input times the drive gain; with it on, the
    // lows are taken out before the gain (and added back, clean, after the shaper).
    struct Case
    {
        float lowKeep;
        bool split;
    };
    // The cases on either side of 20 fix where the split switches on.
    for (const auto& c : { Case { 0.0f, false }, Case { 19.9f, false }, Case { 20.0f, true }, Case { 300.0f, true } })
    {
        DriveEngine engine;
        engine.prepare (48000.0, 0, 4096);
        DriveParams params;
        params.drive = 20.0f;
        params.lowKeep = c.lowKeep;
        // A drive of 20 dB is a gain of 10, so 0.1 comes out as 1.0 when nothing is split off. The
        // length, about 85 ms, lets the low band settle before the last sample is read.
        std::vector<float> dc (4096, 0.1f);
        engine.processPre (dc.data(), nullptr, 4096, params);
        if (c.split)
            EXPECT_LT (std::abs (dc.back()), 0.01f) << c.lowKeep << ": a steady input is all low band";
        else
            EXPECT_FLOAT_EQ (dc.back(), 1.0f) << c.lowKeep;
    }
}

TEST (DriveEngine, FastTanhFollowsTanhEverywhere)
{
    double worst = 0.0;
    float previous = -1.0f;
    // Covers -20 to 20 in steps of 0.00005. Computing x from an integer keeps rounding errors from
    // adding up along the sweep.
    for (int k = -400000; k <= 400000; ++k)
    {
        const float x = static_cast<float> (k) * 5.0e-5f;
        const float y = fastTanh (x);
        worst = std::max (worst, std::abs (static_cast<double> (y) - std::tanh (static_cast<double> (x))));
        // Equal neighbours are allowed, since the curve goes flat once it saturates. Starting
        // previous at -1 also checks that the first value is not below -1.
        ASSERT_GE (y, previous) << "not monotonic at " << x; // a shaper must not fold back
        previous = y;
    }
    EXPECT_LT (worst, 3.0e-7);

    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float x, expected;
    };
    const Case cases[] = { { 0.0f, 0.0f }, { 1.0e-30f, 0.0f }, { -1.0e-30f, -0.0f }, { 1.0e-7f, 1.0e-7f },
                           { 50.0f, 1.0f }, { -3.0e38f, -1.0f }, { inf, 1.0f }, { -inf, -1.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (fastTanh (c.x), c.expected, 3.0e-7f) << c.x;
    // NaN equals nothing, so this fails if it comes through; the absolute value accepts either
    // sign.
    EXPECT_EQ (std::abs (fastTanh (std::numeric_limits<float>::quiet_NaN())), 1.0f) << "NaN saturates rather than spreading";
}
