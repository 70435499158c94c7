#include "EffectLanesForTest.h"
#include "RunInBlocks.h"
#include "TapeEcho.h"

#include "AllocationCounter.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <span>
#include <vector>

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

EchoSettings plainEcho (float timeMs, float feedback = 0.0f, float mix = 0.5f)
{
    EchoSettings s;
    s.on = true;
    s.timeMs = timeMs;
    s.feedback = feedback;
    s.wow = 0.0f;
    s.mix = mix;
    return s;
}

// Host blocks of 512 unless a test says otherwise.
void run (TapeEcho& echo, std::vector<float>& left, std::vector<float>* right, const EchoSettings& settings,
          int blockSize = 512)
{
    ::run<TapeEcho, EchoSettings> (echo, left, right, settings, blockSize);
}

std::size_t loudestAfter (std::span<const float> x, std::size_t from)
{
    auto it = std::max_element (x.begin() + static_cast<std::ptrdiff_t> (from), x.end(),
                                [] (float a, float b) { return std::fabs (a) < std::fabs (b); });
    return static_cast<std::size_t> (it - x.begin());
}

double energy (std::span<const float> x, std::size_t from, std::size_t to)
{
    double e = 0.0;
    for (std::size_t i = from; i < to && i < x.size(); ++i)
        e += static_cast<double> (x[i]) * x[i];
    return e;
}
} // namespace

TEST (TapeEcho, ImpulseReturnsOnceAtTheEchoTimeOnTheLeft)
{
    // The read sits two slots behind the echo time, so 100 ms at 48 kHz echoes at sample 4802.
    struct Case { double sampleRate; float timeMs; std::size_t expected; const char* what; };
    const Case cases[] {
        { 0.0, 100.0f, 4802, "unprepared: runs at 48 kHz" },
        { 48000.0, 100.0f, 4802, "100 ms" },
        { 44100.0, 100.0f, 4412, "44.1 kHz" },
        { 48000.0, 2.0f, 242, "2 ms plays as 5 ms" },
        { 48000.0, 3000.0f, 120002, "3000 ms plays as 2500 ms" },
    };
    for (const auto& c : cases)
    {
        auto echo = std::make_unique<TapeEcho>();
        if (c.sampleRate > 0.0)
            echo->prepare (c.sampleRate);

        auto left = tindertest::impulse (c.expected + 3000);
        auto right = left;
        run (*echo, left, &right, plainEcho (c.timeMs));

        EXPECT_EQ (left[0], 1.0f) << c.what;
        EXPECT_EQ (loudestAfter (left, 1), c.expected) << c.what;
        EXPECT_NEAR (left[c.expected], 0.5f, 1.0e-3f) << c.what;
        // Feedback 0: nothing else, the echo is the whole wet signal.
        EXPECT_NEAR (energy (left, 1, left.size()), 0.25, 1.0e-3) << c.what;
    }
}

TEST (TapeEcho, RightEchoIsOnePointTwoPercentLaterAndInterpolated)
{
    TapeEcho echo;
    echo.prepare (48000.0);
    auto left = tindertest::impulse (8000);
    auto right = left;
    run (echo, left, &right, plainEcho (100.0f, 0.0f, 1.0f));

    // 1.012 * 4800 + 2 = 4859.6 slots: the impulse falls between samples 4859 and 4860.
    EXPECT_EQ (loudestAfter (right, 1), 4860u);
    EXPECT_GT (right[4859], 0.3f);
    double sum = 0.0;
    for (std::size_t i = 4850; i < 4870; ++i)
        sum += right[i];
    EXPECT_NEAR (sum, 1.0, 1.0e-5) << "the interpolation weights keep the echo's level";
    EXPECT_NEAR (energy (right, 1, 4850) + energy (right, 4870, right.size()), 0.0, 1.0e-12);
}

TEST (TapeEcho, MonoFeedsTheRightLineFromTheLeftAndWritesOnlyTheLeft)
{
    auto input = tindertest::noise (30000, 7, 0.5f);
    EchoSettings s = plainEcho (80.0f, 0.7f, 0.4f);
    s.wow = 0.6f;

    TapeEcho stereo, mono;
    auto stereoLeft = input, stereoRight = input, monoLeft = input;
    run (stereo, stereoLeft, &stereoRight, s);
    run (mono, monoLeft, nullptr, s);

    EXPECT_EQ (monoLeft, stereoLeft);
    EXPECT_TRUE (stereo.getLine (1).samples == mono.getLine (1).samples) << "the right line still runs";
}

TEST (TapeEcho, RepeatsComeBackAtMultiplesOfTheDelayEachOneWeaker)
{
    TapeEcho echo;
    auto left = tindertest::impulse (4 * 4802 + 1000);
    run (echo, left, nullptr, plainEcho (100.0f, 0.6f, 1.0f));

    // The first echo is the clean impulse; the loop filters shape each later one once more.
    double previous = 0.0;
    for (std::size_t k = 1; k <= 4; ++k)
    {
        const std::size_t at = k * 4802;
        const double repeat = energy (left, at - 10, at + 200);
        if (k == 1)
            EXPECT_EQ (left[at], 1.0f);
        else
        {
            EXPECT_LT (repeat, previous) << "repeat " << k;
            EXPECT_GT (repeat, 0.01 * previous) << "repeat " << k;
        }
        EXPECT_LT (energy (left, at - 4000, at - 10), 0.01 * repeat) << "gap before repeat " << k;
        previous = repeat;
    }
}

TEST (TapeEcho, ToneSetsTheLowPassOfEachRepeatAndTheLoopBlocksDc)
{
    // At small feedback the tanh is linear, so the first repeat starts with one step of the
    // tone low-pass (700 Hz at tone 0, 8400 Hz at tone 1) minus the 90 Hz high-pass's share,
    // and sums to zero: the loop's high-pass passes no DC.
    constexpr double kFeedback = 0.01;
    const double highCoeff = 1.0 - std::exp (-2.0 * std::numbers::pi * 90.0 / 48000.0);
    for (double tone : { 0.0, 0.5, 1.0 })
    {
        TapeEcho echo;
        EchoSettings s = plainEcho (100.0f, static_cast<float> (kFeedback), 1.0f);
        s.tone = static_cast<float> (tone);
        auto left = tindertest::impulse (14000);
        run (echo, left, nullptr, s);

        const double toneCoeff = 1.0 - std::exp (-2.0 * std::numbers::pi * 700.0 * std::pow (12.0, tone) / 48000.0);
        EXPECT_NEAR (left[9604] / kFeedback, toneCoeff * (1.0 - highCoeff), 1.0e-4) << "tone " << tone;
        EXPECT_EQ (left[9603], 0.0f) << "tone " << tone;
        double sum = 0.0;
        for (std::size_t i = 9000; i < left.size(); ++i)
            sum += left[i];
        EXPECT_NEAR (sum / kFeedback, 0.0, 1.0e-3) << "tone " << tone;
    }
}

TEST (TapeEcho, ChangingTheTimeGlidesInsteadOfJumping)
{
    // From 100 ms to 200 ms with a 120 ms glide: an impulse sent at the change comes back
    // after a delay between the two, about 8507 samples.
    TapeEcho echo;
    std::vector<float> silence (48000, 0.0f);
    run (echo, silence, nullptr, plainEcho (100.0f, 0.0f, 1.0f));

    auto left = tindertest::impulse (12000);
    run (echo, left, nullptr, plainEcho (200.0f, 0.0f, 1.0f));
    const auto at = loudestAfter (left, 1);
    EXPECT_GT (at, 8400u);
    EXPECT_LT (at, 8600u);
}

TEST (TapeEcho, SwitchedOffPassesAudioUntouchedAndRestartsSilent)
{
    TapeEcho echo;
    auto busy = tindertest::noise (24000, 3, 0.8f);
    run (echo, busy, nullptr, plainEcho (200.0f, 0.9f, 0.7f));

    EchoSettings off = plainEcho (200.0f, 0.9f, 0.7f);
    off.on = false;
    const auto input = tindertest::noise (4096, 11, 0.5f);
    auto left = input, right = input;
    run (echo, left, &right, off);
    EXPECT_EQ (left, input);
    EXPECT_EQ (right, input);
    EXPECT_FALSE (echo.isActive());

    // Back on: the repeats that were in the lines when it went off are gone.
    std::vector<float> quiet (24000, 0.0f);
    run (echo, quiet, nullptr, plainEcho (200.0f, 0.9f, 0.7f));
    EXPECT_EQ (tindertest::peak (quiet), 0.0f);
}

TEST (TapeEcho, FeedbackAboveOneKeepsRepeatingButStaysBoundedForAMinute)
{
    TapeEcho echo;
    EchoSettings s = plainEcho (180.0f, 1.1f, 1.0f);
    s.wow = 1.0f;
    s.tone = 1.0f;

    auto burst = tindertest::noise (24000, 5, 0.9f);
    run (echo, burst, nullptr, s);

    // Every write is tanh-limited to 1/1.15; the four-point read can overshoot that by at most
    // the sum of its weights' magnitudes (1.25 halfway between slots).
    const float bound = 1.25f / 1.15f + 1.0e-4f;
    std::vector<float> block (48000, 0.0f);
    float loudest = 0.0f;
    for (int second = 0; second < 60; ++second)
    {
        std::fill (block.begin(), block.end(), 0.0f);
        run (echo, block, nullptr, s);
        ASSERT_TRUE (tindertest::allFinite (block)) << "second " << second;
        if (second > 0) // the first second still returns the burst itself, written with the input
            loudest = std::max (loudest, tindertest::peak (block));
    }
    EXPECT_LE (loudest, bound);
    EXPECT_GT (tindertest::rms (block), 0.05) << "at feedback 1.1 the loop sustains itself";
}

TEST (TapeEcho, RecoversWithinOneBlockFromNonFiniteInput)
{
    struct Case { float poison; int at; };
    for (const auto& c : { Case { kNaN, 0 }, Case { kInf, 100 }, Case { -kInf, 511 } })
    {
        TapeEcho echo;
        const EchoSettings s = plainEcho (50.0f, 0.8f, 0.5f);
        auto music = tindertest::noise (9600, 2, 0.5f);
        run (echo, music, nullptr, s);

        std::vector<float> poisoned (512, 0.0f);
        poisoned[static_cast<std::size_t> (c.at)] = c.poison;
        echo.process (poisoned.data(), nullptr, 512, s);

        std::vector<float> after (20000, 0.0f);
        run (echo, after, nullptr, s);
        EXPECT_EQ (tindertest::peak (after), 0.0f) << c.poison << " at " << c.at << ": poison or stale echo left";
        for (int channel : { 0, 1 })
            EXPECT_TRUE (tindertest::allFinite (echo.getLine (channel).samples));

        auto again = tindertest::impulse (3000);
        run (echo, again, nullptr, s);
        EXPECT_EQ (loudestAfter (again, 1), 2402u) << "echo works again after " << c.poison;
    }
}

TEST (TapeEcho, NonFiniteSettingsDoNotReachTheAudio)
{
    struct Case { float EchoSettings::*field; float value; };
    const Case cases[] {
        { &EchoSettings::timeMs, kNaN }, { &EchoSettings::timeMs, kInf }, { &EchoSettings::feedback, kNaN },
        { &EchoSettings::tone, kNaN },   { &EchoSettings::tone, -kInf }, { &EchoSettings::wow, kInf },
        { &EchoSettings::mix, kNaN },
    };
    for (const auto& c : cases)
    {
        TapeEcho echo;
        EchoSettings s = plainEcho (120.0f, 0.7f, 0.5f);
        s.wow = 0.5f;
        s.*c.field = c.value;
        auto signal = tindertest::noise (48000, 9, 0.5f);
        run (echo, signal, nullptr, s);
        EXPECT_TRUE (tindertest::allFinite (signal)) << c.value;
        EXPECT_GT (tindertest::rms (signal), 0.1) << c.value;
    }
}

TEST (TapeEcho, PrepareSizesTheLinesAndIgnoresUnusableRates)
{
    TapeEcho echo;
    EXPECT_EQ (echo.getSampleRate(), 48000.0f);
    EXPECT_EQ (echo.getLine (0).size(), 124803) << "2.6 s in single precision, truncated, plus 4";
    EXPECT_EQ (echo.getLine (1).size(), 124803);

    echo.prepare (96000.0);
    const int prepared = echo.getLine (0).size();
    EXPECT_GT (prepared, 2 * 124799);
    for (double rate : { 0.0, -44100.0, static_cast<double> (kNaN), static_cast<double> (kInf), 1.0e12, 1.0e-300 })
    {
        echo.prepare (rate);
        EXPECT_EQ (echo.getSampleRate(), 96000.0f) << rate;
        EXPECT_EQ (echo.getLine (0).size(), prepared) << rate;
    }
}

TEST (TapeEcho, ProcessingDoesNotAllocate)
{
    forEachEffectLanes ([] (EffectLanes) {
    TapeEcho echo;
    echo.prepare (44100.0);
    EchoSettings s = plainEcho (300.0f, 1.1f, 0.5f);
    s.wow = 1.0f;
    auto left = tindertest::noise (512, 4);
    auto right = tindertest::noise (512, 5);
    EchoSettings off = s;
    off.on = false;

    tindertest::AllocationCounter counter;
    for (int block = 0; block < 50; ++block)
    {
        echo.process (left.data(), right.data(), 512, block % 10 == 3 ? off : s); // off and back on resets
        echo.process (left.data(), nullptr, 256, s);
    }
    left[17] = kNaN;
    echo.process (left.data(), right.data(), 512, s); // the recovery path
    echo.process (left.data(), right.data(), 0, s);
    EXPECT_EQ (counter.count(), 0u);
    });
}

TEST (TapeEcho, EveryKernelPlaysWhatTheSampleBySampleLoopPlays)
{
    // The reference runs the loop one sample at a time with the library's tanh; the wider kernels
    // read a chunk ahead of its writes. Echoes from the shortest (5 ms, where a chunk is shortest,
    // at 8 kHz down to the one-sample fallback) to long ones gliding, full wow, feedback past 1,
    // loud bursts, a NaN and an infinity in the input, blocks from 1 sample to 4096, mono and
    // stereo: every sample the same to the bit.
    struct Case { double rate; int blockSize; bool stereo; };
    const Case cases[] { { 48000.0, 512, true }, { 48000.0, 1, true }, { 44100.0, 4096, false }, { 192000.0, 333, true },
                         { 8000.0, 64, true }, { 3000.0, 100, true } };
    for (const auto& c : cases)
    {
        std::vector<std::vector<float>> outputs;
        for (const auto lanes : availableEffectLanes())
        {
            const ScopedEffectLanes scoped (lanes);
            TapeEcho echo;
            echo.prepare (c.rate);
            const auto length = static_cast<std::size_t> (1.5 * c.rate);
            auto left = tindertest::noise (length, 41, 0.8f), right = tindertest::noise (length, 42, 0.8f);
            left[length / 3] = kNaN;
            right[length / 2] = kInf;
            for (std::size_t i = length / 5; i < length / 5 + 200; ++i)
                left[i] *= 30.0f;
            int block = 0;
            for (std::size_t start = 0; start < length; start += static_cast<std::size_t> (c.blockSize), ++block)
            {
                const int n = static_cast<int> (std::min<std::size_t> (static_cast<std::size_t> (c.blockSize), length - start));
                const int phase = (static_cast<int> (start) * 8 / static_cast<int> (length));
                EchoSettings s = plainEcho (phase % 2 == 0 ? 5.0f : 40.0f + 90.0f * static_cast<float> (phase), phase == 3 ? 1.1f : 0.9f, 0.7f);
                s.wow = 0.25f * static_cast<float> (phase % 5);
                s.tone = 0.2f * static_cast<float> (phase % 6);
                echo.process (left.data() + start, c.stereo ? right.data() + start : nullptr, n, s);
            }
            if (c.stereo)
                left.insert (left.end(), right.begin(), right.end());
            outputs.push_back (std::move (left));
        }
        for (std::size_t k = 1; k < outputs.size(); ++k)
            for (std::size_t i = 0; i < outputs[0].size(); ++i)
            {
                const float want = outputs[0][i], got = outputs[k][i];
                ASSERT_TRUE (std::memcmp (&want, &got, sizeof want) == 0)
                    << effectLanesName (availableEffectLanes()[k]) << " at " << c.rate << " Hz in blocks of " << c.blockSize
                    << ", sample " << i << ": " << got << " against " << want;
            }
    }
}

// The wow as a listener hears it: how far and how fast each echo's time wobbles. A ramp goes in
// with no feedback; the cubic read reproduces a ramp exactly, so every echo sample tells the delay
// it was read at. That delay, less the echo time, is the wow: a 0.55 Hz sine 1.2 ms deep plus a
// 6.3 Hz sine 0.12 ms deep on the left, starting a quarter cycle in, and 85 % of it on the right.
TEST (TapeEcho, WowWobblesEachEchoByItsDepthsAndRates)
{
    constexpr double rate = 48000.0;
    constexpr double slope = 1.0e-4;
    constexpr float timeMs = 300.0f;
    const int n = static_cast<int> (4.0 * rate);

    auto settings = plainEcho (timeMs, 0.0f, 1.0f);
    for (const float wow : { 1.0f, 0.5f })
    {
        SCOPED_TRACE (wow);
        settings.wow = wow;
        std::vector<float> in (static_cast<std::size_t> (n));
        for (int i = 0; i < n; ++i)
            in[static_cast<std::size_t> (i)] = static_cast<float> (slope * i);
        auto left = in;
        auto right = in;
        TapeEcho fresh;
        fresh.prepare (rate);
        run (fresh, left, &right, settings);

        const double target = timeMs * 0.001 * rate;
        double worstLeft = 0.0, worstRight = 0.0, deepest = 0.0;
        // From where both lines hold the ramp at every delay the wow can reach.
        for (int i = static_cast<int> (1.1 * target) + 200; i < n; ++i)
        {
            const auto k = static_cast<std::size_t> (i);
            const double readLeft = i - (left[k] - in[k]) / slope;
            const double readRight = i - (right[k] - in[k]) / slope;
            const double slow = std::sin (2.0 * std::numbers::pi * (0.55 * (i + 1) / rate));
            const double fast = std::sin (2.0 * std::numbers::pi * (0.25 + 6.3 * (i + 1) / rate));
            const double wowSamples = wow * (0.0012 * rate * slow + 0.00012 * rate * fast);
            worstLeft = std::max (worstLeft, std::abs (readLeft - (target + 2.0 + wowSamples)));
            worstRight = std::max (worstRight, std::abs (readRight - (1.012 * target + 2.0 + 0.85 * wowSamples)));
            deepest = std::max (deepest, std::abs (readLeft - target - 2.0));
        }
        // The phases run in single precision, so over four seconds they drift a little from the
        // exact sines: a few percent of the depth, far less than a wrong rate, depth or ratio.
        const double tolerance = 0.05 * wow * 0.00132 * rate;
        EXPECT_LT (worstLeft, tolerance);
        EXPECT_LT (worstRight, tolerance);
        EXPECT_GT (deepest, wow * 0.9 * 0.0012 * rate);
    }
}
