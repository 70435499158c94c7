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

SpringSettings springOn (float decay = 0.5f, float mix = 1.0f)
{
    SpringSettings s;
    s.on = true;
    s.decay = decay;
    s.mix = mix;
    return s;
}

void run (SpringReverb& spring, std::vector<float>& left, std::vector<float>* right, const SpringSettings& settings,
          int blockSize = 480)
{
    const int total = static_cast<int> (left.size());
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        spring.process (left.data() + start, right != nullptr ? right->data() + start : nullptr, n, settings);
    }
}

// Wet impulse responses of both springs (the dry impulse removed).
struct Response { std::vector<float> left, right; };

Response impulseResponse (SpringReverb& spring, std::size_t length, const SpringSettings& settings)
{
    Response r { tindertest::impulse (length), tindertest::impulse (length) };
    run (spring, r.left, &r.right, settings);
    r.left[0] -= 1.0f;
    r.right[0] -= 1.0f;
    return r;
}

double energy (std::span<const float> x, std::size_t from, std::size_t to)
{
    double e = 0.0;
    for (std::size_t i = from; i < std::min (to, x.size()); ++i)
        e += static_cast<double> (x[i]) * x[i];
    return e;
}

std::size_t firstAboveFrom (std::span<const float> x, std::size_t from, float threshold)
{
    return from + tindertest::firstAbove (x.subspan (from), threshold);
}
} // namespace

TEST (SpringReverb, PrepareSizesTheSpringsAndIgnoresRatesThatAreNotPositive)
{
    SpringReverb spring; // usable as constructed: prepared at 48 kHz
    EXPECT_EQ (spring.getSampleRate(), 48000.0f);
    for (int c : { 0, 1 })
        EXPECT_EQ (spring.getChannel (c).delay.size(), 2884) << c;
    EXPECT_NEAR (spring.getChannel (0).baseDelay, 1780.8f, 1.0e-3f);
    EXPECT_NEAR (spring.getChannel (1).baseDelay, 2078.4f, 1.0e-3f);

    spring.prepare (44100.0);
    for (double rate : { 0.0, -48000.0, static_cast<double> (kNaN), static_cast<double> (-kInf) })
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
            const auto secondArrival = static_cast<double> (firstAboveFrom (wet, 0, 1.0e-6f));
            EXPECT_GE (secondArrival, second) << rate << " spring " << c;
            EXPECT_LE (secondArrival, second + kSettle) << rate << " spring " << c;

            const double phase = (base * 0.9 / rate) + 0.37 * c;
            const double main = base + std::sin (2.0 * std::numbers::pi * phase) * 0.0006 * rate;
            const auto searchFrom = static_cast<std::size_t> (0.7 * base);
            const auto mainArrival = static_cast<double> (firstAboveFrom (wet, searchFrom, 1.0e-6f));
            EXPECT_GE (mainArrival, main - 1.0) << rate << " spring " << c;
            EXPECT_LE (mainArrival, main + kSettle) << rate << " spring " << c;

            // The second tap plays at 0.35 of the main tap's level.
            const auto at = [] (double x) { return static_cast<std::size_t> (x); };
            const double ratio = energy (wet, at (second), at (second + 0.01 * rate))
                                 / energy (wet, at (main - 2.0), at (main + 0.01 * rate));
            EXPECT_NEAR (std::sqrt (ratio), 0.35, 0.05) << rate << " spring " << c;
        }
    }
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

        for (std::size_t w = 1; w + 1 < 40; ++w)
        {
            const double now = energy (response.left, w * kHalfSecond, (w + 1) * kHalfSecond);
            const double next = energy (response.left, (w + 1) * kHalfSecond, (w + 2) * kHalfSecond);
            if (now < 1.0e-30)
                break;
            ASSERT_LT (next, now) << "decay " << decay << ", half second " << w;
        }
        const double tail = energy (response.left, kHalfSecond, 3 * kHalfSecond);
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
    EXPECT_EQ (tindertest::peak (quiet), 0.0f);
}

TEST (SpringReverb, MonoWritesOnlyTheLeftFromSpringZeroAndKeepsSpringOneRunning)
{
    const auto input = tindertest::noise (20000, 21, 0.5f);
    const SpringSettings s = springOn (0.7f, 0.4f);
    SpringReverb stereo, mono;
    auto stereoLeft = input, stereoRight = input, monoLeft = input;
    run (stereo, stereoLeft, &stereoRight, s);
    run (mono, monoLeft, nullptr, s);

    EXPECT_EQ (monoLeft, stereoLeft);
    EXPECT_TRUE (mono.getChannel (1).delay.samples == stereo.getChannel (1).delay.samples);
}

TEST (SpringReverb, MixScalesOnlyTheReverbOverTheFullDrySignal)
{
    struct Case { float mix; };
    const auto input = tindertest::noise (9600, 8, 0.5f);
    SpringReverb reference;
    auto fullWet = input;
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
        EXPECT_EQ (tindertest::peak (after), 0.0f) << c.poison;
        EXPECT_EQ (tindertest::peak (afterRight), 0.0f) << c.poison;

        const auto response = impulseResponse (spring, 4000, s);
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
        s.*c.field = c.value;
        auto signal = tindertest::noise (24000, 9, 0.5f);
        run (spring, signal, nullptr, s);
        EXPECT_TRUE (tindertest::allFinite (signal)) << c.value;
        EXPECT_GT (tindertest::rms (signal), 0.1) << c.value;
    }
}

TEST (SpringReverb, ProcessingDoesNotAllocate)
{
    SpringReverb spring;
    spring.prepare (96000.0);
    auto left = tindertest::noise (512, 4);
    auto right = tindertest::noise (512, 5);
    SpringSettings s = springOn (1.0f, 0.5f);
    SpringSettings off = s;
    off.on = false;

    tindertest::AllocationCounter counter;
    for (int block = 0; block < 50; ++block)
    {
        spring.process (left.data(), right.data(), 512, block % 10 == 3 ? off : s);
        spring.process (left.data(), nullptr, 128, s);
    }
    right[9] = kNaN;
    spring.process (left.data(), right.data(), 512, s);
    spring.process (left.data(), right.data(), 0, s);
    EXPECT_EQ (counter.count(), 0u);
}
