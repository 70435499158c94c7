/*
 * Checks the sound path from its building blocks up to whole engine renders. The block tests feed
 * polyBlep, the oscillators, the ladder filter and the lane maths directly and compare them with
 * known values, measured frequencies or the C library. The engine tests prepare a SynthEngine,
 * start notes and render into vectors, then judge the samples and the engine's own state. Many of
 * them compare two fresh engines sample by sample, which works because an engine starts from fixed
 * phases and seeds. Settings go in after prepare, and pitchBend is written straight into the
 * engine after that.
 */
#include "EngineTestSupport.h"
#include "LadderFilter.h"
#include "LaneMath.h"
#include "Oscillator.h"

#include "AllocationCounter.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

namespace
{
using enginetest::prepareEngine;
using enginetest::renderSamples;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The expected values follow a parabola on each side of the jump: -(1 - t/dt)^2 after it and the
// mirrored positive one before it. At t = 0.05 with dt = 0.1 that is -(0.5)^2 = -0.25, and at t =
// dt it has reached 0.
TEST (Oscillators, PolyBlepSmoothsTheStepOnBothSides)
{
    struct Case
    {
        float t, dt, expected;
    };
    const Case cases[] = {
        { 0.0f, 0.1f, -1.0f },   // at the jump: half of the step of 2 taken back
        { 0.05f, 0.1f, -0.25f }, // halfway through the sample after it
        { 0.95f, 0.1f, 0.25f },  // halfway through the sample before it
        { 0.5f, 0.1f, 0.0f },    // far from it
        { 0.1f, 0.1f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (polyBlep (c.t, c.dt), c.expected, 1e-6f) << "t = " << c.t;
}

// Every waveform, pulses with their offsets included, is centred on zero and stays near +-1.
TEST (Oscillators, WaveformsHaveNoDcAndStayInRange)
{
    // With an increment of 1/1000, the thousand samples cover exactly one cycle, so their mean is
    // the DC content. The half-sample offset in the phase keeps the points off a jump at phase 0.
    constexpr int kPeriod = 1000;
    constexpr float inc = 1.0f / kPeriod;
    for (int wave = 0; wave <= 5; ++wave)
    {
        SCOPED_TRACE (testing::Message() << "wave " << wave);
        double sum = 0.0;
        float peak = 0.0f;
        for (int n = 0; n < kPeriod; ++n)
        {
            const float x = oscillatorSample (wave, (static_cast<float> (n) + 0.5f) * inc, inc);
            sum += x;
            peak = std::max (peak, std::abs (x));
        }
        EXPECT_NEAR (sum / kPeriod, 0.0, 2e-3);
        // A pulse whose mean has been taken out reaches beyond 1 on its narrow side, which is why
        // the limit is above 1. The lower bound catches a waveform that is too quiet or missing.
        EXPECT_LE (peak, 1.77f);
        EXPECT_GE (peak, 0.99f);
    }
}

TEST (LadderFilter, SaturatorHoldsTheLoopInputWithinOne)
{
    // The values lie on both sides of 3, where the curve reaches its limit. 1e30 squared is beyond
    // the float range, so it also shows that the bound survives very large inputs.
    for (float u : { -100.0f, -3.0f, -1.0f, 0.0f, 0.5f, 2.9f, 3.0f, 1e30f })
    {
        const float v = ladderSaturate (u);
        EXPECT_LE (std::abs (v), 1.0f) << u;
        // The sign must be kept as well; for an input of 0 both comparisons are false, so the
        // output may not be positive.
        EXPECT_EQ (v > 0.0f, u > 0.0f) << u;
    }
    EXPECT_NEAR (ladderSaturate (3.0f), 1.0f, 1e-6f);
}

TEST (LadderFilter, PassesLowsAndCutsHighs)
{
    // A stage gain for 1 kHz at 48 kHz: 100 Hz passes near unity, 10 kHz is strongly cut.
    const float g = std::tan (3.14159265f * 1000.0f / 48000.0f);
    // Four one-pole stages have a gain of 1 / (1 + r^2)^2, where r is the ratio of the prewarped
    // frequencies. At 100 Hz r is about 0.1 and the gain about 0.98; at 10 kHz r is about 11.7 and
    // the gain about 0.00005.
    for (const auto& [frequency, minGain, maxGain] : { std::tuple { 100.0, 0.9, 1.05 }, std::tuple { 10000.0, 0.0, 0.01 } })
    {
        // The state starts from zero for each frequency, so the tail of one sine cannot leak into
        // the next measurement.
        float state[4] {};
        const auto in = tindertest::sine (48000, frequency, 48000.0, 0.1f);
        std::vector<float> out (in.size());
        for (std::size_t n = 0; n < in.size(); ++n)
            out[n] = ladderFilter (state, in[n], g, 0.0f);
        // Only the second half second is measured, after the filter's response to the sudden start
        // of the sine has died away.
        const double gain = tindertest::rms (std::span (out).subspan (24000)) / tindertest::rms (std::span (in).subspan (24000));
        EXPECT_GE (gain, minGain) << frequency;
        EXPECT_LE (gain, maxGain) << frequency;
    }
}

// With the feedback solved within the sample, the loop rings exactly at the cutoff (each
// prewarped stage shifts it by 45 degrees there), up to the highest cutoffs; near a feedback of 4
// it rings on, above it it oscillates by itself.
TEST (LadderFilter, ResonatesAtTheCutoffFrequency)
{
    constexpr double rate = 48000.0;
    // The highest cutoff is 0.4375 of the sample rate, just under the limit of 0.45 that the
    // engine applies.
    for (const double cutoff : { 500.0, 2000.0, 8000.0, 15000.0, 21000.0 })
    {
        SCOPED_TRACE (cutoff);
        const float g = static_cast<float> (std::tan (3.14159265358979 * cutoff / rate));
        float state[4] {};
        double firstCrossing = -1.0, lastCrossing = 0.0;
        int crossings = 0;
        // One small impulse starts the ringing. It is kept tiny so that the saturator acts almost
        // linearly and does not pull the frequency, and a feedback of 3.9 lets the ringing fade
        // slowly enough to be measured.
        float previous = ladderFilter (state, 1e-3f, g, 3.9f);
        for (int n = 1; n < 24000; ++n)
        {
            const float y = ladderFilter (state, 0.0f, g, 3.9f);
            // The first 100 samples are left out because they still contain the faster decaying
            // parts of the impulse response.
            if (n > 100 && (previous < 0.0f) != (y < 0.0f))
            {
                // The crossing is placed between the two samples by a straight line: from 0.3 at n
                // - 1 to -0.1 at n, it lies 0.3 / 0.4 = 0.75 of a sample after n - 1. Whole sample
                // positions would be much coarser at high cutoffs.
                const double t = n - 1 + previous / (previous - y);
                if (firstCrossing < 0.0)
                    firstCrossing = t;
                lastCrossing = t;
                ++crossings;
            }
            previous = y;
        }
        ASSERT_GT (crossings, 10);
        // A cycle has two crossings, so 11 crossings span 10 half cycles, which is 5 cycles.
        // Dividing by the samples between the first and last crossing and multiplying by the rate
        // gives Hz.
        const double measured = (crossings - 1) / 2.0 / (lastCrossing - firstCrossing) * rate;
        EXPECT_NEAR (measured / cutoff, 1.0, 0.01);
    }

    // Kicks the filter once, feeds it silence for a second and returns the level of the last 1000
    // samples, which tells whether the loop has died out, still rings or sustains itself.
    const auto tailRms = [] (float k) {
        const float g = std::tan (3.14159265f * 1000.0f / 48000.0f);
        float state[4] {};
        ladderFilter (state, 0.01f, g, k);
        std::vector<float> out (48000);
        for (auto& y : out)
            y = ladderFilter (state, 0.0f, g, k);
        return tindertest::rms (std::span (out).subspan (47000));
    };
    // The three feedbacks lie well below, just below and above the threshold of 4. Above it the
    // saturator limits the growth, so the oscillation settles at an audible level.
    EXPECT_LT (tailRms (3.5f), 1e-9);
    EXPECT_GT (tailRms (3.99f), 1e-6);
    EXPECT_GT (tailRms (5.0f), 0.1);
}

// Full emphasis and drive on the highest note, cutoff and contour wide open: finite and bounded.
TEST (LadderFilter, StableAtFullEmphasisAndDriveAtEveryRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        for (const bool poly : { false, true })
        {
            EngineSettings s;
            s.poly = poly;
            s.emphasis = 1.0f;
            s.drive = 1.0f;
            s.cutoff = 18000.0f;
            s.contour = 1.0f;
            s.keyTrack = 1.0f;
            s.level[0] = s.level[1] = s.level[2] = 1.0f;
            s.wave[0] = 3;
            s.range[1] = 4;
            s.noiseLevel = 1.0f;
            s.volume = 0.0f;
            s.modAmount = 1.0f;
            s.modFilter = 1.0f;
            SynthEngine engine;
            prepareEngine (engine, s, rate);
            // In poly mode this starts notes 120 to 127, one for each of the eight voices. In mono
            // mode the loop runs once and plays 127, the highest note.
            for (int note = 120; note < (poly ? 128 : 121); ++note)
                engine.noteOn (poly ? note : 127, 1.0f);
            const auto out = renderSamples (engine, static_cast<int> (rate * 2.0));
            EXPECT_TRUE (tindertest::allFinite (out));
            EXPECT_LT (tindertest::peak (out), 8.0f);
            // The ladder states are checked too, because a stage could grow without the output
            // showing it yet.
            for (const auto& v : engine.voices)
                for (float state : v.ladder)
                    EXPECT_LT (std::abs (state), 16.0f);
        }
    }
}

// Output of a single held note for 0.2 s.
std::vector<float> renderNote (const EngineSettings& s, float velocity, int numSamples = 9600)
{
    // A new engine for each call gives the same starting phases and random sequence, so two
    // results differ only through the settings and the velocity.
    SynthEngine engine;
    prepareEngine (engine, s);
    engine.noteOn (57, velocity);
    return renderSamples (engine, numSamples);
}

// The cutoff never goes below 16 Hz, however far key tracking or modulation push it. A low note
// with full key tracking asks for 5 Hz; it must sound like a cutoff of exactly 16 Hz (reached
// through a smaller key tracking), which in turn must not sound like 20 Hz: four poles make that a
// difference of several decibels in what passes.
TEST (LadderFilter, CutoffIsHeldAtSixteenHertz)
{
    // Only the first oscillator sounds, with contour and emphasis off, so key tracking is the one
    // thing that moves the cutoff. The first 12000 samples are dropped to leave out the onset.
    const auto render = [] (float keyTrack) {
        auto s = enginetest::steadySettings();
        s.cutoff = 20.0f;
        s.contour = 0.0f;
        s.emphasis = 0.0f;
        s.keyTrack = keyTrack;
        s.level[1] = s.level[2] = 0.0f;
        SynthEngine engine;
        prepareEngine (engine, s);
        engine.noteOn (36, 1.0f);
        auto out = renderSamples (engine, 24000);
        return std::vector<float> (out.begin() + 12000, out.end());
    };
    // Two octaves below middle C: key tracking k takes the cutoff to 20 * 2^(-2k) Hz.
    const auto trackingFor = [] (double hz) { return static_cast<float> (-std::log2 (hz / 20.0) / 2.0); };

    // Full key tracking on note 36 asks for 20 / 4 = 5 Hz, which the limit raises to 16.
    const auto floored = render (1.0f);
    // This works out to a key tracking of -log2(0.8) / 2, about 0.161, which reaches 16 Hz without
    // help from the limit.
    const auto at16 = render (trackingFor (16.0));
    const auto at20 = render (0.0f);
    // Subtracting sample by sample also catches differences in phase, which comparing two levels
    // would miss. It relies on all renders starting from the same phases.
    const auto differenceRms = [] (const std::vector<float>& a, const std::vector<float>& b) {
        std::vector<float> d (a.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            d[i] = a[i] - b[i];
        return tindertest::rms (d);
    };
    EXPECT_LT (differenceRms (floored, at16), 0.02 * tindertest::rms (at16));
    // Without this check the first comparison would prove little, as it would also pass if cutoffs
    // this low all sounded alike.
    EXPECT_GT (differenceRms (at16, at20), 0.3 * tindertest::rms (at16));
}

TEST (VoiceGain, VelocityAndVoiceModeScaleTheVoice)
{
    struct Case
    {
        bool poly;
        float velocity;
        float sensitivity;
        double expectedGain;
    };
    // The gain is 1 - (1 - velocity) * sensitivity, times 0.6 in poly mode. The last case gives (1
    // - 0.5 * 0.25) * 0.6 = 0.875 * 0.6 = 0.525.
    const Case cases[] = {
        { false, 0.5f, 0.25f, 0.875 }, { false, 0.5f, 0.0f, 1.0 }, { false, 0.0f, 1.0f, 0.0 },
        { false, 0.2f, 0.5f, 0.6 },    { true, 1.0f, 0.25f, 0.6 },  { true, 0.5f, 0.25f, 0.525 },
    };
    // With a sensitivity of 0 the velocity drops out, which makes this the full-gain voice that
    // the table's gains are relative to.
    auto reference = enginetest::steadySettings();
    reference.velocitySens = 0.0f;
    const auto full = renderNote (reference, 1.0f);
    // The ratios below divide by this level, so it must not be near zero.
    ASSERT_GT (tindertest::rms (full), 0.01);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.poly ? "poly" : "mono") << " velocity " << c.velocity << " sens "
                                         << c.sensitivity);
        auto s = enginetest::steadySettings();
        s.poly = c.poly;
        s.velocitySens = c.sensitivity;
        const auto out = renderNote (s, c.velocity);
        // The voice gain is applied after the filter and its saturation, so the waveform is only
        // scaled and the ratio of levels is the gain itself.
        EXPECT_NEAR (tindertest::rms (out) / tindertest::rms (full), c.expectedGain, 1e-4);
    }
}

TEST (Render, PhaseIncrementsFollowPitchFootageAndLimit)
{
    struct Case
    {
        const char* name;
        int note;
        int range;
        float level;
        float bend; // pitch wheel, bend range 12
        double expectedIncrement;
    };
    // Cycles per sample at 48 kHz: pitch 69 is 440 Hz and gives 440 / 48000, about 0.00917.
    const auto noteIncrement = [] (double pitch) { return 440.0 * std::pow (2.0, (pitch - 69.0) / 12.0) / 48000.0; };
    // Each footage step is 12 semitones around range 2, so A4 sounds as pitch 45 at range 0 and as
    // 93 at range 4. Note 127 at range 4 would need pitch 151, about 1.05 cycles per sample, and
    // is held at 0.45.
    const Case cases[] = {
        { "A4 at 8'", 69, 2, 1.0f, 0.0f, noteIncrement (69) },
        { "A4 at 32'", 69, 0, 1.0f, 0.0f, noteIncrement (45) },
        { "A4 at 2'", 69, 4, 1.0f, 0.0f, noteIncrement (93) },
        { "bent up an octave", 57, 2, 1.0f, 1.0f, noteIncrement (69) },
        { "highest note at 2' is limited", 127, 4, 1.0f, 0.0f, 0.45 },
        { "silent: base pitch, no footage", 69, 4, 0.0f, 0.0f, noteIncrement (69) },
        { "silent: no limit", 127, 4, 0.0f, 0.0f, noteIncrement (127) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto s = enginetest::steadySettings();
        s.range[0] = c.range;
        s.level[0] = c.level;
        s.bendRange = 12.0f;
        SynthEngine engine;
        prepareEngine (engine, s);
        engine.pitchBend = c.bend;
        engine.noteOn (c.note, 1.0f);
        renderSamples (engine, 4800); // lets the bend settle
        const float before = engine.voices[0].phase[0];
        renderSamples (engine, 1);
        // The increment is read as the phase change over a single sample. When the phase wraps in
        // that sample the difference is negative: from 0.9 to 0.1 gives -0.8, and adding 1
        // restores 0.2.
        double advance = engine.voices[0].phase[0] - before;
        if (advance < 0.0)
            advance += 1.0;
        // The phase holds only the fraction of a cycle, so whole cycles are taken out of the
        // expected value as well.
        const double expected = c.expectedIncrement - std::floor (c.expectedIncrement);
        EXPECT_NEAR (advance, expected, 2e-5 * std::max (1.0, c.expectedIncrement));
    }
}

TEST (Render, SilentOscillatorsLeaveOnlyTheFaintDither)
{
    auto s = enginetest::steadySettings();
    s.level[0] = s.level[1] = s.level[2] = 0.0f;
    s.noiseLevel = 0.0f;
    s.volume = 0.0f;
    SynthEngine engine;
    prepareEngine (engine, s);
    // The dither enters through a voice's filter input, so with no voice active the output is
    // exactly zero rather than merely faint.
    EXPECT_EQ (tindertest::peak (renderSamples (engine, 4800)), 0.0f);
    engine.noteOn (60, 1.0f);
    const auto out = renderSamples (engine, 4800);
    // With a note held, the dither must be present yet stay below 1e-4, which is -80 dB. A volume
    // of 0 dB leaves these levels unscaled.
    EXPECT_GT (tindertest::rms (out), 0.0);
    EXPECT_LT (tindertest::peak (out), 1e-4f);
}

// After the last voice ends the DC blocker's state decays towards zero; it must get there instead
// of lingering as subnormal numbers (slow on hosts that do not flush them).
TEST (Render, SilenceAfterTheLastVoiceBecomesExactZeros)
{
    auto s = enginetest::steadySettings();
    s.ampRelease = 0.01f;
    SynthEngine engine;
    prepareEngine (engine, s);
    engine.noteOn (40, 1.0f);
    renderSamples (engine, 4800);
    engine.noteOff (40);
    // The DC blocker keeps 0.9995 of its state per sample, so falling from 1 to 1e-30 takes about
    // 138000 samples, or 2.9 s. Eight seconds leave ample room for that.
    const auto tail = renderSamples (engine, 48000 * 8);
    ASSERT_FALSE (engine.voices[0].active);
    EXPECT_EQ (tindertest::countSubnormals (tail), 0u);
    // The last tenth of a second must be exact zeros; a merely small value would mean that the
    // state is still decaying.
    EXPECT_EQ (tindertest::peak (std::span (tail).last (4800)), 0.0f);
}

TEST (Render, WritesBothChannelsAndIgnoresEmptyCalls)
{
    SynthEngine engine;
    prepareEngine (engine, EngineSettings {});
    engine.noteOn (60, 1.0f);
    // The buffers start at 7, a value the synth would not produce here, so a write by the calls
    // with zero or negative lengths would show.
    std::vector<float> left (512, 7.0f), right (512, 7.0f);
    engine.render (left.data(), right.data(), 0);
    engine.render (left.data(), right.data(), -5);
    EXPECT_EQ (left[0], 7.0f);
    engine.render (left.data(), right.data(), 512);
    EXPECT_EQ (left, right);
    EXPECT_GT (tindertest::rms (left), 0.01);
}

// The block size the processor happens to split at must not change a single sample.
TEST (Render, OutputDoesNotDependOnTheBlockSplit)
{
    // The LFO's random steps and the pink noise are switched on because they carry state and
    // random draws from sample to sample, which a dependence on block boundaries would disturb.
    EngineSettings s;
    s.poly = true;
    s.modAmount = 0.5f;
    s.lfoWave = 2;
    s.noiseLevel = 0.3f;
    s.noiseColor = 1;
    std::vector<float> reference;
    // The first split becomes the reference for the others. The sizes include single samples, an
    // odd length and lengths on both sides of 64; the last block is cut short, as in 20000 = 4 *
    // 4096 + 3616.
    for (const int block : { 4096, 1, 37, 64, 65, 512 })
    {
        SCOPED_TRACE (block);
        SynthEngine engine;
        prepareEngine (engine, s);
        engine.noteOn (48, 1.0f);
        engine.noteOn (55, 0.7f);
        const auto out = renderSamples (engine, 20000, block);
        if (reference.empty())
        {
            reference = out;
            continue;
        }
        EXPECT_EQ (out, reference);
    }
}

TEST (Lifecycle, UsableFromConstructionAt48kHz)
{
    // Neither prepare nor setParameters is called on this engine, so it plays on what the
    // constructor set up.
    SynthEngine constructed;
    EXPECT_EQ (constructed.sampleRate, 48000.0f);
    constructed.noteOn (60, 1.0f);
    const auto out = renderSamples (constructed, 4800);
    EXPECT_TRUE (tindertest::allFinite (out));
    EXPECT_GT (tindertest::rms (out), 0.01);
    constructed.noteOff (60);
    renderSamples (constructed, 48000);
    EXPECT_FALSE (constructed.voices[0].active);

    // Construction is the same as a preparation for 48 kHz.
    SynthEngine a, b;
    // One engine gets settings only and the other is prepared as well; exact equality also
    // requires the same starting phases and random seeds.
    a.setParameters (EngineSettings {});
    prepareEngine (b, EngineSettings {}, 48000.0);
    a.noteOn (64, 1.0f);
    b.noteOn (64, 1.0f);
    EXPECT_EQ (renderSamples (a, 9600), renderSamples (b, 9600));
}

TEST (Lifecycle, PrepareIgnoresRatesThatAreNotPositive)
{
    // Infinity is positive but is no usable rate either, and NaN fails every comparison, so both
    // are tried along with zero and a negative rate.
    for (const double bad : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (bad);
        SynthEngine engine;
        prepareEngine (engine, EngineSettings {}, 44100.0);
        engine.noteOn (60, 1.0f);
        renderSamples (engine, 512);
        const float coeff = engine.smoothingCoeff;
        engine.prepare (bad);
        EXPECT_EQ (engine.sampleRate, 44100.0f);
        EXPECT_EQ (engine.smoothingCoeff, coeff);
        // A refused rate must leave the engine as it was: an accepted prepare would have ended
        // this voice.
        EXPECT_TRUE (engine.voices[0].active);
        const auto out = renderSamples (engine, 512);
        EXPECT_TRUE (tindertest::allFinite (out));
        EXPECT_GT (tindertest::rms (out), 0.01);
    }
}

TEST (Lifecycle, PrepareEndsEveryVoiceAndStartsFixedPhases)
{
    SynthEngine engine;
    prepareEngine (engine, EngineSettings {}, 96000.0);
    engine.noteOn (60, 1.0f);
    renderSamples (engine, 1000);
    engine.prepare (44100.0);
    // A new engine at the same rate supplies the expected phases, which shows that neither the
    // earlier note nor the earlier rate of 96 kHz leaves a trace in them.
    SynthEngine fresh;
    fresh.prepare (44100.0);
    for (std::size_t v = 0; v < engine.voices.size(); ++v)
    {
        EXPECT_FALSE (engine.voices[v].active);
        // The envelopes hold their own copy of the sample rate, so it has to be passed on to every
        // voice or segment times would be wrong.
        EXPECT_EQ (engine.voices[v].ampEnv.sampleRate, 44100.0f);
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_EQ (engine.voices[v].phase[j], fresh.voices[v].phase[j]);
            EXPECT_GE (engine.voices[v].phase[j], 0.0f);
            EXPECT_LE (engine.voices[v].phase[j], 1.0f);
        }
    }
    // Voices start at different phases from each other, although each start is repeatable.
    EXPECT_NE (engine.voices[0].phase[0], engine.voices[1].phase[0]);
}

// A NaN or infinity reaching the engine, through the settings or straight into its state, is
// gone after one block: the engine keeps sounding with finite output.
TEST (Robustness, RecoversFromNonFiniteValuesWithinOneBlock)
{
    struct Case
    {
        const char* name;
        // Runs after 4800 samples of normal playing and just before the settings are applied. It
        // may spoil the settings, which are then sent after every block, or the engine's state,
        // which is spoiled only once.
        std::function<void (SynthEngine&, EngineSettings&)> poison;
        bool settingsOnly; // the output must then equal that of an engine never poisoned
    };
    // A case marked true passes only if the bad value changes nothing in the sound, as when the
    // last usable value stays in effect. The garbage range is marked false because it may end up
    // as a different footage.
    const Case cases[] = {
        { "cutoff NaN", [] (SynthEngine&, EngineSettings& s) { s.cutoff = kNaN; }, true },
        { "emphasis infinite", [] (SynthEngine&, EngineSettings& s) { s.emphasis = kInf; }, true },
        { "drive NaN", [] (SynthEngine&, EngineSettings& s) { s.drive = kNaN; }, true },
        { "volume NaN", [] (SynthEngine&, EngineSettings& s) { s.volume = kNaN; }, true },
        { "level NaN", [] (SynthEngine&, EngineSettings& s) { s.level[1] = kNaN; }, true },
        { "tune infinite", [] (SynthEngine&, EngineSettings& s) { s.tune[2] = -kInf; }, true },
        { "sustain NaN", [] (SynthEngine&, EngineSettings& s) { s.ampSustain = kNaN; s.filterSustain = kNaN; }, true },
        { "release NaN", [] (SynthEngine&, EngineSettings& s) { s.ampRelease = kNaN; }, true },
        { "LFO rate NaN", [] (SynthEngine&, EngineSettings& s) { s.lfoRate = kNaN; s.modAmount = kNaN; }, true },
        { "glide NaN", [] (SynthEngine&, EngineSettings& s) { s.glide = kNaN; }, true },
        { "range garbage", [] (SynthEngine&, EngineSettings& s) { s.range[0] = std::numeric_limits<int>::min(); }, false },
        { "pitch bend NaN", [] (SynthEngine& e, EngineSettings&) { e.pitchBend = kNaN; }, false },
        { "mod wheel infinite", [] (SynthEngine& e, EngineSettings&) { e.modWheel = kInf; }, false },
        { "ladder state NaN", [] (SynthEngine& e, EngineSettings&) { e.voices[0].ladder[2] = kNaN; }, false },
        { "ladder state infinite", [] (SynthEngine& e, EngineSettings&) { e.voices[1].ladder[0] = kInf; }, false },
        { "DC blocker infinite", [] (SynthEngine& e, EngineSettings&) { e.dcOutput = kInf; }, false },
        { "smoothed cutoff NaN", [] (SynthEngine& e, EngineSettings&) { e.log2Cutoff = kNaN; }, false },
        { "pitch NaN", [] (SynthEngine& e, EngineSettings&) { e.voices[0].currentPitch = kNaN; }, false },
        { "phase NaN", [] (SynthEngine& e, EngineSettings&) { e.voices[1].phase[0] = kNaN; }, false },
        { "envelope level NaN", [] (SynthEngine& e, EngineSettings&) { e.voices[0].filterEnv.level = kNaN; }, false },
        { "LFO NaN", [] (SynthEngine& e, EngineSettings&) { e.lfoPhase = kNaN; e.lfoValue = kNaN; }, false },
        { "pink noise NaN", [] (SynthEngine& e, EngineSettings&) { e.pink[1] = kNaN; }, false },
    };

    EngineSettings base;
    base.poly = true;
    base.noiseLevel = 0.2f;
    base.noiseColor = 1;
    base.modAmount = 0.3f;
    base.glide = 0.05f;

    // Plays two held notes, applies the poison if there is one and returns the next 20 blocks.
    // With a null pointer it yields the undisturbed reference from the same sequence of calls.
    const auto play = [&] (SynthEngine& engine, const std::function<void (SynthEngine&, EngineSettings&)>* poison) {
        prepareEngine (engine, base);
        engine.noteOn (48, 1.0f);
        engine.noteOn (60, 0.8f);
        renderSamples (engine, 4800);
        auto s = base;
        if (poison != nullptr)
            (*poison) (engine, s);
        engine.setParameters (s);
        std::vector<float> out;
        for (int block = 0; block < 20; ++block)
        {
            auto b = renderSamples (engine, 512);
            out.insert (out.end(), b.begin(), b.end());
            engine.setParameters (s);
        }
        return out;
    };

    SynthEngine clean;
    const auto reference = play (clean, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SynthEngine engine;
        const auto out = play (engine, &c.poison);
        // Spoiled state may still be heard in the first block, so the finite check starts after
        // it. The settings cases are stricter, since their whole output is compared with the
        // reference.
        const std::span<const float> afterFirstBlock = std::span (out).subspan (512);
        EXPECT_TRUE (tindertest::allFinite (afterFirstBlock));
        // The last block must still be audible and both voices active, so going silent does not
        // count as a recovery.
        EXPECT_GT (tindertest::rms (afterFirstBlock.subspan (afterFirstBlock.size() - 512)), 0.01);
        EXPECT_TRUE (engine.voices[0].active && engine.voices[1].active);
        if (c.settingsOnly)
        {
            EXPECT_EQ (out, reference);
        }
    }
}

TEST (Robustness, RenderAndNoteEventsAllocateNothingAfterPrepare)
{
    for (const auto& [poly, lanePath] : { std::pair { false, LanePath::sse2 }, std::pair { true, LanePath::sse2 },
                                         std::pair { false, LanePath::avx2 }, std::pair { true, LanePath::avx2 } })
    {
        // Declared inside the loop body, so the previous path is restored after each combination,
        // including one that is skipped.
        const enginetest::ScopedLanePath path (lanePath);
        if (! path.available())
            continue; // the lane rendering test reports the missing path
        SCOPED_TRACE (poly ? "poly" : "mono");
        SCOPED_TRACE (enginetest::lanePathName (lanePath));
        EngineSettings s;
        s.poly = poly;
        s.glide = 0.1f;
        s.noiseLevel = 0.5f;
        s.noiseColor = 1;
        s.modAmount = 0.5f;
        SynthEngine engine;
        prepareEngine (engine, s);
        // The buffers are created before the counter because they allocate themselves; the counter
        // is stopped before the checks for the same reason.
        std::vector<float> left (512), right (512);

        tindertest::AllocationCounter counter;
        for (int block = 0; block < 50; ++block)
        {
            // Cutoff and release change in each block, so the work of taking over new settings is
            // counted along with rendering.
            s.cutoff = 200.0f + 100.0f * static_cast<float> (block);
            s.ampRelease = 0.05f + 0.01f * static_cast<float> (block);
            engine.setParameters (s);
            // Every key held at once fills the whole note stack.
            for (int note = 0; note < 128; ++note)
                engine.noteOn ((note * 37 + block) % 128, 1.0f);
            engine.render (left.data(), right.data(), 200);
            // Only the even keys are released; the odd ones stay held and are pressed again in the
            // next block, which covers repeated note ons for a held key.
            for (int note = 0; note < 128; note += 2)
                engine.noteOff (note);
            engine.render (left.data() + 200, right.data() + 200, 312);
        }
        counter.stop();
        EXPECT_EQ (counter.count(), 0u);
        EXPECT_TRUE (tindertest::allFinite (left));
    }
}
} // namespace

namespace
{
// Distance in units in the last place between two positive floats.
std::int64_t ulpDistance (float a, float b)
{
    // Read as integers, the bits of positive floats have the same order as the floats, and
    // neighbours differ by 1. Subtracting the two integers therefore counts the steps between
    // them.
    std::int32_t ia, ib;
    std::memcpy (&ia, &a, sizeof a);
    std::memcpy (&ib, &b, sizeof b);
    // One side is widened to 64 bits first, so the subtraction cannot overflow.
    return std::abs (static_cast<std::int64_t> (ia) - ib);
}

// The lane functions must stay within a few units in the last place of the C library's over the
// ranges the engine uses them on (2e-7 relative at most for tan), and give the same bits in a
// lane as for a plain float.
TEST (LaneMath, Exp2AndTanStayWithinAFewUnitsInTheLastPlaceOfTheLibrary)
{
    // Each case holds the same function three ways: the library's as the yardstick, the one for a
    // plain float, and the one that works on all lanes at once.
    struct Case
    {
        const char* name;
        float (*reference) (float);
        float (*scalar) (float);
        FloatLanes (*lanes) (FloatLanes);
        float from, to;
        std::int64_t maxUlps;
    };
    // std::exp2 and std::tan are overloaded; these lambdas pick the float overload and convert to
    // the plain function pointers that the table stores.
    const auto exp2 = [] (float x) { return std::exp2 (x); };
    const auto tan = [] (float x) { return std::tan (x); };
    const Case cases[] = {
        { "exp2 over oscillator pitches", exp2, exp2Lanes<float>, exp2Lanes<FloatLanes>, -12.0f, 12.0f, 1 },
        { "exp2 over cutoffs", exp2, exp2Lanes<float>, exp2Lanes<FloatLanes>, -40.0f, 40.0f, 1 },
        { "exp2 near whole numbers", exp2, exp2Lanes<float>, exp2Lanes<FloatLanes>, 4.99f, 5.01f, 1 },
        { "tan of small angles", tan, tanLanes<float>, tanLanes<FloatLanes>, 1e-5f, 0.01f, 2 },
        { "tan up to 0.45 pi", tan, tanLanes<float>, tanLanes<FloatLanes>, 0.0f, 1.4138f, 3 },
        { "tan around pi / 4", tan, tanLanes<float>, tanLanes<FloatLanes>, 0.78f, 0.79f, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        constexpr int kPoints = 200000;
        std::int64_t worst = 0;
        for (int n = 0; n < kPoints; n += kLanes)
        {
            FloatLanes x {};
            // Each lane gets its own point, so a result that ended up in the wrong lane would be
            // noticed.
            for (int l = 0; l < kLanes; ++l)
                x[l] = c.from + (c.to - c.from) * static_cast<float> (n + l) / kPoints;
            const FloatLanes y = c.lanes (x);
            for (int l = 0; l < kLanes; ++l)
            {
                // Lane and plain float must match exactly, because the voice-by-voice reference
                // rendering uses the plain functions; only the distance to the library has a
                // tolerance.
                ASSERT_EQ (y[l], c.scalar (x[l])) << x[l];
                worst = std::max (worst, ulpDistance (y[l], c.reference (x[l])));
            }
        }
        EXPECT_LE (worst, c.maxUlps);
    }
    // Whole exponents must give exact powers of two, so octaves stay exact.
    EXPECT_EQ (exp2Lanes (0.0f), 1.0f);
    EXPECT_EQ (exp2Lanes (10.0f), 1024.0f);
    EXPECT_EQ (exp2Lanes (-3.0f), 0.125f);
    // 2^200 is above the largest float and 2^-200 below the smallest subnormal, so the ends must
    // go to infinity and zero instead of wrapping the exponent into an ordinary number.
    EXPECT_EQ (exp2Lanes (200.0f), std::numeric_limits<float>::infinity());
    EXPECT_EQ (exp2Lanes (-200.0f), 0.0f);
    // A NaN has to come out as NaN and not be turned into an ordinary number by the limits on the
    // range.
    EXPECT_TRUE (std::isnan (exp2Lanes (kNaN)));
    EXPECT_EQ (tanLanes (0.0f), 0.0f);
}
} // namespace
