// The drum voices against the numbers they were designed with: filter design, envelopes and end
// times, slot allocation and the hat choke, tuning, and a long stress run at extreme settings.
#include "DrumEngine.h"

#include "Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
// Sample counts written as plain numbers in the tests below belong to this rate: 192 is 4 ms, 576
// is 12 ms and 3840 is 80 ms. A different rate here means working those out again.
constexpr float kRate = 48000.0f;

// The filter's response at a frequency.
double magnitude (const Biquad& f, double frequency, double sampleRate)
{
    const auto z = std::polar (1.0, -2.0 * M_PI * frequency / sampleRate); // z^-1
    const auto num = static_cast<double> (f.b0) + static_cast<double> (f.b1) * z + static_cast<double> (f.b2) * z * z;
    // The design divides its coefficients through by a0, so the denominator starts at 1 and f
    // holds only a1 and a2.
    const auto den = 1.0 + static_cast<double> (f.a1) * z + static_cast<double> (f.a2) * z * z;
    return std::abs (num / den);
}

struct Rendered
{
    std::vector<float> left, right;
};

// The engine carries on from where the last call stopped, so a call whose result is dropped simply
// moves time forward by numSamples.
Rendered render (DrumEngine& engine, int numSamples)
{
    Rendered out { std::vector<float> (static_cast<std::size_t> (numSamples)), std::vector<float> (static_cast<std::size_t> (numSamples)) };
    engine.renderBlock (out.left.data(), out.right.data(), numSamples);
    return out;
}

// A kit where only one voice sounds, centred, through a nearly linear drive.
KitSettings soloKit (int voice)
{
    // Tone, decay, tune, drive and volume stay at the defaults. The model tests below count on
    // that: their k = 3 * 0.2 + 0.6 is the default drive of 0.2, and their -6 dB the default
    // volume.
    auto kit = defaultKitSettings();
    // All levels go to zero first and the wanted voice is raised afterwards; the other order would
    // mute it as well.
    for (auto& v : kit.voices)
        v.level = 0.0f;
    kit.voices[static_cast<std::size_t> (voice)].level = 1.0f;
    kit.voices[static_cast<std::size_t> (voice)].pan = 0.0f;
    return kit;
}

// Samples until the slot ends, rendering one at a time.
int samplesUntilInactive (DrumEngine& engine, int slot, int limit)
{
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < limit; ++i)
    {
        // Looking before rendering makes a slot that has already ended return 0. Each pass moves
        // the whole engine on by one sample, so the other slots age too.
        if (! engine.getSlot (slot).active)
            return i;
        engine.renderBlock (&l, &r, 1);
    }
    // Reaching the limit means no end was seen, so callers pass a limit well above the count they
    // expect.
    return limit;
}

// Zero crossings per second of the left channel between two times.
double crossingRate (const std::vector<float>& x, double from, double to, double sampleRate)
{
    // A zero sample counts as positive, so a stretch of exact silence adds no crossings.
    int crossings = 0;
    const auto a = static_cast<std::size_t> (from * sampleRate), b = static_cast<std::size_t> (to * sampleRate);
    // Starting at a + 1 keeps x[i - 1] inside the vector when the window begins at 0. The vector
    // must reach at least to * sampleRate samples.
    for (std::size_t i = a + 1; i < b; ++i)
        crossings += (x[i - 1] < 0.0f) != (x[i] < 0.0f) ? 1 : 0;
    // A cycle crosses zero twice, hence the 2. The window sets the resolution: over 1 s one
    // crossing is worth 0.5 Hz, over 6 ms it is worth 83 Hz.
    return crossings / 2.0 / (to - from);
}
} // namespace

TEST (DrumFilters, DesignGivesUnityGainWhereItShould)
{
    Biquad lp, bp, hp;
    designBiquad (lp, Biquad::lowPass, 5000.0f, 0.7f, kRate);
    designBiquad (bp, Biquad::bandPass, 1700.0f, 4.0f, kRate);
    designBiquad (hp, Biquad::highPass, 1200.0f, 0.7f, kRate);
    // At 0 Hz z^-1 is 1, so the response shrinks to the sum of the b terms over 1 plus the sum of
    // the a terms.
    EXPECT_NEAR ((lp.b0 + lp.b1 + lp.b2) / (1.0f + lp.a1 + lp.a2), 1.0f, 1e-5f); // DC
    EXPECT_NEAR (magnitude (bp, 1700.0, kRate), 1.0, 1e-4);                     // peak
    EXPECT_LT (magnitude (bp, 400.0, kRate), 0.2);
    EXPECT_NEAR (magnitude (hp, 20000.0, kRate), 1.0, 0.01);
    EXPECT_LT (magnitude (hp, 100.0, kRate), 0.01);
    EXPECT_EQ (lp.z1, 0.0f); // the state is left alone

    // Above 0.45 of the rate the frequency is held there: the shaker's 13 kHz at 22 050 Hz.
    Biquad high, clamped, low, floor20;
    designBiquad (high, Biquad::lowPass, 13000.0f, 0.7f, 22050.0f);
    // 0.45 * 22050 = 9922.5 Hz, so both calls design from the same number and the coefficients can
    // be compared exactly.
    designBiquad (clamped, Biquad::lowPass, 9922.5f, 0.7f, 22050.0f);
    EXPECT_EQ (high.b0, clamped.b0);
    EXPECT_EQ (high.a1, clamped.a1);
    // The frequency has a lower limit as well: 3 Hz is designed as 20 Hz.
    designBiquad (low, Biquad::highPass, 3.0f, 0.7f, kRate);
    designBiquad (floor20, Biquad::highPass, 20.0f, 0.7f, kRate);
    EXPECT_EQ (low.a1, floor20.a1);
    EXPECT_EQ (low.a2, floor20.a2);
}

TEST (DrumVoices, DefaultKickFallsFromItsStartPitchAndEndsAfterSevenDecays)
{
    DrumEngine engine;
    engine.prepare (kRate);
    engine.setSettings (soloKit (kKick));
    engine.triggerVoice (kKick, 1.0f);
    // Two seconds reach past the end at 1.61 s, so the slot's ending lies inside the buffer.
    const auto out = render (engine, static_cast<int> (2.0f * kRate));

    // 46 * (2.2 + 3 * 0.45) = 163 Hz at the hit, towards 46 Hz: the first half cycle is short.
    EXPECT_GT (crossingRate (out.left, 0.0, 0.006, kRate), 120.0);
    // The pitch drop has a time constant of 28 ms. By 0.5 s it has shrunk to e^-17.9, so only the
    // 46 Hz base is left to count.
    EXPECT_NEAR (crossingRate (out.left, 0.5, 1.5, kRate), 46.0, 2.0);

    // d = 0.6 * 0.5^2 + 0.08 = 0.23 s, the end 7d = 1.61 s of accumulated float time, which runs
    // a little fast: the slot ends at 1.609 s of samples.
    std::size_t last = 0;
    // The scan runs through the whole buffer and keeps the last hit, because a single zero sample
    // in the middle of the sound must not be taken for its end.
    for (std::size_t i = 0; i < out.left.size(); ++i)
        if (out.left[i] != 0.0f)
            last = i;
    // The tolerance is 72 samples.
    EXPECT_NEAR (static_cast<double> (last) / kRate, 1.609, 0.0015);
    EXPECT_FALSE (engine.anySlotActive());
    for (std::size_t i = last + 1; i < out.left.size(); ++i)
        ASSERT_EQ (out.left[i], 0.0f) << i;
}

TEST (DrumVoices, KickStartsAtSeventyPercentWithNoClickAtToneZero)
{
    auto kit = soloKit (kKick);
    kit.voices[kKick].tone = 0.0f;
    kit.drive = 0.0f; // k = 0.6: nearly linear for a small signal
    kit.volume = 0.0f;
    DrumEngine engine;
    engine.prepare (kRate);
    engine.setSettings (kit);
    // A velocity of 0.01 keeps the signal so small that the tanh of the drive stage is almost a
    // straight line.
    engine.triggerVoice (kKick, 0.01f);
    float l = 0.0f, r = 0.0f;
    engine.renderBlock (&l, &r, 1);
    // First sample: tanh(1.3 sin(2 pi f / rate)) * 0.7, f = 46 * 2.2 Hz at tone 0, times velocity,
    // times level and the centre pan, through the drive stage.
    const double phase = static_cast<double> (46.0f * 1.0f * (1.0f + 1.2f)) / kRate;
    // The phase moves on before the sine is taken, so the first sample is not zero. With f = 101.2
    // Hz the phase is 0.00211, the sine 0.0132 and the voice about 8.5e-5 after velocity and pan.
    const double voice = std::tanh (1.3 * std::sin (2.0 * M_PI * phase)) * 0.7 * 0.01 * std::sqrt (0.5);
    // At k = 0.6 the output comes to about 9.3e-5. The tolerance of 1e-6 is near one percent of
    // that, tight enough to tell a start at 70 percent from one at full level.
    const double expected = std::tanh (0.6 * voice) / std::sqrt (0.6) * 1.4142;
    EXPECT_NEAR (l, expected, 1e-6);
    // Centre pan gives both channels the same gain, so they match to the last bit.
    EXPECT_EQ (l, r);
}

TEST (DrumVoices, ClapIsSilentBetweenItsThirdAndFourthBursts)
{
    DrumEngine engine;
    engine.prepare (kRate);
    engine.setSettings (soloKit (kClap));
    engine.triggerVoice (kClap, 1.0f);
    const auto out = render (engine, 4800);
    // The third burst runs from 21 to 33 ms and the tail starts at 34 ms. The loop covers samples
    // 1588 to 1626, 0.1 ms inside either edge. The envelope there is exactly 0, so the product is
    // too, and no tolerance is needed.
    for (int i = static_cast<int> (0.0331 * kRate); i < static_cast<int> (0.0339 * kRate); ++i)
        EXPECT_EQ (out.left[static_cast<std::size_t> (i)], 0.0f) << i;
    // Half a millisecond just after the tail has started, where its envelope is still close to 1.
    const auto after = std::span<const float> (out.left).subspan (static_cast<std::size_t> (0.0341 * kRate), 24);
    EXPECT_GT (tindertest::peak (after), 0.05f);
    // The same length, 0.5 ms into the third burst.
    const auto during = std::span<const float> (out.left).subspan (static_cast<std::size_t> (0.0215 * kRate), 24);
    EXPECT_GT (tindertest::peak (during), 0.05f);
}

TEST (DrumVoices, ASecondHitTakesTheOtherSlotAndAThirdRestartsTheOlder)
{
    DrumEngine engine;
    engine.prepare (kRate);
    engine.triggerVoice (kSnare, 1.0f);
    // The ten samples give the two hits different ages, which is what the third hit chooses by.
    render (engine, 10);
    engine.triggerVoice (kSnare, 0.5f);
    // A voice owns two neighbouring slots, 2 * voice and 2 * voice + 1, so the snare (voice 1) has
    // slots 2 and 3.
    EXPECT_TRUE (engine.getSlot (2).active);
    EXPECT_TRUE (engine.getSlot (3).active);
    // The first hit is not cut off when the second arrives: it fades out in 192 steps, 4 ms at
    // this rate, while the new one starts.
    EXPECT_FLOAT_EQ (engine.getSlot (2).fadeStep, 1.0f / 192.0f);
    EXPECT_EQ (engine.getSlot (3).velocity, 0.5f);
    render (engine, 20);

    // Both sound: the older one (slot 2) starts again at once, the other fades.
    engine.triggerVoice (kSnare, 0.8f);
    // The slot is read before anything is rendered, so the trigger itself must have reset the time
    // and the velocity and taken back the fade the second hit had started. A fade left in place
    // would silence the new hit within 4 ms.
    EXPECT_EQ (engine.getSlot (2).time, 0.0f);
    EXPECT_EQ (engine.getSlot (2).fadeStep, 0.0f);
    EXPECT_EQ (engine.getSlot (2).velocity, 0.8f);
    EXPECT_FLOAT_EQ (engine.getSlot (3).fadeStep, 1.0f / 192.0f);
    // Steps of 1/192 take the gain from 1 to 0 in 192 samples. The one sample of slack is for
    // rounding as the float steps add up.
    EXPECT_NEAR (samplesUntilInactive (engine, 3, 1000), 192, 1);
    EXPECT_TRUE (engine.getSlot (2).active);
}

TEST (DrumVoices, ClosedHatChokesTheOpenHatButNotTheOtherWayRound)
{
    DrumEngine engine;
    engine.prepare (kRate);
    engine.triggerVoice (kOpenHat, 1.0f);
    render (engine, 100);
    engine.triggerVoice (kClosedHat, 1.0f);
    // The open hat is voice 5, so its first hit sits in slot 10. The choke takes 576 samples, or
    // 12 ms, three times as long as the fade after a repeated hit.
    EXPECT_FLOAT_EQ (engine.getSlot (10).fadeStep, 1.0f / 576.0f);
    EXPECT_NEAR (samplesUntilInactive (engine, 10, 2000), 576, 1);

    // A second engine keeps the fade started above out of this half of the test.
    DrumEngine other;
    other.prepare (kRate);
    other.triggerVoice (kClosedHat, 1.0f);
    render (other, 10);
    other.triggerVoice (kOpenHat, 1.0f);
    // A fadeStep of 0 means the slot is not fading; the closed hat in slot 8 keeps its natural
    // decay.
    EXPECT_EQ (other.getSlot (8).fadeStep, 0.0f);
    EXPECT_TRUE (other.getSlot (8).active);
}

TEST (DrumVoices, TuneMovesOscillatorsAndMarkedFiltersByOctaves)
{
    // Each tune gets its own engine, so nothing from an earlier hit reaches the count.
    auto tomRate = [] (float tune) {
        auto kit = soloKit (kTom);
        kit.voices[kTom].tune = tune;
        // Full decay gives a time constant of 0.1 + 0.7 = 0.8 s, so the tom still sounds
        // throughout the window from 0.5 to 1.0 s.
        kit.voices[kTom].decay = 1.0f;
        DrumEngine engine;
        engine.prepare (kRate);
        engine.setSettings (kit);
        engine.triggerVoice (kTom, 1.0f);
        // The tom's pitch drop fades with 50 ms, ten time constants before the window opens, so
        // the count sees the settled pitch. One crossing is worth 1 Hz here.
        return crossingRate (render (engine, static_cast<int> (kRate)).left, 0.5, 1.0, kRate);
    };
    const double centre = tomRate (0.0f);
    EXPECT_NEAR (centre, 98.0, 1.5);
    // Twelve semitones are a factor of 2 and minus twelve a factor of 0.5. Both are held against
    // the measured centre, not against 98 Hz.
    EXPECT_NEAR (tomRate (12.0f), 2.0 * centre, 3.0);
    EXPECT_NEAR (tomRate (-12.0f), 0.5 * centre, 1.5);

    // Filters at the hit: those marked with the tune follow it, the others stay.
    struct Case
    {
        int voice;
        bool aFollows, bFollows;
    };
    for (const auto c : { Case { kSnare, true, false }, Case { kClap, true, false }, Case { kRim, true, false },
                          Case { kClosedHat, true, true }, Case { kShaker, true, false } })
    {
        SCOPED_TRACE (c.voice);
        // No settings are sent to plain. It stands for the default kit, from which the other
        // engine differs only in this voice's tune.
        DrumEngine plain, up;
        plain.prepare (kRate);
        up.prepare (kRate);
        auto kit = defaultKitSettings();
        kit.voices[static_cast<std::size_t> (c.voice)].tune = 12.0f;
        up.setSettings (kit);
        plain.triggerVoice (c.voice, 1.0f);
        up.triggerVoice (c.voice, 1.0f);
        // The first hit of a voice lands in the even one of its two slots.
        const auto& a = plain.getSlot (2 * c.voice);
        const auto& b = up.getSlot (2 * c.voice);
        // Equal inputs give equal coefficients bit for bit, so a filter that ignores the tune must
        // match exactly and any difference means it moved.
        EXPECT_EQ (a.filterA.a1 != b.filterA.a1, c.aFollows);
        EXPECT_EQ (a.filterB.a1 != b.filterB.a1, c.bFollows);
    }

    // The hat's band-pass sits at (7000 + 3000 tone) * 2 an octave up.
    DrumEngine up;
    up.prepare (kRate);
    auto kit = defaultKitSettings();
    kit.voices[kClosedHat].tune = 12.0f;
    up.setSettings (kit);
    up.triggerVoice (kClosedHat, 1.0f);
    Biquad expected;
    // 0.6 is the closed hat's default tone, which makes 8800 * 2 = 17600 Hz. That is below the
    // 21600 Hz (0.45 of the rate) where a design is held, so the octave shows in full.
    designBiquad (expected, Biquad::bandPass, (7000.0f + 3000.0f * 0.6f) * 2.0f, 1.2f, kRate);
    EXPECT_FLOAT_EQ (up.getSlot (8).filterA.b0, expected.b0);
    EXPECT_FLOAT_EQ (up.getSlot (8).filterA.a1, expected.a1);
}

TEST (DrumVoices, ActivityHalvesEveryEightyMilliseconds)
{
    DrumEngine engine;
    engine.prepare (kRate);
    engine.triggerVoice (kRim, 1.0f);
    // The trigger sets the activity to 1 by itself, before any audio is rendered.
    EXPECT_EQ (engine.getActivity (kRim), 1.0f);
    EXPECT_EQ (engine.getActivity (kKick), 0.0f);
    render (engine, 3840);
    EXPECT_NEAR (engine.getActivity (kRim), 0.5f, 1e-5f);
    // Two half-length blocks must fall as far as one of 3840 samples, 0.707 * 0.707 = 0.5, so the
    // decay has to follow the number of samples and not the number of calls.
    render (engine, 1920);
    render (engine, 1920);
    EXPECT_NEAR (engine.getActivity (kRim), 0.25f, 1e-5f);
}

TEST (DrumVoices, LoudestSettingsStayWithinTheDriveStagesCeiling)
{
    auto kit = defaultKitSettings();
    // The braces fill tune, decay, tone, level and pan in that order.
    for (auto& v : kit.voices)
        v = { 0.0f, 1.0f, 1.0f, 1.0f, 0.0f };
    kit.drive = 1.0f;
    kit.volume = 6.0f;
    DrumEngine engine;
    engine.prepare (kRate);
    engine.setSettings (kit);
    for (int v = 0; v < kNumDrumVoices; ++v)
        engine.triggerVoice (v, 1.0f);
    const auto out = render (engine, 9600);
    // tanh stays within 1, so at drive 1 (k = 3.6) the output cannot pass 1 / sqrt 3.6 * 1.4142 =
    // 0.745, times 1.995 for +6 dB, or about 1.49.
    const float ceiling = 1.0f / std::sqrt (3.6f) * 1.4142f * std::pow (10.0f, 0.3f);
    EXPECT_LE (tindertest::peak (out.left), ceiling);
    // The lower bound shows that the mix really pushes the stage close to its limit; without it a
    // weak mix would meet the ceiling by default.
    EXPECT_GT (tindertest::peak (out.left), 0.8f * ceiling);

    // The quietest: tiny, but not silence.
    kit.drive = 0.0f;
    // At drive 0 and -36 dB the ceiling is 1.826 * 0.0158 = 0.029, which leaves room below the
    // 0.05 checked here.
    kit.volume = -36.0f;
    DrumEngine quiet;
    quiet.prepare (kRate);
    quiet.setSettings (kit);
    quiet.triggerVoice (kKick, 1.0f);
    const auto soft = render (quiet, 480);
    EXPECT_GT (tindertest::peak (soft.left), 0.0f);
    EXPECT_LT (tindertest::peak (soft.left), 0.05f);
}

TEST (DrumVoices, SixtySecondsOfRandomHitsAtExtremeSettingsStayFiniteAndEndInSilence)
{
    for (const float rate : { 44100.0f, 96000.0f, 192000.0f })
    {
        SCOPED_TRACE (rate);
        DrumEngine engine;
        engine.prepare (rate);
        // The fixed seed repeats the same stream on each run, so a failure can be reproduced. It
        // is set again for each rate.
        std::mt19937 random (7);
        // Both bounds are included, so 0 to 7 reaches all eight voices and extreme is a coin toss.
        std::uniform_int_distribution<int> voice (0, 7), extreme (0, 1);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        const int block = 256;
        std::vector<float> left (block), right (block);
        const int blocks = static_cast<int> (60.0f * rate) / block;
        for (int b = 0; b < blocks; ++b)
        {
            // New settings arrive every 4096 samples while earlier hits still sound, so slots have
            // to cope with jumps in the middle of a note.
            if (b % 16 == 0)
            {
                KitSettings kit;
                for (auto& v : kit.voices)
                    v = { extreme (random) ? 12.0f : -12.0f, static_cast<float> (extreme (random)),
                          static_cast<float> (extreme (random)), 1.0f, extreme (random) ? 1.0f : -1.0f };
                kit.drive = static_cast<float> (extreme (random));
                kit.volume = extreme (random) ? 6.0f : -36.0f;
                engine.setSettings (kit);
            }
            // Cutting off the fraction gives 0, 1, 2 or 3 hits with about equal chance.
            const int hits = static_cast<int> (unit (random) * 4.0f);
            for (int h = 0; h < hits; ++h)
                engine.triggerVoice (voice (random), unit (random));
            engine.renderBlock (left.data(), right.data(), block);
            // The asserts leave the test at the first bad block, since state that has gone
            // infinite or NaN would tend to fail the blocks after it too.
            ASSERT_TRUE (tindertest::allFinite (left) && tindertest::allFinite (right)) << "block " << b;
            // The drive stage's ceiling at its loudest (drive 0, +6 dB): 1 / sqrt 0.6 * 1.4142 * 2.
            ASSERT_LE (tindertest::peak (left), 3.66f);
            // Drive 0 is the loud end because the stage divides by sqrt k: the ceiling is 3.64 at
            // k = 0.6 but 1.49 at k = 3.6.
            ASSERT_LE (tindertest::peak (right), 3.66f);
        }

        // Every hit ends (the longest, an open hat at decay 1, within 11 s), then exact silence.
        int waited = 0;
        // The open hat's time constant at decay 1 is 0.12 + 1.2 = 1.32 s and it ends after eight
        // of them, at 10.56 s. The 12 s limit turns a slot that never ends into a failure instead
        // of an endless loop.
        while (engine.anySlotActive() && waited < static_cast<int> (12.0f * rate))
        {
            engine.renderBlock (left.data(), right.data(), block);
            waited += block;
        }
        ASSERT_FALSE (engine.anySlotActive());
        // A fresh block is needed, because the one in which the last slot ended may still hold the
        // end of its sound.
        engine.renderBlock (left.data(), right.data(), block);
        for (int i = 0; i < block; ++i)
            ASSERT_TRUE (left[static_cast<std::size_t> (i)] == 0.0f && right[static_cast<std::size_t> (i)] == 0.0f);
    }
}

TEST (DrumVoices, KickAndTomFollowTheirModelsSampleBySample)
{
    // At tone 0 neither draws noise, so the models can be followed here in plain double
    // arithmetic (the time accumulated in float, as the voices keep it).
    struct Case
    {
        int voice;
        float decay;
    };
    for (const auto c : { Case { kKick, 0.5f }, Case { kTom, 0.8f } })
    {
        SCOPED_TRACE (c.voice);
        auto kit = soloKit (c.voice);
        kit.voices[static_cast<std::size_t> (c.voice)].tone = 0.0f;
        kit.voices[static_cast<std::size_t> (c.voice)].decay = c.decay;
        kit.voices[static_cast<std::size_t> (c.voice)].tune = 5.0f;
        DrumEngine engine;
        engine.prepare (kRate);
        engine.setSettings (kit);
        engine.triggerVoice (c.voice, 0.8f);
        // 0.6 s lies before the end of either voice (the kick's is 7 * 0.23 = 1.61 s), so the
        // model needs no stopping rule.
        const int n = static_cast<int> (0.6f * kRate);
        const auto out = render (engine, n);

        const double r = std::pow (2.0, 5.0 / 12.0);
        const double k = 3.0 * 0.2 + 0.6;
        // The float sum drifts from the exact time. The model has to drift in the same way, or the
        // switch from attack to decay at 4 ms could fall on another sample.
        float t = 0.0f;
        double phase = 0.0;
        double worst = 0.0;
        for (int i = 0; i < n; ++i)
        {
            double sample;
            if (c.voice == kKick)
            {
                const double d = 0.6 * c.decay * c.decay + 0.08;
                // At the hit the pitch is 46 * 1.335 * 2.2 = 135 Hz, sinking towards 61.4 Hz. The
                // phase is advanced before the sine is taken, as in the engine.
                phase += 46.0 * r * (1.0 + 1.2 * std::exp (-t / 0.028)) / kRate;
                if (phase > 1.0)
                    phase -= 1.0;
                // A straight rise from 0.7 to 1 over 4 ms, then the decay counted from that point,
                // so the two parts meet at 1.
                const double a = t < 0.004f ? 0.7 + 0.3 * t / 0.004 : std::exp (-(t - 0.004) / d);
                sample = std::tanh (1.3 * std::sin (6.2831855 * phase)) * a;
            }
            else
            {
                const double d = 0.1 + 0.7 * c.decay;
                phase += 98.0 * r * (1.0 + 0.6 * std::exp (-t / 0.05)) / kRate;
                sample = std::exp (-t / d) * std::sin (6.2831855 * phase);
            }
            // Time moves on after the sample is made, so the first sample uses t = 0 although its
            // phase has already taken one step.
            t += 1.0f / kRate;
            // Velocity 0.8, level 1 and the centre pan's sqrt 0.5.
            const double mix = sample * 0.8 * std::sqrt (0.5);
            const double expected = std::tanh (k * mix) / std::sqrt (k) * 1.4142 * std::pow (10.0, -6.0 / 20.0);
            // Only the largest error is kept, which gives one failure line per voice instead of
            // one per sample.
            worst = std::max (worst, std::abs (expected - out.left[static_cast<std::size_t> (i)]));
        }
        EXPECT_LT (worst, 2e-5);
    }
}

TEST (DrumVoices, NoiseVoicesFollowTheirModelsSampleBySample)
{
    // The six voices built on the noise: the noise stream and the filters followed in float as
    // the voices run them, the envelopes, oscillators and mix in double. Tone and decay are off
    // their defaults so that a swapped or misweighted term shows.
    struct Case
    {
        int voice;
        float decay, tone;
    };
    const Case cases[] { { kSnare, 0.3f, 0.7f }, { kClap, 0.6f, 0.3f },     { kRim, 0.7f, 0.2f },
                         { kClosedHat, 0.6f, 0.3f }, { kOpenHat, 0.2f, 0.4f }, { kShaker, 0.5f, 0.8f } };
    for (const auto c : cases)
    {
        SCOPED_TRACE (kDrumVoiceNames[static_cast<std::size_t> (c.voice)]);
        auto kit = soloKit (c.voice);
        auto& v = kit.voices[static_cast<std::size_t> (c.voice)];
        v.tone = c.tone;
        v.decay = c.decay;
        v.tune = 3.0f;
        DrumEngine engine;
        engine.prepare (kRate);
        engine.setSettings (kit);
        engine.triggerVoice (c.voice, 0.8f);
        const int n = static_cast<int> (0.3f * kRate);
        const auto out = render (engine, n);

        // The tune ratio exists twice: in float for the filter frequencies, which must give the
        // engine's own coefficients, and in double for the oscillators.
        const float rf = std::pow (2.0f, 3.0f / 12.0f);
        const double r = std::pow (2.0, 3.0 / 12.0);
        const double tone = c.tone, decay = c.decay;
        Biquad a, b;
        // d is the time constant of the voice's decay and end the time after which it stops.
        double d = 0.0, end = 0.0;
        switch (c.voice)
        {
            case kSnare:
                designBiquad (a, Biquad::highPass, 1200.0f * rf, 0.7f, kRate);
                designBiquad (b, Biquad::lowPass, 5000.0f + 7000.0f * c.tone, 0.7f, kRate);
                d = 0.06 + 0.4 * decay;
                end = 7.0 * d;
                break;
            case kClap:
                designBiquad (a, Biquad::bandPass, 1100.0f * rf, 1.4f, kRate);
                designBiquad (b, Biquad::highPass, 600.0f, 0.7f, kRate);
                d = 0.05 + 0.35 * decay;
                end = 0.034 + 7.0 * d;
                break;
            // The rim has a single filter, so b stays undesigned and unused in its model.
            case kRim:
                designBiquad (a, Biquad::bandPass, 1700.0f * rf, 4.0f, kRate);
                d = 0.012 + 0.06 * decay;
                end = 8.0 * d;
                break;
            case kClosedHat:
            case kOpenHat:
                designBiquad (a, Biquad::bandPass, (7000.0f + 3000.0f * c.tone) * rf, 1.2f, kRate);
                designBiquad (b, Biquad::highPass, 6000.0f * rf, 0.7f, kRate);
                d = c.voice == kClosedHat ? 0.015 + 0.12 * decay : 0.12 + 1.2 * decay;
                end = 8.0 * d;
                break;
            // The shaker. Its high-pass follows both tone and tune, while the low-pass stays at 13
            // kHz.
            default:
                designBiquad (a, Biquad::highPass, (4500.0f + 4000.0f * c.tone) * rf, 0.7f, kRate);
                designBiquad (b, Biquad::lowPass, 13000.0f, 0.7f, kRate);
                d = 0.03 + 0.15 * decay;
                end = 0.012 + 8.0 * d;
                break;
        }

        // A new engine's noise starts from this value. The model must draw exactly one number per
        // sample, as the voice does; one draw too many or too few would shift all the noise after
        // it.
        std::uint32_t x = 0x2545F491u;
        auto noise = [&x] {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            // Dividing by 2^31 and taking off 1 maps the 32-bit range onto -1 to 1; x = 2^31 gives
            // 0.
            return static_cast<float> (x) / 2147483648.0f - 1.0f;
        };
        constexpr double hatHz[] { 410.6, 608.8, 739.2, 1045.4, 1080.0, 1600.0 };
        constexpr double twoPi = 6.2831855;
        double phase[6] {};
        const double k = 3.0 * 0.2 + 0.6;
        float t = 0.0f;
        bool active = true;
        double worst = 0.0;
        int lastSounding = -1;
        for (int i = 0; i < n; ++i)
        {
            double sample = 0.0;
            if (active)
            {
                switch (c.voice)
                {
                    case kSnare:
                    {
                        // The first oscillator starts at 1.5 times its pitch and settles with 10
                        // ms; the second holds still.
                        phase[0] += 185.0 * r * (1.0 + 0.5 * std::exp (-t / 0.01)) / kRate;
                        phase[1] += 330.0 * r / kRate;
                        // The filters keep state, so they run once per sample and in this order, a
                        // and then b.
                        const double y = b.process (a.process (noise()));
                        // Tone trades body for noise: at 0.7 the sines are weighted by 0.58 and
                        // the noise by 1.2 * 1.2 = 1.44. The body fades with a fixed 50 ms,
                        // whatever the decay setting.
                        sample = (0.6 * std::sin (twoPi * phase[0]) + 0.3 * std::sin (twoPi * phase[1])) * std::exp (-t / 0.05)
                                     * (1.0 - 0.6 * tone)
                                 + std::exp (-t / d) * y * (tone + 0.5) * 1.2;
                        break;
                    }
                    case kClap:
                    {
                        double e = 0.0;
                        // Bursts overlap by up to 2 ms and the louder one counts, not the sum. At
                        // 11 ms the first has fallen to 0.087 and the second stands at 0.80, so e
                        // is 0.80.
                        for (const double start : { 0.0, 0.010, 0.021 })
                            if (t >= start && t < start + 0.012)
                                e = std::max (e, std::exp (-(t - start) / 0.0045));
                        if (t >= 0.034)
                            e = std::exp (-(t - 0.034) / d);
                        // Noise and filters run on through the gap where e is 0, which keeps the
                        // noise stream and the filter state in step for the tail.
                        sample = (0.6 + 0.6 * tone) * b.process (a.process (noise())) * e * 2.2;
                        break;
                    }
                    case kRim:
                    {
                        phase[0] += 820.0 * r / kRate;
                        phase[1] += 1690.0 * r / kRate;
                        const double y = a.process (noise());
                        sample = (0.6 * (std::sin (twoPi * phase[0]) + 0.6 * std::sin (twoPi * phase[1])) + (tone + 0.4) * y)
                                 * std::exp (-t / d);
                        break;
                    }
                    case kClosedHat:
                    case kOpenHat:
                    {
                        float m = 0.0f;
                        for (int o = 0; o < 6; ++o)
                        {
                            phase[o] += hatHz[o] * r / kRate;
                            // The wrap matters here: the square wave compares the phase with 0.5,
                            // so a phase left to grow would hold the output at -1.
                            if (phase[o] > 1.0)
                                phase[o] -= 1.0;
                            m += phase[o] < 0.5 ? 1.0f : -1.0f;
                        }
                        // Computed in float because it feeds the float filters. At tone 0.3 the
                        // noise weighs 0.51 and the sum of six squares, between -6 and 6, weighs
                        // 0.126.
                        const float in = noise() * (0.3f + 0.7f * c.tone) + m * (1.0f - c.tone) * 0.18f;
                        sample = std::exp (-t / d) * b.process (a.process (in)) * 1.6;
                        break;
                    }
                    default:
                    {
                        // The swell rises in a straight line from 0 over 12 ms, so the shaker's
                        // very first sample is silent.
                        const double e = t < 0.012f ? t / 0.012 : std::exp (-(t - 0.012) / d);
                        sample = b.process (a.process (noise())) * e * 0.9;
                        break;
                    }
                }
                // The end is tested after the sample is made, so the sample that passes it still
                // sounds.
                active = ! (t > end);
                lastSounding = i;
            }
            t += 1.0f / kRate;
            const double mix = sample * 0.8 * std::sqrt (0.5);
            const double expected = std::tanh (k * mix) / std::sqrt (k) * 1.4142 * std::pow (10.0, -6.0 / 20.0);
            worst = std::max (worst, std::abs (expected - out.left[static_cast<std::size_t> (i)]));
        }
        EXPECT_LT (worst, 2e-5);
        // The earliest end among these cases is the rim's, 8 * 0.054 = 0.432 s, beyond the 0.3 s
        // rendered, so the slot should still be active here.
        EXPECT_EQ (engine.anySlotActive(), lastSounding == n - 1);
    }
}

TEST (DrumVoices, HowTheBlockIsCutChangesNothing)
{
    // Hits every so often, the render cut into runs of 1, 7, 256, 300 and 4096 samples: the
    // shared noise stream and every slot's state must come out the same.
    auto renderCut = [] (int cut) {
        DrumEngine engine;
        engine.prepare (kRate);
        std::vector<float> left (24000), right (24000);
        int done = 0;
        int hit = 0;
        while (done < 24000)
        {
            // Hits fall on samples 0, 1000, 2000 and so on, cycling through the eight voices with
            // velocities from 0.5 to 0.95.
            if (done >= hit * 1000)
            {
                engine.triggerVoice (hit % 8, 0.5f + 0.05f * static_cast<float> (hit % 10));
                ++hit;
            }
            // A run also stops at the next hit, so the hit lands on the same sample whatever the
            // cut. As hit was just counted up, the last term is at least 1 and the loop moves on.
            // The cut of 4096 therefore renders runs of 1000.
            const int n = std::min ({ cut, 24000 - done, hit * 1000 - done });
            engine.renderBlock (left.data() + done, right.data() + done, n);
            done += n;
        }
        return std::pair { left, right };
    };
    const auto whole = renderCut (4096);
    // Two silent renders would be equal too, so the reference must be shown to sound.
    EXPECT_GT (tindertest::peak (whole.first), 0.1f);
    for (const int cut : { 1, 7, 256, 300 })
    {
        const auto cutUp = renderCut (cut);
        // The vectors are compared bit for bit: a slot or noise stream that depended on block
        // borders would show even in the last digit.
        EXPECT_EQ (cutUp.first, whole.first) << cut;
        EXPECT_EQ (cutUp.second, whole.second) << cut;
    }
}
