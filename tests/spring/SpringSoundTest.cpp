// What the Spring sounds like: decay times against the Decay setting, freeze, shimmer, the mix,
// width, output and pre-delay laws, the bypass tail, and continuity across host block sizes.
#include "ScalarSpringEngine.h"
#include "SpringRig.h"

#include "Signals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace springtest;

namespace
{
constexpr const char* kTypeNames[] = { "Spring", "Plate", "Hall", "Shimmer" };

// Band-pass (constant 0 dB peak, about an octave wide) in double precision.
std::vector<float> octaveBand (std::span<const float> x, double hz, double rate)
{
    const double w = 2.0 * 3.14159265358979323846 * hz / rate;
    const double alpha = std::sin (w) / (2.0 * 1.4);
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos (w) / a0, a2 = (1.0 - alpha) / a0;
    std::vector<float> y (x.size());
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double out = b0 * x[i] + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x[i];
        y2 = y1;
        y1 = out;
        y[i] = static_cast<float> (out);
    }
    return y;
}

// Reverberation time from the backward-integrated energy of both channels, by a least-squares
// line through its -5 to -25 dB stretch, extrapolated to 60 dB.
double reverberationTime (const Channels& y, double rate)
{
    const std::size_t n = y[0].size();
    std::vector<double> remaining (n + 1, 0.0);
    for (std::size_t i = n; i-- > 0;)
        remaining[i] = remaining[i + 1] + static_cast<double> (y[0][i]) * y[0][i] + static_cast<double> (y[1][i]) * y[1][i];
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0, count = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double db = 10.0 * std::log10 (remaining[i] / remaining[0]);
        if (db <= -5.0 && db >= -25.0)
        {
            const double t = static_cast<double> (i) / rate;
            sx += t;
            sy += db;
            sxx += t * t;
            sxy += t * db;
            count += 1.0;
        }
    }
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    return -60.0 / slope;
}

Channels noiseBurst (std::size_t length, std::size_t burst, std::uint32_t seed = 3)
{
    auto io = silence (length);
    const auto left = tindertest::noise (burst, seed, 0.5f);
    const auto right = tindertest::noise (burst, seed + 1, 0.5f);
    std::copy (left.begin(), left.end(), io[0].begin());
    std::copy (right.begin(), right.end(), io[1].begin());
    return io;
}

} // namespace

TEST (SpringSound, AHostBlockLongerThanPreparedEqualsTheSameAudioInPreparedBlocks)
{
    for (int type = 0; type < 4; ++type)
    {
        const Channels input = { tindertest::noise (3000, 11, 0.5f), tindertest::noise (3000, 12, 0.5f) };
        Channels outputs[2];
        for (int run = 0; run < 2; ++run)
        {
            SpringRig rig (512);
            rig.set ("type", static_cast<float> (type));
            rig.set ("predelay", 40.0f);
            rig.set ("mix", 0.6f);
            outputs[run] = rig.render (input, run == 0 ? 3000 : 512);
        }
        EXPECT_EQ (outputs[0], outputs[1]) << kTypeNames[type];
    }
}

TEST (SpringSound, EveryTypeChoiceReachesItsOwnReverb)
{
    // Through the processor, each type sounds as the engine's own: a choice that lands on
    // another type, or cannot be reached at all, fails.
    const auto input = noiseBurst (24000, 2400);
    for (int type = 0; type < 4; ++type)
    {
        SpringRig rig (512);
        rig.set ("type", static_cast<float> (type));
        const auto output = rig.render (input, 512);
        const auto raw = [&rig] (const char* id) { return rig.spring.parameters.getRawParameterValue (id)->load(); };
        for (int other = 0; other < 4; ++other)
        {
            SpringParams p;
            p.type = other;
            p.decay = raw ("decay");
            p.predelay = raw ("predelay");
            p.tone = raw ("tone");
            p.mod = raw ("mod");
            p.lowcut = raw ("lowcut");
            p.width = raw ("width");
            p.mix = raw ("mix");
            p.outputDb = raw ("output");
            SpringEngine engine;
            engine.prepare (kRate, 512);
            auto expected = input;
            run (engine, expected, p);
            EXPECT_EQ (output == expected, other == type) << kTypeNames[type] << " against " << kTypeNames[other];
        }
    }
}

TEST (SpringSound, PlateHallAndShimmerRingForTheDecaySetting)
{
    // Measured in the octave around 250 Hz: the damping (Tone) shortens the highs on purpose, and
    // the Decay setting is the time of the body of the tail.
    for (double rate : { 48000.0, 96000.0 })
        for (int type : { 1, 2, 3 })
            for (float decay : { 0.5f, 2.0f, 8.0f })
            {
                SpringEngine engine;
                engine.prepare (rate, 512);
                auto io = noiseBurst (static_cast<std::size_t> ((1.5 * decay + 1.0) * rate), static_cast<std::size_t> (0.01 * rate));
                run (engine, io, wetParams (type, decay));
                const Channels band { octaveBand (io[0], 250.0, rate), octaveBand (io[1], 250.0, rate) };
                const double measured = reverberationTime (band, rate);
                EXPECT_NEAR (measured, decay, 0.15 * decay) << kTypeNames[type] << " at " << rate << " Hz";
            }
}

TEST (SpringSound, TheSpringTypeMapsDecayTimesOntoTheUnitsLoopGain)
{
    struct Case
    {
        float seconds;
        bool freeze;
        float expected;
    };
    const Case cases[] = {
        { 0.3f, false, 0.0f }, { 0.2f, false, 0.0f },  { 2.5f, false, 0.8223f }, { 10.0f, false, 1.0f },
        { 20.0f, false, 1.0f }, { 0.3f, true, 1.0f },  { 2.5f, true, 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (SpringEngine::springDecay (c.seconds, c.freeze), c.expected, 1.0e-4f) << c.seconds << ", " << c.freeze;
    // Between the ends the loop gain 0.55 + 0.42 decay loses 60 dB in the set time at 40 ms a trip.
    const float decay = SpringEngine::springDecay (4.0f, false);
    EXPECT_NEAR (0.55f + 0.42f * decay, std::pow (0.001f, 0.04f / 4.0f), 1.0e-6f);

    // And the knob reaches the sound: a longer setting leaves more tail.
    double tails[2];
    for (int k = 0; k < 2; ++k)
    {
        SpringEngine engine;
        engine.prepare (kRate, 512);
        auto io = noiseBurst (96000, 480);
        run (engine, io, wetParams (0, k == 0 ? 0.3f : 10.0f));
        tails[k] = energy (io[0], 24000, 96000);
    }
    EXPECT_GT (tails[1], 10.0 * tails[0]);
}

TEST (SpringSound, FreezeHoldsAHallTailForTwoMinutesAndIgnoresNewInput)
{
    // A dark wash (noise under 1 kHz: the body of a pad) rings into the hall and goes on for a
    // second after freeze goes on. From then on one engine hears bright noise and the other
    // silence: both must hold the same tail. (Content far up the spectrum fades slowly even when
    // frozen: the lines' fractional reads interpolate, and interpolation softens the highs.)
    const double rate = kRate;
    const auto second = static_cast<std::size_t> (rate);
    auto wash = [] (std::size_t length) {
        auto x = tindertest::noise (length, 9, 1.2f);
        float s1 = 0.0f, s2 = 0.0f;
        for (auto& v : x)
        {
            s1 += (v - s1) * 0.1f;
            s2 += (s1 - s2) * 0.1f;
            v = s2;
        }
        return x;
    };
    auto params = wetParams (kHall, 4.5f);
    SpringEngine played, silent;
    played.prepare (rate, 512);
    silent.prepare (rate, 512);
    const auto pad = stereo (wash (2 * second));
    auto first = Channels { { pad[0].begin(), pad[0].begin() + static_cast<long> (second) }, {} };
    first[1] = first[0];
    auto firstCopy = first;
    run (played, first, params);
    run (silent, firstCopy, params);

    params.freeze = true;
    double rmsAtTwo = 0.0, rmsAtEnd = 0.0, largestDifference = 0.0, peak = 0.0;
    for (int s = 1; s <= 120; ++s)
    {
        Channels withInput, withoutInput;
        if (s == 1)
        {
            withInput = Channels { { pad[0].begin() + static_cast<long> (second), pad[0].end() }, {} };
            withInput[1] = withInput[0];
            withoutInput = withInput;
        }
        else
        {
            withInput = Channels { tindertest::noise (second, 50 + s, 0.5f), tindertest::noise (second, 500 + s, 0.5f) };
            withoutInput = silence (second);
        }
        run (played, withInput, params);
        run (silent, withoutInput, params);
        for (std::size_t i = 0; i < second; ++i)
            largestDifference = std::max<double> (largestDifference, std::fabs (withInput[0][i] - withoutInput[0][i]));
        peak = std::max<double> (peak, tindertest::peak (withInput[0]));
        if (s == 2)
            rmsAtTwo = tindertest::rms (withInput[0]);
        if (s == 120)
            rmsAtEnd = tindertest::rms (withInput[0]);
    }
    EXPECT_GT (rmsAtTwo, 0.01);
    EXPECT_GE (rmsAtEnd, 0.9 * rmsAtTwo);
    EXPECT_LE (peak, 2.0 * 4 * 0.42 * 1.5) << "the soft limiter bounds every line";
    EXPECT_LT (largestDifference, 1.0e-4 * rmsAtTwo) << "input reached the frozen tail";
}

TEST (SpringSound, ShimmerPutsEnergyAnOctaveUp)
{
    double energyAt880[4] {};
    for (int type : { kHall, 3 })
    {
        SpringEngine engine;
        engine.prepare (kRate, 512);
        auto params = wetParams (type, 4.0f);
        auto tone = stereo (tindertest::sine (48000, 440.0, kRate, 0.5f));
        run (engine, tone, params);
        auto tail = silence (96000);
        run (engine, tail, params);
        energyAt880[type] = toneEnergy (tail[0], 24000, 96000, 880.0, kRate) + toneEnergy (tail[1], 24000, 96000, 880.0, kRate);
    }
    EXPECT_GE (energyAt880[3], 100.0 * energyAt880[kHall]);
}

TEST (SpringSound, ShimmerAtItsLongestBrightestAndMostModulatedNeverRunsAway)
{
    for (double rate : { 44100.0, 48000.0, 192000.0 })
    {
        SpringEngine engine;
        engine.prepare (rate, 512);
        auto params = wetParams (3, 20.0f);
        params.tone = 1.0f;
        params.mod = 1.0f;
        params.width = 1.5f;
        const auto second = static_cast<std::size_t> (rate);
        double peak = 0.0, lastRms = 0.0, loudestRms = 0.0;
        for (int s = 0; s < 20; ++s)
        {
            // Ten seconds of full-scale noise, then ten of silence.
            auto io = s < 10 ? Channels { tindertest::noise (second, 7 + s), tindertest::noise (second, 70 + s) } : silence (second);
            run (engine, io, params);
            ASSERT_TRUE (tindertest::allFinite (io[0]) && tindertest::allFinite (io[1])) << rate << " Hz, second " << s;
            peak = std::max<double> (peak, std::max (tindertest::peak (io[0]), tindertest::peak (io[1])));
            lastRms = tindertest::rms (io[0]);
            if (s >= 5 && s < 10)
                loudestRms = std::max (loudestRms, lastRms);
        }
        EXPECT_LT (peak, 6.0) << rate << " Hz";
        EXPECT_LT (lastRms, loudestRms) << "the tail grew after the input stopped at " << rate << " Hz";
    }
}

TEST (SpringSound, MixZeroReturnsTheInputExactly)
{
    const Channels input = { tindertest::noise (4096, 21, 0.9f), tindertest::noise (4096, 22, 0.9f) };
    for (int type = 0; type < 4; ++type)
        for (bool freeze : { false, true })
        {
            SpringRig rig;
            rig.set ("type", static_cast<float> (type));
            rig.set ("mix", 0.0f);
            rig.set ("freeze", freeze ? 1.0f : 0.0f);
            EXPECT_EQ (rig.render (input, 512), input) << kTypeNames[type] << (freeze ? " frozen" : "");
        }
}

TEST (SpringSound, MixWidthAndOutputLaws)
{
    // An impulse with no pre-delay: the first sample is dry alone (no line answers that soon),
    // the rest of the first second is the tail. Mix brings the tail in over the full dry up to
    // mid-travel, then fades the dry; bypassed, the dry is back at full level.
    const auto input = stereo (tindertest::impulse (48000, 0, 0.5f));
    auto renderWith = [&] (float mix, float width, float outputDb, bool bypass) {
        SpringRig rig;
        rig.set ("type", static_cast<float> (kHall));
        rig.set ("mix", mix);
        rig.set ("width", width);
        rig.set ("output", outputDb);
        rig.set ("bypass", bypass ? 1.0f : 0.0f);
        return rig.render (input, 512);
    };
    const auto reference = renderWith (0.5f, 1.0f, 0.0f, false);
    auto tail = [] (const Channels& y, int ch) { return std::span<const float> (y[static_cast<std::size_t> (ch)]).subspan (1); };

    struct Case
    {
        float mix;
        bool bypass;
        float dry, wet; // relative to the input and to the tail at mix 0.5
    };
    const Case cases[] = {
        { 0.0f, false, 1.0f, 0.0f }, { 0.25f, false, 1.0f, 0.5f }, { 0.5f, false, 1.0f, 1.0f },
        { 0.75f, false, 0.5f, 1.0f }, { 1.0f, false, 0.0f, 1.0f },
        { 1.0f, true, 1.0f, 0.0f }, // bypassed from the start: nothing ever enters the reverb
    };
    for (const auto& c : cases)
    {
        const auto y = renderWith (c.mix, 1.0f, 0.0f, c.bypass);
        EXPECT_NEAR (y[0][0], 0.5f * c.dry, 1.0e-6f) << c.mix << (c.bypass ? " bypassed" : "");
        const double ratio = tindertest::rms (tail (y, 0)) / tindertest::rms (tail (reference, 0));
        if (c.bypass) // the dry impulse itself is not part of the tail
        {
            EXPECT_EQ (tindertest::peak (tail (y, 0)), 0.0f);
        }
        EXPECT_NEAR (ratio, c.wet, 1.0e-4) << c.mix << (c.bypass ? " bypassed" : "");
    }

    // Width scales the side of the tail and leaves its mid alone; 0 is mono.
    const auto wide = renderWith (0.5f, 1.5f, 0.0f, false);
    const auto mono = renderWith (0.5f, 0.0f, 0.0f, false);
    EXPECT_EQ (mono[0], mono[1]);
    for (std::size_t i = 1; i < 48000; i += 97)
    {
        const float side = reference[0][i] - reference[1][i];
        EXPECT_NEAR (wide[0][i] - wide[1][i], 1.5f * side, 1.0e-5f) << i;
        EXPECT_NEAR (wide[0][i] + wide[1][i], reference[0][i] + reference[1][i], 1.0e-5f) << i;
    }

    // Output scales dry and wet alike.
    const auto quiet = renderWith (0.5f, 1.0f, -6.0f, false);
    const float gain = std::pow (10.0f, -6.0f / 20.0f);
    for (std::size_t i = 0; i < 48000; i += 89)
        EXPECT_NEAR (quiet[0][i], gain * reference[0][i], 1.0e-6f) << i;
}

TEST (SpringSound, PredelayShiftsTheOnset)
{
    for (int type = 0; type < 4; ++type)
    {
        std::size_t onsets[2] {};
        for (int k = 0; k < 2; ++k)
        {
            SpringRig rig;
            rig.set ("type", static_cast<float> (type));
            rig.set ("mix", 1.0f);
            rig.set ("mod", 0.0f); // a moving tap would move the onset too
            rig.set ("predelay", k == 0 ? 0.0f : 100.0f);
            const auto y = rig.render (stereo (tindertest::impulse (24000, 0, 1.0f)), 512);
            onsets[k] = tindertest::firstAbove (y[0], 1.0e-6f);
        }
        ASSERT_LT (onsets[1], 24000u) << kTypeNames[type];
        EXPECT_NEAR (static_cast<double> (onsets[1] - onsets[0]), 4800.0, 1.0) << kTypeNames[type];
    }
}

TEST (SpringSound, ToneBrightensAndLowCutThinsTheTail)
{
    auto tailEnergy = [] (float tone, float lowcut, double hz) {
        SpringEngine engine;
        engine.prepare (kRate, 512);
        auto params = wetParams (kHall, 2.0f);
        params.tone = tone;
        params.lowcut = lowcut;
        auto io = noiseBurst (72000, 4800);
        run (engine, io, params);
        return toneEnergy (io[0], 9600, 72000, hz, kRate);
    };
    EXPECT_GT (tailEnergy (1.0f, 20.0f, 6000.0), 10.0 * tailEnergy (0.0f, 20.0f, 6000.0));
    EXPECT_LT (tailEnergy (0.5f, 600.0f, 60.0), 0.1 * tailEnergy (0.5f, 20.0f, 60.0));
}

TEST (SpringSound, BypassedTheDryIsExactAndTheTailRingsOutOnTheLight)
{
    // Both ways of bypassing give the same audio: the footswitch parameter and the host's call.
    const auto burst = Channels { tindertest::noise (24000, 31, 0.5f), tindertest::noise (24000, 32, 0.5f) };
    const auto later = Channels { tindertest::noise (48000, 33, 0.5f), tindertest::noise (48000, 34, 0.5f) };
    Channels bypassedOutputs[2];
    float lights[2][2] {};
    for (int way = 0; way < 2; ++way)
    {
        SpringRig rig;
        rig.set ("type", static_cast<float> (kHall));
        rig.set ("mix", 1.0f);
        rig.render (burst, 512);
        if (way == 0)
            rig.set ("bypass", 1.0f);
        const auto y = rig.render (later, 512, way == 1);
        lights[way][0] = rig.spring.lightLevel.load();
        bypassedOutputs[way] = y;
        rig.render (silence (48000), 512, way == 1);
        lights[way][1] = rig.spring.lightLevel.load();
    }
    EXPECT_EQ (bypassedOutputs[0], bypassedOutputs[1]);
    EXPECT_GT (lights[0][0], 0.0f) << "the TAIL light follows the ringing tail while bypassed";
    EXPECT_LT (lights[0][1], lights[0][0]);
    EXPECT_EQ (lights[0][1], lights[1][1]);

    // Once the fades (20 ms) have run their course, what comes out is the input exactly plus a
    // tail that new input does not reach: two bypassed pedals that hear different input from
    // half a second on ring with the same tail.
    Channels input[2] = { Channels { tindertest::noise (72000, 35, 0.5f), tindertest::noise (72000, 36, 0.5f) }, {} };
    input[1] = input[0];
    for (auto& ch : input[1])
        std::fill (ch.begin() + 24000, ch.end(), 0.25f);
    Channels heard[2];
    for (int k = 0; k < 2; ++k)
    {
        SpringRig rig;
        rig.set ("type", static_cast<float> (kHall));
        rig.set ("mix", 1.0f);
        rig.render (burst, 512);
        rig.set ("bypass", 1.0f);
        heard[k] = rig.render (input[k], 512);
    }
    double largest = 0.0;
    std::vector<float> tail;
    for (std::size_t i = 24000; i < 72000; ++i)
    {
        tail.push_back (heard[1][0][i] - input[1][0][i]);
        largest = std::max<double> (largest, std::fabs ((heard[0][0][i] - input[0][0][i]) - tail.back()));
    }
    EXPECT_GT (tindertest::rms (tail), 1.0e-3);
    EXPECT_LT (largest, 1.0e-5);
}

TEST (SpringSound, AMonoBusRunsTheSameReverbOnTheLeftChannel)
{
    const auto signal = tindertest::noise (6000, 41, 0.5f);
    for (int type = 0; type < 4; ++type)
    {
        SpringRig stereoRig (512), monoRig (512, kRate, true);
        for (auto* rig : { &stereoRig, &monoRig })
        {
            rig->set ("type", static_cast<float> (type));
            rig->set ("mix", 0.7f);
        }
        const auto both = stereoRig.render (stereo (signal), 512);
        const auto left = monoRig.render ({ signal }, 512);
        ASSERT_EQ (left.size(), 1u);
        EXPECT_EQ (left[0], both[0]) << kTypeNames[type];
    }
}

TEST (SpringSound, AFrozenTailRingsOnWhileBypassedAndATypeChangeKeepsEachPathsTail)
{
    const auto burst = Channels { tindertest::noise (24000, 91, 0.5f), tindertest::noise (24000, 92, 0.5f) };
    SpringRig rig;
    rig.set ("type", static_cast<float> (kHall));
    rig.set ("mix", 1.0f);
    rig.render (burst, 512);
    rig.set ("freeze", 1.0f);
    const auto frozen = rig.render (silence (24000), 512);
    rig.set ("bypass", 1.0f);
    const auto bypassed = rig.render (silence (96000), 512);
    const double before = tindertest::rms (std::span<const float> (frozen[0]).last (4800));
    const double after = tindertest::rms (std::span<const float> (bypassed[0]).last (4800));
    EXPECT_GT (before, 0.01);
    EXPECT_GT (after, 0.8 * before) << "bypass stopped the frozen tail";

    // Off to the spring and back: the hall's lines were left as they were and sound at once.
    rig.set ("bypass", 0.0f);
    rig.set ("freeze", 0.0f);
    rig.set ("type", 0.0f);
    rig.render (silence (4800), 512);
    rig.set ("type", static_cast<float> (kHall));
    const auto back = rig.render (silence (512), 512);
    EXPECT_GT (tindertest::rms (back[0]), 0.3 * after);
}

TEST (SpringSound, TheVectorisedDelayNetworkSoundsTheSameToTheBitAsTheScalarOne)
{
    // Modulated lines (the sine and the Hermite reads), the shimmer's grains and freeze (from
    // half-way, once the tail is in): every branch of the four-lane code, 100 samples a chunk so
    // the runs of the network do not align with the chunks.
    struct Case
    {
        int type;
        float mod;
        bool freeze;
    };
    for (const Case c : { Case { 1, 0.0f, false }, Case { 1, 1.0f, false }, Case { 2, 0.7f, false },
                          Case { 3, 0.5f, false }, Case { 2, 0.5f, true } })
    {
        SpringParams first = wetParams (c.type, 3.0f);
        first.mod = c.mod;
        first.predelay = 12.0f;
        SpringParams then = first;
        then.freeze = c.freeze;
        auto vectorised = noiseBurst (24000, 4800, 21);
        auto scalar = vectorised;
        SpringEngine engine;
        engine.prepare (kRate, 100);
        for (int start = 0; start < 24000; start += 100)
            engine.process (vectorised[0].data() + start, vectorised[1].data() + start, 100, start < 12000 ? first : then);
        runScalar (scalar, first, then, 100);
        EXPECT_GT (energy (vectorised[0], 12000, 24000), 1.0e-3) << kTypeNames[c.type];
        EXPECT_EQ (vectorised, scalar) << kTypeNames[c.type] << ", mod " << c.mod << ", freeze " << c.freeze;
    }
}
