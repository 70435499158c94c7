// The filter engine on its own: the three filter shapes at their cutoff, the envelope follower
// and the LFO moving the cutoff, the host lock, the mix law and the engine's guards.
#include "SweepEngine.h"

#include "Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

SweepParams still (int mode = 0, float cutoff = 1000.0f, float resonance = 0.0f)
{
    SweepParams p;
    p.mode = mode;
    p.cutoff = cutoff;
    p.resonance = resonance;
    p.drive = 0.0f;
    return p;
}

std::vector<float> run (SweepEngine& engine, std::vector<float> signal, const SweepParams& params, int block = 512)
{
    for (std::size_t start = 0; start < signal.size(); start += static_cast<std::size_t> (block))
        engine.process (signal.data() + start, nullptr,
                        static_cast<int> (std::min<std::size_t> (static_cast<std::size_t> (block), signal.size() - start)), params);
    return signal;
}

// Steady-state gain in dB of a quiet sine at the given frequency (quiet, so the saturator is
// linear and the measurement is the filter's own response).
double gainDb (const SweepParams& params, double frequency, double sampleRate = kRate)
{
    SweepEngine engine;
    engine.prepare (sampleRate);
    const auto length = static_cast<std::size_t> (sampleRate / 2);
    const auto input = tindertest::sine (length, frequency, sampleRate, 0.01f);
    const auto output = run (engine, input, params);
    const auto tail = length / 2;
    return 20.0 * std::log10 (tindertest::rms (std::span (output).last (tail)) / tindertest::rms (std::span (input).last (tail)));
}

// Alternating +-amplitude: a constant level for the follower.
std::vector<float> level (std::size_t length, float amplitude)
{
    std::vector<float> out (length);
    for (std::size_t i = 0; i < length; ++i)
        out[i] = (i % 2 == 0) ? amplitude : -amplitude;
    return out;
}
} // namespace

TEST (SweepEngine, SaturatorMeetsItsBoundsFlat)
{
    struct Case
    {
        float x, expected;
    };
    const Case cases[] = { { 0.0f, 0.0f },   { 1.0f, 28.0f / 36.0f }, { -1.0f, -28.0f / 36.0f },
                           { 3.0f, 1.0f },   { -3.0f, -1.0f },        { 50.0f, 1.0f },
                           { -1.0e30f, -1.0f }, { 0.01f, 0.01f * 27.0009f / 27.0009f } };
    for (const auto& c : cases)
        EXPECT_NEAR (saturateRational (c.x), c.expected, 1.0e-6f) << c.x;
    // Zero slope where it meets the clamp, so the join has no corner.
    EXPECT_NEAR (saturateRational (2.999f), 1.0f, 1.0e-6f);
    EXPECT_LT (saturateRational (2.9f), saturateRational (2.99f));
}

TEST (SweepEngine, EachModeShapesTheSpectrumAroundTheCutoff)
{
    struct Case
    {
        const char* what;
        int mode;
        double frequency; // as a multiple of the 1 kHz cutoff
        double expectedDb, toleranceDb;
    };
    const Case cases[] = {
        // Four poles of a cutoff each: -3 dB apiece at the cutoff, 24 dB per octave beyond.
        { "low-pass passes the lows", 0, 0.1, 0.0, 0.3 },
        { "low-pass is 12 dB down at the cutoff", 0, 1.0, -12.0, 0.6 },
        { "low-pass two octaves up", 0, 4.0, -49.0, 2.0 },
        // Two poles with Q 1/2: the peak sits exactly on the cutoff.
        { "band-pass peaks at the cutoff", 1, 1.0, 0.0, 0.3 },
        { "band-pass three octaves down", 1, 0.125, -12.2, 0.5 },
        { "band-pass three octaves up", 1, 8.0, -13.0, 0.5 },
        { "high-pass is 6 dB down at the cutoff", 2, 1.0, -6.0, 0.3 },
        { "high-pass passes the highs", 2, 10.0, 0.0, 0.3 },
        { "high-pass three octaves down", 2, 0.125, -36.0, 1.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (gainDb (still (c.mode), 1000.0 * c.frequency), c.expectedDb, c.toleranceDb) << c.what;
}

TEST (SweepEngine, ResonanceSharpensTheFilterAtItsCutoff)
{
    auto sharpness = [] (int mode, float resonance)
    {
        const auto p = still (mode, 1000.0f, resonance);
        return gainDb (p, 1000.0) - std::max (gainDb (p, 500.0), gainDb (p, 2000.0));
    };
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_GT (sharpness (mode, 0.8f), sharpness (mode, 0.0f) + 6.0) << "mode " << mode;

    // Low-pass and high-pass grow a peak at the cutoff; the band-pass keeps its peak at unity
    // and narrows around it.
    EXPECT_NEAR (gainDb (still (0, 1000.0f, 0.8f), 1000.0), 12.4, 0.5);
    EXPECT_NEAR (gainDb (still (2, 1000.0f, 0.8f), 1000.0), 7.0, 0.3);
    EXPECT_NEAR (gainDb (still (1, 1000.0f, 0.8f), 1000.0), 0.0, 0.3);
}

TEST (SweepEngine, CutoffKnobMovesTheFilter)
{
    // A 2 kHz tone through the low-pass: dull with the cutoff at 500 Hz, open at 16 kHz.
    EXPECT_LT (gainDb (still (0, 500.0f), 2000.0), -40.0);
    EXPECT_GT (gainDb (still (0, 16000.0f), 2000.0), -0.5);
    // Band-pass and high-pass tune to the knob as well.
    EXPECT_NEAR (gainDb (still (1, 3000.0f), 3000.0), 0.0, 0.3);
    EXPECT_NEAR (gainDb (still (2, 200.0f), 200.0), -6.0, 0.3);
}

TEST (SweepEngine, EnvelopeFollowsTheInputAtTheSpeedsOfTheKnob)
{
    struct Case
    {
        float sens;
        double attackSeconds, releaseSeconds;
    };
    for (const auto& c : { Case { 0.0f, 0.03, 0.5 }, Case { 1.0f, 0.002, 0.06 }, Case { 0.5f, 0.016, 0.28 } })
    {
        SCOPED_TRACE ("sens " + std::to_string (c.sens));
        SweepEngine engine;
        engine.prepare (kRate);
        auto params = still();
        params.sens = c.sens;
        // A third of full scale opens the follower fully; after one time constant it is at 1 - 1/e.
        run (engine, level (static_cast<std::size_t> (c.attackSeconds * kRate), 0.4f), params);
        EXPECT_NEAR (engine.getEnvelopeLevel(), 1.0 - std::exp (-1.0), 0.01);
        run (engine, level (static_cast<std::size_t> (20 * c.attackSeconds * kRate), 0.4f), params);
        EXPECT_NEAR (engine.getEnvelopeLevel(), 1.0, 1.0e-4);
        run (engine, std::vector<float> (static_cast<std::size_t> (c.releaseSeconds * kRate)), params);
        EXPECT_NEAR (engine.getEnvelopeLevel(), std::exp (-1.0), 0.01);
    }

    // Playing at a sixth of full scale opens it halfway.
    SweepEngine engine;
    run (engine, level (48000, 1.0f / 6.0f), still());
    EXPECT_NEAR (engine.getEnvelopeLevel(), 0.5, 1.0e-3);
}

TEST (SweepEngine, EnvelopePushesTheCutoffUpOrDownByUpToFiveOctaves)
{
    struct Case
    {
        float envelope;
        float expectedHz;
    };
    const Case cases[] = {
        { 0.0f, 1000.0f },
        { 0.5f, 1000.0f * std::exp2 (2.5f) },
        { -0.5f, 1000.0f * std::exp2 (-2.5f) },
        { 1.0f, 21600.0f }, // 32 kHz, held at 0.45 of the sample rate
        { -1.0f, 31.25f },
    };
    for (const auto& c : cases)
    {
        SweepEngine engine;
        engine.prepare (kRate);
        auto params = still();
        params.envelope = c.envelope;
        params.sens = 1.0f;
        run (engine, std::vector<float> (4800), params);
        EXPECT_FLOAT_EQ (engine.getCutoff(), 1000.0f) << "silence leaves the knob's cutoff, envelope " << c.envelope;
        run (engine, level (9600, 0.5f), params);
        EXPECT_NEAR (engine.getCutoff(), c.expectedHz, 0.001f * c.expectedHz) << "envelope " << c.envelope;
        // The light shows the push: full at +4 octaves, dark at -4.
        EXPECT_NEAR (engine.getLight(), 0.5f + 0.5f * std::clamp (5.0f * c.envelope / 4.0f, -1.0f, 1.0f), 1.0e-4f)
            << c.envelope;
    }
}

TEST (SweepEngine, EnvelopeOpensTheFilterAudibly)
{
    // Loud playing through the auto-wah low-pass lets a 4 kHz tone through; quiet playing does not.
    auto params = still (0, 300.0f);
    params.envelope = 1.0f;
    params.sens = 1.0f;
    auto brightness = [&params] (float amplitude)
    {
        SweepEngine engine;
        const auto input = tindertest::sine (24000, 4000.0, kRate, amplitude);
        const auto output = run (engine, input, params);
        return tindertest::rms (std::span (output).last (12000)) / tindertest::rms (std::span (input).last (12000));
    };
    EXPECT_GT (brightness (0.5f), 0.5);
    EXPECT_LT (brightness (0.005f), 0.01);
}

TEST (SweepEngine, LfoShapesSweepThreeOctavesPerUnitOfDepth)
{
    // One LFO cycle a second; the modulation follows the wave within its 1.5 ms smoothing.
    struct Case
    {
        int shape;
        double phase;
        float expectedOctaves;
    };
    const Case cases[] = {
        { 0, 0.25, 3.0f },  { 0, 0.75, -3.0f }, { 0, 0.5, 0.0f },
        { 1, 0.0, 3.0f },   { 1, 0.5, -3.0f },  { 1, 0.25, 0.0f }, // triangle: top at the start of the cycle
        { 2, 0.25, 3.0f },  { 2, 0.75, -3.0f },
    };
    for (const auto& c : cases)
    {
        SweepEngine engine;
        auto params = still (0, 500.0f);
        params.rate = 1.0f;
        params.depth = 1.0f;
        params.shape = c.shape;
        // Start a little before the phase asked for and process up to it.
        const auto lead = static_cast<std::size_t> (0.02 * kRate);
        params.syncPhase = std::fmod (c.phase + 1.0 - 0.02, 1.0);
        run (engine, std::vector<float> (lead), params, static_cast<int> (lead));
        EXPECT_NEAR (engine.getModulation(), c.expectedOctaves, 0.05f) << "shape " << c.shape << " at " << c.phase;
        const double error = std::abs (engine.getLfoPhase() - c.phase);
        EXPECT_LT (std::min (error, 1.0 - error), 1.0e-9);
    }

    // Half the depth sweeps half as far; the cutoff follows in octaves around the knob.
    SweepEngine engine;
    auto params = still (0, 500.0f);
    params.rate = 1.0f;
    params.depth = 0.5f;
    params.syncPhase = 0.23;
    run (engine, std::vector<float> (960), params, 960);
    EXPECT_NEAR (engine.getModulation(), 1.5f, 0.02f);
    EXPECT_NEAR (engine.getCutoff(), 500.0f * std::exp2 (engine.getModulation()), 0.01f);
    EXPECT_NEAR (engine.getLight(), 0.5f + 0.5f * 1.5f / 4.0f, 0.005f);
}

TEST (SweepEngine, RandomShapeStepsToTheGeneratorsTargetsOncePerCycle)
{
    // The first targets of xorshift32 from 0x9E3779B9, scaled to -1 ... 1.
    const float expected[] = { -0.36681294f, 0.75141394f, -0.03339970f, -0.98816961f };
    SweepEngine engine;
    auto params = still();
    params.rate = 40.0f; // 1200 samples a cycle
    params.depth = 1.0f;
    params.shape = 3;
    run (engine, std::vector<float> (1199), params, 1199);
    EXPECT_EQ (engine.getRandomTarget(), 0.0f) << "no target before the first cycle ends";
    EXPECT_NEAR (engine.getModulation(), 0.0f, 1.0e-6f);

    for (float target : expected)
    {
        run (engine, std::vector<float> (1200), params, 1200);
        EXPECT_FLOAT_EQ (engine.getRandomTarget(), target);
    }
    // Approached by 1 % of the distance per sample: after a cycle the level sits on the target.
    EXPECT_NEAR (engine.getModulation(), 3.0f * expected[3], 0.01f);
}

TEST (SweepEngine, HostLockComparesPhasesRoundTheCycle)
{
    struct Case
    {
        double before, host, after;
    };
    const Case cases[] = {
        { 0.0, 0.3, 0.3 },      // far off: jump
        { 0.3, 0.31, 0.3 },     // within 0.02: leave it
        { 0.3, 0.33, 0.33 },
        { 0.995, 0.005, 0.995 }, // 0.01 apart across the wrap: leave it
        { 0.005, 0.995, 0.005 },
        { 0.99, 0.03, 0.03 },    // 0.04 apart across the wrap: jump
        { 0.5, 1.25, 0.25 },     // only the fraction counts
        { 0.5, -0.25, 0.5 },     // a negative phase (pre-roll) is ignored
        { 0.5, std::numeric_limits<double>::quiet_NaN(), 0.5 },
    };
    for (const auto& c : cases)
    {
        SweepEngine engine;
        auto params = still();
        for (double setUp : { 0.5, c.before })
        {
            params.syncPhase = setUp;
            engine.process (nullptr, nullptr, 0, params);
        }
        ASSERT_DOUBLE_EQ (engine.getLfoPhase(), c.before);
        params.syncPhase = c.host;
        engine.process (nullptr, nullptr, 0, params);
        EXPECT_DOUBLE_EQ (engine.getLfoPhase(), c.after) << c.before << " -> " << c.host;
    }
}

TEST (SweepEngine, LfoRateStaysWithinItsRangeAndKeepsTime)
{
    struct Case
    {
        float rate, expectedHz;
    };
    for (const auto& c : { Case { 0.5f, 0.5f }, Case { 40.0f, 40.0f }, Case { 1000.0f, 40.0f }, Case { 0.0f, 0.01f },
                           Case { -5.0f, 0.01f }, Case { std::numeric_limits<float>::quiet_NaN(), 0.01f } })
    {
        SweepEngine engine;
        auto params = still();
        params.rate = c.rate;
        run (engine, std::vector<float> (4800), params);
        EXPECT_NEAR (engine.getLfoPhase(), std::fmod (c.expectedHz * 0.1, 1.0), 1.0e-9) << c.rate;
    }

    // Ten minutes of a 4/7 Hz LFO at 44.1 kHz in odd blocks lands where the clock says.
    SweepEngine engine;
    engine.prepare (44100.0);
    auto params = still();
    params.rate = 4.0f / 7.0f;
    std::vector<float> block (441);
    for (int i = 0; i < 60000; ++i)
        engine.process (block.data(), nullptr, 441, params);
    const double cycles = static_cast<double> (params.rate) * 600.0;
    EXPECT_NEAR (engine.getLfoPhase(), cycles - std::floor (cycles), 1.0e-7);
}

TEST (SweepEngine, CutoffNeverLeavesTheAudibleBand)
{
    for (double rate : { 44100.0, 192000.0 })
        for (float push : { 100.0f, -100.0f, 1.0e30f, -1.0e30f })
        {
            SweepEngine engine;
            engine.prepare (rate);
            auto params = still (0, 18000.0f);
            params.envelope = push;
            params.depth = push;
            params.syncPhase = 0.25;
            run (engine, level (4800, 0.5f), params);
            const float expected = push > 0.0f ? 0.45f * static_cast<float> (rate) : 20.0f;
            EXPECT_FLOAT_EQ (engine.getCutoff(), expected) << rate << ", " << push;
            EXPECT_TRUE (engine.hasFiniteState());
        }
}

TEST (SweepEngine, MixBlendsFilteredAndDryAndOutputScalesBoth)
{
    const auto input = tindertest::noise (4096, 5, 0.5f);
    auto params = still (1, 700.0f, 0.6f);
    SweepEngine wetEngine;
    const auto wet = run (wetEngine, input, params);

    struct Case
    {
        float mix, output;
        float wetShare, dryShare;
    };
    const float minus12 = std::pow (10.0f, -12.0f / 20.0f);
    const Case cases[] = {
        { 1.0f, 0.0f, 1.0f, 0.0f },   { 0.5f, 0.0f, 1.0f, 1.0f },   { 0.25f, 0.0f, 0.5f, 1.0f },
        { 0.75f, 0.0f, 1.0f, 0.5f },  { 0.0f, 0.0f, 0.0f, 1.0f },   { 0.5f, -12.0f, minus12, minus12 },
        { 0.0f, -12.0f, 0.0f, minus12 },
    };
    for (const auto& c : cases)
    {
        SweepEngine engine;
        params.mix = c.mix;
        params.output = c.output;
        const auto output = run (engine, input, params);
        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR (output[i], c.wetShare * wet[i] + c.dryShare * input[i], 1.0e-6f)
                << "mix " << c.mix << ", output " << c.output << ", sample " << i;
    }

    // Dry only is the input itself, to the bit.
    SweepEngine engine;
    params.mix = 0.0f;
    params.output = 0.0f;
    EXPECT_EQ (run (engine, input, params), input);
}

TEST (SweepEngine, BypassFadesToTheInputItselfWhateverTheOutputLevel)
{
    const auto input = tindertest::noise (24000, 9, 0.5f);
    auto params = still (0, 400.0f, 0.7f);
    params.output = -24.0f;
    params.mix = 0.7f;
    params.engaged = false;
    // Bypassed from the first block: the input exactly.
    SweepEngine engine;
    EXPECT_EQ (run (engine, input, params), input);

    // Switched off while playing: a 10 ms fade, then the input exactly.
    SweepEngine playing;
    params.engaged = true;
    run (playing, input, params);
    params.engaged = false;
    const auto output = run (playing, input, params);
    EXPECT_NE (output[10], input[10]) << "the fade has only begun";
    for (std::size_t i = 12000; i < input.size(); ++i)
        ASSERT_EQ (output[i], input[i]) << i;
}

TEST (SweepEngine, MonoMatchesStereoWithEqualChannels)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        auto params = still (mode, 600.0f, 0.9f);
        params.envelope = 0.6f;
        params.depth = 0.4f;
        params.rate = 3.0f;
        params.drive = 0.8f;
        params.mix = 0.8f;
        const auto input = tindertest::noise (5000, 21, 0.7f);
        SweepEngine mono, stereo;
        const auto monoOut = run (mono, input, params, 333);
        auto left = input, right = input;
        for (std::size_t start = 0; start < input.size(); start += 333)
        {
            const int n = static_cast<int> (std::min<std::size_t> (333, input.size() - start));
            stereo.process (left.data() + start, right.data() + start, n, params);
        }
        EXPECT_EQ (monoOut, left) << "mode " << mode;
        EXPECT_EQ (right, left) << "mode " << mode;
    }
}

TEST (SweepEngine, BlockSizeDoesNotChangeTheSound)
{
    auto params = still (0, 500.0f, 0.8f);
    params.envelope = -0.4f;
    params.depth = 0.7f;
    params.rate = 5.0f;
    params.shape = 3;
    const auto input = tindertest::noise (3000, 4, 0.6f);
    SweepEngine whole, split;
    const auto a = run (whole, input, params, 3000);
    const auto b = run (split, input, params, 512);
    EXPECT_EQ (a, b);
}

TEST (SweepEngine, StableAtEveryExtreme)
{
    // The saturator holds what enters the filter to twice full scale, and the sharpest peak
    // (resonance 1) rings at up to 17 times that for a tone right on it; swept noise stays well
    // inside 24 dB above full scale.
    constexpr float kBound = 16.0f;
    const auto burst = tindertest::noise (2400, 3, 1.0f);
    for (double rate : { 44100.0, 192000.0 })
        for (int mode = 0; mode < 3; ++mode)
            for (float drive : { 0.0f, 1.0f })
                for (float cutoff : { 20.0f, 1000.0f, 18000.0f })
                    for (float depth : { 1.0f, -1.0f })
                        for (float envelope : { 1.0f, -1.0f })
                            for (int shape : { 0, 2 })
                            {
                                SweepEngine engine;
                                engine.prepare (rate);
                                auto params = still (mode, cutoff, 1.0f);
                                params.drive = drive;
                                params.depth = depth;
                                params.envelope = envelope;
                                params.rate = 20.0f;
                                params.shape = shape;
                                params.sens = 1.0f;
                                // Full-scale noise, a loud low tone, then silence for the tail.
                                auto input = burst;
                                const auto tone = tindertest::sine (static_cast<std::size_t> (rate / 10), 55.0, rate, 1.0f);
                                input.insert (input.end(), tone.begin(), tone.end());
                                input.resize (input.size() + static_cast<std::size_t> (rate / 10));
                                const auto output = run (engine, input, params);
                                const auto where = std::to_string (rate) + " Hz, mode " + std::to_string (mode) + ", drive "
                                                   + std::to_string (drive) + ", cutoff " + std::to_string (cutoff) + ", depth "
                                                   + std::to_string (depth) + ", envelope " + std::to_string (envelope)
                                                   + ", shape " + std::to_string (shape);
                                ASSERT_TRUE (tindertest::allFinite (output)) << where;
                                ASSERT_LT (tindertest::peak (output), kBound) << where;
                                ASSERT_TRUE (engine.hasFiniteState()) << where;
                            }
}

TEST (SweepEngine, NonFiniteInputReachesNeitherTheFilterNorTheFollower)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE ("mode " + std::to_string (mode));
        auto params = still (mode, 800.0f, 0.9f);
        params.envelope = 1.0f;
        auto input = tindertest::noise (2048, 6, 0.3f);
        input[100] = kNaN;
        input[700] = kInf;
        input[701] = -kInf;
        SweepEngine engine;
        const auto output = run (engine, input, params);
        EXPECT_TRUE (engine.hasFiniteState());
        // Filtered only: the bad samples count as silence and nothing of them comes out.
        EXPECT_TRUE (tindertest::allFinite (output));

        // With a dry share the host's samples pass as they were, and only there.
        SweepEngine blended;
        params.mix = 0.5f;
        const auto mixed = run (blended, input, params);
        EXPECT_TRUE (std::isnan (mixed[100]));
        EXPECT_EQ (mixed[700], kInf);
        EXPECT_EQ (mixed[701], -kInf);
        EXPECT_EQ (std::count_if (mixed.begin(), mixed.end(), [] (float x) { return ! std::isfinite (x); }), 3);
        EXPECT_TRUE (blended.hasFiniteState());
    }
}

TEST (SweepEngine, PrepareClearsTheFilterButKeepsTheLfoRunning)
{
    SweepEngine engine;
    auto params = still (0, 300.0f, 0.9f);
    params.rate = 2.0f;
    params.depth = 1.0f;
    params.shape = 2;
    run (engine, tindertest::noise (6000, 2, 0.5f), params);
    const double phase = engine.getLfoPhase();
    const float modulation = engine.getModulation();
    engine.prepare (96000.0);
    EXPECT_EQ (engine.getLfoPhase(), phase);
    EXPECT_EQ (engine.getModulation(), modulation);
    EXPECT_EQ (engine.getEnvelopeLevel(), 0.0f);
    // The filter starts from silence: silence in gives silence out.
    params.depth = 0.0f;
    const auto output = run (engine, std::vector<float> (64), params);
    EXPECT_EQ (tindertest::peak (output), 0.0f);
}

TEST (SweepEngine, ResetAfterAFaultStartsClean)
{
    SweepEngine engine;
    auto params = still (2, 2000.0f, 0.5f);
    params.rate = 3.0f;
    run (engine, tindertest::noise (3000, 8, 0.5f), params);
    ASSERT_TRUE (engine.hasFiniteState());
    const double phase = engine.getLfoPhase();
    engine.reset();
    EXPECT_EQ (engine.getLfoPhase(), phase);
    EXPECT_EQ (engine.getLight(), 0.5f);
    EXPECT_EQ (tindertest::peak (run (engine, std::vector<float> (256), params)), 0.0f);
}
