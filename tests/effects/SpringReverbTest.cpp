/*
 * Tests the spring reverb from its tap timing to its long-term decay, mostly by feeding impulses
 * or noise through process and inspecting the samples it leaves in the buffers. ReferenceSpring
 * repeats the same signal path in plain scalar form, and the unit must agree with it under each
 * available set of kernels. A spring keeps its delay lines, filters and modulation phase between
 * calls, so tests build a fresh one unless they are about what carries over: decay into silence,
 * switching off, or recovery from bad input.
 */
#include "EffectLanesForTest.h"
#include "RunInBlocks.h"
#include "SpringReverb.h"

#include "AllocationCounter.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Mix defaults to 1 so that the wet signal is at full strength; tone keeps the default of
// SpringSettings.
SpringSettings springOn (float decay = 0.5f, float mix = 1.0f)
{
    SpringSettings s;
    s.on = true;
    s.decay = decay;
    s.mix = mix;
    return s;
}

// Host blocks of 480 unless a test says otherwise.
void run (SpringReverb& spring, std::vector<float>& left, std::vector<float>* right, const SpringSettings& settings,
          int blockSize = 480)
{
    ::run<SpringReverb, SpringSettings> (spring, left, right, settings, blockSize);
}

// Wet impulse responses of both springs (the dry impulse removed).
struct Response { std::vector<float> left, right; };

// Does not reset the spring, so anything still ringing in it would be added to the response. The
// length must be at least 1, because sample 0 is corrected.
Response impulseResponse (SpringReverb& spring, std::size_t length, const SpringSettings& settings)
{
    Response r { tindertest::impulse (length), tindertest::impulse (length) };
    run (spring, r.left, &r.right, settings);
    // The dry signal passes at full level whatever the mix, so subtracting the unit impulse leaves
    // only the reverb.
    r.left[0] -= 1.0f;
    r.right[0] -= 1.0f;
    return r;
}

// Sums squares over [from, to) in double precision. The end is cut to the signal's size, and a
// start past the end gives 0.
double energy (std::span<const float> x, std::size_t from, std::size_t to)
{
    double e = 0.0;
    for (std::size_t i = from; i < std::min (to, x.size()); ++i)
        e += static_cast<double> (x[i]) * x[i];
    return e;
}

// Returns an index into the whole of x, not into the searched part. from must not exceed x.size(),
// as subspan requires.
std::size_t firstAboveFrom (std::span<const float> x, std::size_t from, float threshold)
{
    return from + tindertest::firstAbove (x.subspan (from), threshold);
}
} // namespace

TEST (SpringReverb, PrepareSizesTheSpringsAndIgnoresUnusableRates)
{
    SpringReverb spring; // usable as constructed: prepared at 48 kHz
    EXPECT_EQ (spring.getSampleRate(), 48000.0f);
    // The line holds 0.06 s plus 4 slots: 0.06 * 48000 + 4 = 2884. The main taps sit at 0.0371 s
    // and 0.0433 s.
    for (int c : { 0, 1 })
        EXPECT_EQ (spring.getChannel (c).delay.size(), 2884) << c;
    EXPECT_NEAR (spring.getChannel (0).baseDelay, 1780.8f, 1.0e-3f);
    EXPECT_NEAR (spring.getChannel (1).baseDelay, 2078.4f, 1.0e-3f);

    // A valid rate other than the default comes first, so a refused rate must keep the last good
    // one rather than fall back to 48 kHz. Note that 1.0e-300 is positive as a double but becomes
    // zero in single precision.
    spring.prepare (44100.0);
    for (double rate : { 0.0, -48000.0, static_cast<double> (kNaN), static_cast<double> (-kInf), 1.0e12, 1.0e-300 })
    {
        spring.prepare (rate);
        EXPECT_EQ (spring.getSampleRate(), 44100.0f) << rate;
        EXPECT_EQ (spring.getChannel (0).delay.size(), 2650) << rate;
        EXPECT_NEAR (spring.getChannel (1).baseDelay, 0.0433f * 44100.0f, 1.0e-3f) << rate;
    }
}

TEST (SpringReverb, EachSpringAnswersFirstAtItsSecondTapThenAtItsModulatedMainTap)
{
    // The second tap sits at 33 % of the main one and is fixed; the main tap swings by 0.6 ms
    // with a 0.9 Hz sine, the right spring's 0.37 of a cycle ahead. The allpass chain adds only a
    // few samples before the first energy arrives.
    constexpr double kSettle = 6.0;
    for (double rate : { 48000.0, 44100.0, 96000.0 })
    {
        SpringReverb spring;
        spring.prepare (rate);
        const auto response = impulseResponse (spring, static_cast<std::size_t> (0.1 * rate), springOn (0.0f));

        for (int c : { 0, 1 })
        {
            const auto& wet = c == 0 ? response.left : response.right;
            const double base = spring.getChannel (c).baseDelay;
            const double second = 0.33 * base;
            // The threshold skips the trace that runs straight through the 48 allpass stages,
            // about 0.62^48 or 1e-10 of the input, and finds the first real energy.
            const auto secondArrival = static_cast<double> (firstAboveFrom (wet, 0, 1.0e-6f));
            EXPECT_GE (secondArrival, second) << rate << " spring " << c;
            EXPECT_LE (secondArrival, second + kSettle) << rate << " spring " << c;

            // The phase is taken at the nominal arrival, base samples after the start. For the
            // left spring at 48 kHz it is 1780.8 * 0.9 / 48000 = 0.0334 cycles, which moves the
            // tap about 6 samples, to 1786.8.
            const double phase = (base * 0.9 / rate) + 0.37 * c;
            const double main = base + std::sin (2.0 * std::numbers::pi * phase) * 0.0006 * rate;
            // Starting at 0.7 of the main delay, sample 1246 for the left spring at 48 kHz, leaves
            // the second tap's burst time to fade below the threshold.
            const auto searchFrom = static_cast<std::size_t> (0.7 * base);
            const auto mainArrival = static_cast<double> (firstAboveFrom (wet, searchFrom, 1.0e-6f));
            EXPECT_GE (mainArrival, main - 1.0) << rate << " spring " << c;
            EXPECT_LE (mainArrival, main + kSettle) << rate << " spring " << c;

            // The second tap plays at 0.35 of the main tap's level.
            const auto at = [] (double x) { return static_cast<std::size_t> (x); };
            // Both windows end before the first trip round the loop can return: on the left at 48
            // kHz the main window closes near 2267, while feedback first comes back through the
            // second tap near 2374. The root turns the energy ratio into a level ratio.
            const double ratio = energy (wet, at (second), at (second + 0.01 * rate))
                                 / energy (wet, at (main - 2.0), at (main + 0.01 * rate));
            EXPECT_NEAR (std::sqrt (ratio), 0.35, 0.05) << rate << " spring " << c;
        }
    }
}

TEST (SpringReverb, FirstSoundArrivesThroughTheSecondTapsFourPointRead)
{
    // The allpass chain passes a trace of the impulse at once, so the first non-zero output is
    // the first sample whose read at 33 % of the main tap reaches the impulse: the newest of its
    // four points is written floor (d) - 2 samples back, counting the write before the read.
    for (double rate : { 48000.0, 44100.0, 96000.0, 22050.0, 4000.0 })
    {
        SpringReverb spring;
        spring.prepare (rate);
        const auto response = impulseResponse (spring, static_cast<std::size_t> (0.05 * rate), springOn (0.0f));
        for (int c : { 0, 1 })
        {
            const auto& wet = c == 0 ? response.left : response.right;
            // On the left at 48 kHz, 0.33 * 1780.8 = 587.66, so the first output is expected at
            // 587 - 2 = 585.
            const auto expected = static_cast<std::size_t> (std::floor (0.33f * spring.getChannel (c).baseDelay)) - 2;
            // A threshold of zero is needed here, since the trace being looked for is far below
            // the 1e-6 used for arrivals.
            EXPECT_EQ (tindertest::firstAbove (wet, 0.0f), expected) << rate << " spring " << c;
        }
    }
}

namespace
{
// The unit's processing written one sample at a time, the plainest way, to hold the unit's
// faster arrangement of the same arithmetic to bit-identical results.
struct ReferenceSpring
{
    // The state of one spring: line is a ring with write as its next slot, ap holds the allpass
    // memories, and high, low and out are one-pole filters. base is the main delay in samples, and
    // fb carries the feedback into the next sample.
    struct Channel { std::vector<float> line; int write = 0; float ap[48] {}; float low = 0, out = 0, high = 0, base = 0, fb = 0; };
    Channel ch[2];
    // The phase counts cycles in [0, 1) and is shared by both springs, so it may advance only once
    // per sample.
    float sr, phase = 0.0f;

    explicit ReferenceSpring (float rate) : sr (rate)
    {
        for (int c = 0; c < 2; ++c)
        {
            // The product is truncated before the 4 slots are added; rounding it instead could
            // change the ring's length and with it every wrapped read.
            ch[c].line.assign (static_cast<std::size_t> (static_cast<int> (0.06f * sr)) + 4, 0.0f);
            ch[c].base = (c == 0 ? 0.0371f : 0.0433f) * sr;
        }
    }

    // Reads between slots with a four-point cubic that gives y0 at f = 0 and approaches y1 as f
    // nears 1. The position may be negative, as it is just after the write index wraps.
    static float read (const std::vector<float>& line, float position)
    {
        const int n = static_cast<int> (line.size());
        // Floor keeps f in range below zero too: position -0.25 gives slot -1 and f = 0.75, where
        // plain truncation would give slot 0 and a negative f.
        const int i = static_cast<int> (std::floor (position));
        const float f = position - static_cast<float> (i);
        // The remainder of a negative number is negative in C++, hence the second step: with n =
        // 2884, k = -1 maps to 2883.
        auto at = [&] (int k) { return line[static_cast<std::size_t> (((k % n) + n) % n)]; };
        const float ym1 = at (i - 1), y0 = at (i), y1 = at (i + 1), y2 = at (i + 2);
        const float a1 = 0.5f * (y1 - ym1);
        const float a2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
        const float a3 = 1.5f * (y0 - y1) + 0.5f * (y2 - ym1);
        return ((a3 * f + a2) * f + a1) * f + y0;
    }

    // Coefficients are worked out once per call, so a settings change takes effect at a block's
    // first sample. The order of the float operations matters throughout, because regrouping them
    // can change the last bit.
    void process (float* left, float* right, int n, const SpringSettings& s)
    {
        const float pi2 = 6.283185307f;
        // Tone moves the loop's low-pass from 1800 Hz at 0 to 5400 Hz at 1, and the output's from
        // 2500 Hz to 6500 Hz.
        const float loopCoeff = 1.0f - std::exp (-pi2 * 1800.0f * std::pow (3.0f, s.tone) / sr);
        const float outCoeff = 1.0f - std::exp (-pi2 * 2500.0f * std::pow (2.6f, s.tone) / sr);
        const float highCoeff = 1.0f - std::exp (-pi2 * 280.0f / sr);
        // Drive runs from 0.55 to 0.97 as decay goes from 0 to 1. It stays below 1, so the loop
        // loses level on each trip even at full decay.
        const float drive = 0.55f + 0.42f * s.decay;
        for (int i = 0; i < n; ++i)
        {
            phase += 0.9f / sr;
            if (phase >= 1.0f)
                phase -= 1.0f;
            // The inputs are copied first because the outputs overwrite the same buffers. In mono
            // the left input feeds both springs.
            const float in[2] { left[i], right != nullptr ? right[i] : left[i] };
            float wet[2];
            for (int c = 0; c < 2; ++c)
            {
                auto& h = ch[c];
                const int len = static_cast<int> (h.line.size());
                // h.high follows the content below about 280 Hz, and subtracting it removes the
                // lows. Feedback joins after this filter, so it is not high-passed again on each
                // trip.
                h.high += (in[c] - h.high) * highCoeff;
                float x = (in[c] - h.high) * 0.6f + h.fb;
                for (float& a : h.ap)
                {
                    // y needs the old state and the new state needs y, so these lines cannot swap.
                    // Each stage's output is the next one's input.
                    const float y = a - 0.62f * x;
                    a = x + 0.62f * y;
                    x = y;
                }
                // Writing and advancing come before the reads, so the newest sample lies one slot
                // behind h.write and delays are counted from there.
                h.line[static_cast<std::size_t> (h.write)] = x;
                if (++h.write >= len)
                    h.write = 0;
                const float hi = static_cast<float> (len - 4);
                // At 48 kHz the left tap swings between 1752 and 1809.6 samples, well inside the
                // limits of 1 and 2880.
                const float d1 = std::clamp (h.base + std::sin (pi2 * (0.37f * static_cast<float> (c) + phase)) * 0.0006f * sr, 1.0f, hi);
                const float tap1 = read (h.line, static_cast<float> (h.write) - d1);
                const float tap2 = read (h.line, static_cast<float> (h.write) - std::clamp (0.33f * h.base, 1.0f, hi));
                // Only the main tap feeds the loop, low-passed and then held within 1 by tanh; the
                // second tap is heard in the output but never recirculates.
                h.low += (tap1 - h.low) * loopCoeff;
                h.fb = std::tanh (h.low * drive);
                h.out += (tap1 + 0.35f * tap2 - h.out) * outCoeff;
                wet[c] = h.out;
            }
            left[i] = wet[0] * s.mix * 1.4f + in[0];
            if (right != nullptr)
                right[i] = wet[1] * s.mix * 1.4f + in[1];
        }
    }
};
} // namespace

TEST (SpringReverb, MatchesTheSampleBySampleDefinitionBitForBit)
{
    // Rates where the chains run pipelined and where they run straight, blocks shorter and
    // longer than the pipeline's chunks, settings changing every block, mono and stereo; on
    // every set of kernels.
    struct Case { double rate; int blockSize; bool stereo; };
    const Case cases[] { { 48000.0, 512, true }, { 48000.0, 1, true }, { 44100.0, 1000, false },
                         { 96000.0, 333, true }, { 22050.0, 64, true }, { 4000.0, 100, true } };
    // The kernels are already selected when the body runs, so it ignores its argument. A failed
    // ASSERT leaves only this lambda, and the remaining kernels are still tested.
    forEachEffectLanes ([&] (EffectLanes) {
    for (const auto& c : cases)
    {
        SpringReverb spring;
        spring.prepare (c.rate);
        ReferenceSpring reference (static_cast<float> (c.rate));

        const auto length = static_cast<std::size_t> (0.75 * c.rate);
        auto left = tindertest::noise (length, 31, 0.7f), right = tindertest::noise (length, 32, 0.7f);
        auto refLeft = left, refRight = right;
        int block = 0;
        for (std::size_t start = 0; start < length; start += static_cast<std::size_t> (c.blockSize), ++block)
        {
            const int n = static_cast<int> (std::min<std::size_t> (static_cast<std::size_t> (c.blockSize), length - start));
            // Decay, mix and tone repeat every 9, 5 and 8 blocks. These periods share no factor,
            // so a combination recurs only after 360 blocks.
            SpringSettings s = springOn (0.2f + 0.1f * static_cast<float> (block % 9), 0.3f + 0.05f * static_cast<float> (block % 5));
            s.tone = 0.125f * static_cast<float> (block % 8);
            spring.process (left.data() + start, c.stereo ? right.data() + start : nullptr, n, s);
            reference.process (refLeft.data() + start, c.stereo ? refRight.data() + start : nullptr, n, s);
        }
        for (std::size_t i = 0; i < length; ++i)
        {
            ASSERT_EQ (left[i], refLeft[i]) << c.rate << " Hz, blocks of " << c.blockSize << ", left sample " << i;
            ASSERT_EQ (right[i], refRight[i]) << c.rate << " Hz, blocks of " << c.blockSize << ", right sample " << i;
        }
    }
    });
}

TEST (SpringReverb, TailDecaysSteadilyAndLongerWithMoreDecay)
{
    constexpr std::size_t kHalfSecond = 24000;
    double previousTail = 0.0;
    for (float decay : { 0.0f, 0.5f, 1.0f })
    {
        SpringReverb spring;
        const auto response = impulseResponse (spring, 40 * kHalfSecond, springOn (decay));
        ASSERT_TRUE (tindertest::allFinite (response.left));

        // Window 0 is left out because it holds the onset of the sound; from there on each half
        // second must be strictly quieter.
        for (std::size_t w = 1; w + 1 < 40; ++w)
        {
            const double now = energy (response.left, w * kHalfSecond, (w + 1) * kHalfSecond);
            const double next = energy (response.left, (w + 1) * kHalfSecond, (w + 2) * kHalfSecond);
            // Once the tail has practically vanished, both windows can be exactly zero and the
            // strict comparison would fail.
            if (now < 1.0e-30)
                break;
            ASSERT_LT (next, now) << "decay " << decay << ", half second " << w;
        }
        const double tail = energy (response.left, kHalfSecond, 3 * kHalfSecond);
        // The first round compares with 0 and so only asks for some tail; each later decay must
        // hold over ten times the energy between 0.5 s and 1.5 s.
        EXPECT_GT (tail, 10.0 * previousTail) << "decay " << decay;
        EXPECT_LT (tindertest::peak (std::span<const float> (response.left).last (kHalfSecond)), 1.0e-5f)
            << "decay " << decay << " still rings after 20 s";
        previousTail = tail;
    }
}

TEST (SpringReverb, FullDecayWithLoudInputStaysBoundedAndDiesAway)
{
    SpringReverb spring;
    const SpringSettings s = springOn (1.0f);
    auto loud = tindertest::noise (10 * 48000, 13, 1.0f);
    auto loudRight = tindertest::noise (10 * 48000, 14, 1.0f);
    run (spring, loud, &loudRight, s);
    ASSERT_TRUE (tindertest::allFinite (loud));
    EXPECT_LT (tindertest::peak (loud), 6.0f);

    // The same spring goes on with its lines full of loud noise. At full decay the drive is 0.97,
    // the slowest fade the setting allows.
    std::vector<float> silence (30 * 48000, 0.0f);
    run (spring, silence, nullptr, s);
    EXPECT_LT (tindertest::peak (std::span<const float> (silence).last (48000)), 1.0e-5f);
}

TEST (SpringReverb, SwitchedOffPassesAudioUntouchedAndRestartsSilent)
{
    SpringReverb spring;
    auto busy = tindertest::noise (24000, 3, 0.8f);
    run (spring, busy, nullptr, springOn (1.0f));

    SpringSettings off = springOn (1.0f);
    off.on = false;
    const auto input = tindertest::noise (4096, 11, 0.5f);
    auto left = input, right = input;
    run (spring, left, &right, off);
    EXPECT_EQ (left, input);
    EXPECT_EQ (right, input);
    EXPECT_FALSE (spring.isActive());

    std::vector<float> quiet (24000, 0.0f);
    run (spring, quiet, nullptr, springOn (1.0f));
    // Exactly zero, not merely quiet: any state left from the noise would sound at once with full
    // mix and decay.
    EXPECT_EQ (tindertest::peak (quiet), 0.0f);
}

TEST (SpringReverb, MonoWritesOnlyTheLeftFromSpringZeroAndKeepsSpringOneRunning)
{
    const auto input = tindertest::noise (20000, 21, 0.5f);
    const SpringSettings s = springOn (0.7f, 0.4f);
    SpringReverb stereo, mono;
    // Both stereo channels get the same signal, which is what the mono run feeds its two springs,
    // so the two units should hold equal states.
    auto stereoLeft = input, stereoRight = input, monoLeft = input;
    run (stereo, stereoLeft, &stereoRight, s);
    run (mono, monoLeft, nullptr, s);

    EXPECT_EQ (monoLeft, stereoLeft);
    // Mono has no right output to compare, so the second spring's delay line is inspected instead.
    EXPECT_TRUE (mono.getChannel (1).delay.samples == stereo.getChannel (1).delay.samples);
}

TEST (SpringReverb, MixScalesOnlyTheReverbOverTheFullDrySignal)
{
    struct Case { float mix; };
    const auto input = tindertest::noise (9600, 8, 0.5f);
    SpringReverb reference;
    auto fullWet = input;
    // Mix is applied after the loop, so this one full-wet run predicts the others by plain
    // scaling.
    run (reference, fullWet, nullptr, springOn (0.5f, 1.0f));

    for (const auto& c : { Case { 0.0f }, Case { 0.25f }, Case { 0.8f } })
    {
        SpringReverb spring;
        auto out = input;
        run (spring, out, nullptr, springOn (0.5f, c.mix));
        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR (out[i] - input[i], (fullWet[i] - input[i]) * c.mix, 1.0e-5f) << "mix " << c.mix << " at " << i;
    }
}

TEST (SpringReverb, RecoversWithinOneBlockFromNonFiniteInput)
{
    struct Case { float poison; int at; bool inRight; };
    // The bad sample sits first, midway and last in the block, and on either side.
    for (const auto& c : { Case { kNaN, 0, false }, Case { kInf, 200, true }, Case { -kInf, 479, false } })
    {
        SpringReverb spring;
        const SpringSettings s = springOn (0.9f);
        auto music = tindertest::noise (9600, 2, 0.5f);
        auto musicRight = music;
        run (spring, music, &musicRight, s);

        std::vector<float> left (480, 0.0f), right (480, 0.0f);
        (c.inRight ? right : left)[static_cast<std::size_t> (c.at)] = c.poison;
        spring.process (left.data(), right.data(), 480, s);

        std::vector<float> after (9600, 0.0f), afterRight (9600, 0.0f);
        run (spring, after, &afterRight, s);
        // The music was still ringing at decay 0.9, so exact silence on both sides shows that the
        // old tail went along with the bad values.
        EXPECT_EQ (tindertest::peak (after), 0.0f) << c.poison;
        EXPECT_EQ (tindertest::peak (afterRight), 0.0f) << c.poison;

        const auto response = impulseResponse (spring, 4000, s);
        // The second tap is not modulated, so its arrival does not depend on where the phase
        // stands after the earlier blocks. It lies at 587.7 samples, and the threshold is crossed
        // shortly after.
        EXPECT_EQ (firstAboveFrom (response.left, 0, 1.0e-6f), 590u) << "spring works again after " << c.poison;
    }
}

TEST (SpringReverb, NonFiniteSettingsDoNotReachTheAudio)
{
    struct Case { float SpringSettings::*field; float value; };
    const Case cases[] { { &SpringSettings::decay, kNaN }, { &SpringSettings::decay, kInf },
                         { &SpringSettings::tone, kNaN },  { &SpringSettings::tone, -kInf },
                         { &SpringSettings::mix, kNaN } };
    for (const auto& c : cases)
    {
        SpringReverb spring;
        SpringSettings s = springOn (0.5f, 0.5f);
        // One field is spoiled per case through the member pointer, while the others keep usable
        // values.
        s.*c.field = c.value;
        auto signal = tindertest::noise (24000, 9, 0.5f);
        run (spring, signal, nullptr, s);
        EXPECT_TRUE (tindertest::allFinite (signal)) << c.value;
        // Finite output alone would also be met by silence, so the signal must still be audible.
        EXPECT_GT (tindertest::rms (signal), 0.1) << c.value;
    }
}

TEST (SpringReverb, ProcessingDoesNotAllocate)
{
    forEachEffectLanes ([] (EffectLanes) {
    SpringReverb spring;
    spring.prepare (96000.0);
    auto left = tindertest::noise (512, 4);
    auto right = tindertest::noise (512, 5);
    SpringSettings s = springOn (1.0f, 0.5f);
    SpringSettings off = s;
    off.on = false;

    // The counter starts after the spring and the buffers have made their allocations, leaving
    // only process to be measured.
    tindertest::AllocationCounter counter;
    for (int block = 0; block < 50; ++block)
    {
        // Blocks 3, 13, 23 and so on switch the unit off, and the mono call right after switches
        // it back on, so the restart is measured too.
        spring.process (left.data(), right.data(), 512, block % 10 == 3 ? off : s);
        spring.process (left.data(), nullptr, 128, s);
    }
    // A NaN takes the spring through its recovery, and the empty block after it covers a length of
    // zero.
    right[9] = kNaN;
    spring.process (left.data(), right.data(), 512, s);
    spring.process (left.data(), right.data(), 0, s);
    EXPECT_EQ (counter.count(), 0u);
    });
}
