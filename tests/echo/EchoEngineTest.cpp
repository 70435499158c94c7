// The Echo's signal path against the numbers it is built to: where the echoes land, what the
// feedback, hold, ping-pong and bypass do to them, and how it survives bad input.
#include "EchoEngine.h"

#include "Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

EchoParams plain (float timeMs, float feedback = 0.0f, float mix = 0.5f)
{
    EchoParams p;
    p.mode = EchoEngine::analog;
    p.timeMs = timeMs;
    p.feedback = feedback;
    p.wow = 0.0f;
    p.width = 1.0f;
    p.mix = mix;
    return p;
}

// Processes the signals in place in host blocks; right may be null (mono).
void run (EchoEngine& engine, std::vector<float>& left, std::vector<float>* right, const EchoParams& p,
          int blockSize = 512, std::size_t from = 0)
{
    const std::size_t total = left.size();
    for (std::size_t start = from; start < total; start += static_cast<std::size_t> (blockSize))
    {
        const int n = static_cast<int> (std::min<std::size_t> (static_cast<std::size_t> (blockSize), total - start));
        engine.process (left.data() + start, right != nullptr ? right->data() + start : nullptr, n, p);
    }
}

std::size_t samples (double seconds)
{
    return static_cast<std::size_t> (seconds * kRate);
}

float peakIn (std::span<const float> x, std::size_t from, std::size_t to)
{
    return tindertest::peak (x.subspan (from, std::min (to, x.size()) - from));
}
} // namespace

TEST (EchoEngine, AnImpulseEchoesOnceAtTheDelayPlusTheReadGuard)
{
    struct Case
    {
        float timeMs;
        std::size_t echoAt;
    };
    const Case cases[] = { { 100.0f, 4802 }, { 5000.0f, 120002 }, { 1.0f, 242 }, { 2500.0f, 120002 }, { 5.0f, 242 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.timeMs);
        EchoEngine engine;
        auto left = tindertest::impulse (samples (3.0));
        std::vector<float> right (left.size(), 0.0f);
        run (engine, left, &right, plain (c.timeMs));

        EXPECT_FLOAT_EQ (left[0], 1.0f) << "the dry impulse, at once";
        EXPECT_NEAR (left[c.echoAt], 1.0f, 1.0e-6f) << "the echo, unfiltered";
        left[0] = left[c.echoAt] = 0.0f;
        EXPECT_LT (tindertest::peak (left), 1.0e-6f) << "nothing else on the left, at sample "
                                                     << tindertest::firstAbove (left, 1.0e-6f);
        EXPECT_LT (tindertest::peak (right), 1.0e-6f) << "nothing crosses to the right";
    }
}

TEST (EchoEngine, TheGlideReachesALongDelayExactly)
{
    // Held in float, the glide from 100 ms to 2.5 s stalls 22 to 37 samples short.
    EchoEngine engine;
    std::vector<float> silence (samples (0.5), 0.0f);
    run (engine, silence, nullptr, plain (100.0f));
    EXPECT_DOUBLE_EQ (engine.getDelaySamples(), 4800.0);

    std::vector<float> glide (samples (6.0), 0.0f);
    run (engine, glide, nullptr, plain (2500.0f));
    EXPECT_NEAR (engine.getDelaySamples(), 120000.0, 1.0e-6);

    // The glide has settled on a whole sample, so an impulse comes back as it went in.
    auto left = tindertest::impulse (samples (2.6));
    run (engine, left, nullptr, plain (2500.0f));
    EXPECT_NEAR (left[120002], 1.0f, 1.0e-5f);
    EXPECT_LT (std::fabs (left[120001]) + std::fabs (left[120003]), 1.0e-5f);
}

TEST (EchoEngine, FeedbackAboveOneIsBoundedByTheSaturatorInEveryMode)
{
    struct Case
    {
        int mode;
        float loopBound; // what the saturator lets back into the line
    };
    const Case cases[] = { { EchoEngine::analog, 1.0f / 1.15f }, { EchoEngine::tape, 1.0f / 1.6f },
                           { EchoEngine::clean, 1.0f }, { EchoEngine::pingPong, 1.0f / 1.15f }, { 7, 1.0f / 1.15f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mode " + std::to_string (c.mode));
        EchoEngine engine;
        auto p = plain (180.0f, EchoEngine::kMaxFeedback);
        p.mode = c.mode;
        p.wow = 1.0f;
        p.width = 1.5f;
        p.tone = 1.0f;
        std::vector<float> left (samples (20.0), 0.0f);
        auto right = left;
        const auto burst = tindertest::noise (samples (0.5), 5, 1.0f);
        std::copy (burst.begin(), burst.end(), left.begin());
        std::copy (burst.rbegin(), burst.rend(), right.begin());
        run (engine, left, &right, p);

        EXPECT_TRUE (tindertest::allFinite (left) && tindertest::allFinite (right));
        // Mid plus side at width 1.5 is 1.25 yL - 0.25 yR, up to 1.5 times the larger read, and a
        // read between samples may overshoot the samples by a quarter.
        EXPECT_LT (peakIn (left, samples (1.0), left.size()), 1.5f * 1.25f * c.loopBound);
        EXPECT_LT (peakIn (right, samples (1.0), right.size()), 1.5f * 1.25f * c.loopBound);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& line = engine.getLine (ch).samples;
            const float held = tindertest::peak (line);
            EXPECT_LE (held, c.loopBound + 1.0e-6f) << "line " << ch;
            EXPECT_GT (held, 0.3f) << "line " << ch << ": the repeats still ring after 20 s";
        }
    }
}

TEST (EchoEngine, HoldLoopsTheRepeatsAtTheirLevelAndRecordsNothingNew)
{
    // Wet only, Wow 0 and Width 1: the left output is the left line's read at a whole-sample
    // delay, which hold sends back unchanged.
    auto p = plain (100.0f, 0.6f, 1.0f);
    const std::size_t period = 4802;
    auto render = [&] (bool laterImpulse)
    {
        EchoEngine engine;
        auto left = tindertest::impulse (samples (4.0), 1000, 1.0f);
        if (laterImpulse)
            left[samples (2.0)] = 0.9f;
        std::size_t at = 0;
        const std::size_t holdAt = samples (0.3);
        std::span<float> all (left);
        for (; at < holdAt; at += 480)
            engine.process (all.data() + at, nullptr, 480, p);
        auto held = p;
        held.hold = true;
        for (; at < left.size(); at += 480)
            engine.process (all.data() + at, nullptr, static_cast<int> (std::min<std::size_t> (480, left.size() - at)), held);
        return left;
    };
    const auto left = render (false);

    // Once the hold has faded in (a few 20 ms time constants), every repeat has the same peak.
    const std::size_t first = samples (0.8);
    const float reference = peakIn (left, first, first + period);
    EXPECT_GT (reference, 0.01f);
    for (std::size_t k = 1; k < 30; ++k)
        EXPECT_NEAR (peakIn (left, first + k * period, first + (k + 1) * period), reference, 1.0e-4f * reference)
            << "repeat " << k;

    // An impulse played into the held loop is not recorded: wet only, it is not even heard.
    const auto withNewInput = render (true);
    for (std::size_t i = 0; i < left.size(); ++i)
        ASSERT_NEAR (withNewInput[i], left[i], 1.0e-6f) << "sample " << i;
}

TEST (EchoEngine, PingPongAlternatesTheRepeatsBetweenTheSides)
{
    // A signal on the right input only: it enters the left line (the sum goes in mono), so the
    // first echo is on the left, the next on the right, and so on.
    EchoEngine engine;
    auto p = plain (100.0f, 0.9f, 1.0f);
    p.mode = EchoEngine::pingPong;
    p.tone = 1.0f;
    std::vector<float> left (samples (1.0), 0.0f);
    auto right = tindertest::impulse (left.size(), 0, 1.0f);
    run (engine, left, &right, p);

    const std::size_t period = 4800;
    for (std::size_t k = 1; k <= 8; ++k)
    {
        SCOPED_TRACE ("repeat " + std::to_string (k));
        const std::size_t from = k * period - period / 4;
        const std::size_t to = k * period + period / 2;
        const float onLeft = peakIn (left, from, to);
        const float onRight = peakIn (right, from, to);
        const bool leftTurn = k % 2 == 1;
        EXPECT_GT (leftTurn ? onLeft : onRight, 0.01f);
        EXPECT_LT (leftTurn ? onRight : onLeft, 1.0e-6f);
    }
    EXPECT_NEAR (left[period + 2], 0.5f, 1.0e-6f) << "the first echo is the mono sum, unfiltered";
}

TEST (EchoEngine, MonoPlaysLikeStereoWithEqualChannels)
{
    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE ("mode " + std::to_string (mode));
        EchoParams p;
        p.mode = mode;
        p.timeMs = 140.0f;
        p.feedback = 0.7f;
        p.width = 1.3f;
        p.wow = 0.8f;
        EchoEngine mono, stereo;
        auto monoLeft = tindertest::noise (samples (1.0), 11, 0.5f);
        auto stereoLeft = monoLeft;
        auto stereoRight = monoLeft;
        run (mono, monoLeft, nullptr, p, 300);
        run (stereo, stereoLeft, &stereoRight, p, 300);
        for (std::size_t i = 0; i < monoLeft.size(); ++i)
            ASSERT_EQ (monoLeft[i], stereoLeft[i]) << "sample " << i;
    }
}

TEST (EchoEngine, BlockSizeDoesNotChangeTheSound)
{
    EchoParams p;
    p.mode = EchoEngine::tape;
    p.timeMs = 230.0f;
    p.feedback = 0.8f;
    p.wow = 1.0f;
    p.width = 1.5f;
    auto whole = tindertest::noise (samples (1.0), 2, 0.5f);
    auto wholeRight = tindertest::noise (whole.size(), 4, 0.5f);
    auto chunkedLeft = whole, chunkedRight = wholeRight;
    EchoEngine a, b;
    run (a, whole, &wholeRight, p, static_cast<int> (whole.size()));
    run (b, chunkedLeft, &chunkedRight, p, 37);
    for (std::size_t i = 0; i < whole.size(); ++i)
    {
        ASSERT_EQ (whole[i], chunkedLeft[i]) << i;
        ASSERT_EQ (wholeRight[i], chunkedRight[i]) << i;
    }
}

TEST (EchoEngine, BypassStopsTheInputAndLetsTheEchoesRingOut)
{
    // Wet only while engaged; bypassed, the dry path returns at unity.
    EchoEngine engine;
    const auto p = plain (100.0f, 0.0f, 1.0f);
    auto off = p;
    off.engaged = false;
    auto left = tindertest::impulse (samples (1.0), 0, 1.0f);
    const std::size_t lateImpulse = samples (0.5);
    left[lateImpulse] = 1.0f; // played while bypassed

    const std::size_t bypassAt = 2400;
    engine.process (left.data(), nullptr, static_cast<int> (bypassAt), p);
    for (std::size_t at = bypassAt; at < left.size(); at += 480)
        engine.process (left.data() + at, nullptr, 480, off);

    EXPECT_NEAR (left[4802], 1.0f, 1.0e-6f) << "the echo of what was played before rings out";
    EXPECT_NEAR (left[lateImpulse], 1.0f, 1.0e-6f) << "dry at unity";
    EXPECT_LT (peakIn (left, lateImpulse + 1, left.size()), 1.0e-6f) << "no echo of what came in bypassed";
}

TEST (EchoEngine, ANonFiniteInputCostsTheEchoesNotTheEngine)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (float bad : { kNaN, kInf, -kInf, std::numeric_limits<float>::max() })
        for (int mode = 0; mode < 4; ++mode)
        {
            SCOPED_TRACE ("mode " + std::to_string (mode) + ", " + std::to_string (bad));
            EchoEngine engine;
            auto p = plain (50.0f, 0.9f);
            p.mode = mode;
            p.wow = 0.5f;
            auto left = tindertest::noise (samples (0.5), 9, 0.3f);
            auto right = left;
            left[1000] = bad;
            run (engine, left, &right, p);
            // Afterwards the echo works again from clean lines.
            auto probeLeft = tindertest::impulse (samples (0.2), 0, 1.0f);
            std::vector<float> probeRight (probeLeft.size(), 0.0f);
            run (engine, probeLeft, &probeRight, p);
            EXPECT_TRUE (tindertest::allFinite (probeLeft) && tindertest::allFinite (probeRight));
            EXPECT_GT (peakIn (probeLeft, 2000, 2600), 0.3f) << "the echo of the probe (half of it in ping-pong)";
        }
}

TEST (EchoEngine, NonFiniteParametersPlayAsTheEndsOfTheirRanges)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    float EchoParams::*fields[] = { &EchoParams::timeMs, &EchoParams::feedback, &EchoParams::tone, &EchoParams::wow,
                                    &EchoParams::width, &EchoParams::mix, &EchoParams::outputDb };
    for (auto field : fields)
        for (float bad : { kNaN, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
        {
            EchoEngine engine;
            EchoParams p;
            p.*field = bad;
            auto left = tindertest::noise (samples (0.5), 1, 0.3f);
            auto right = left;
            run (engine, left, &right, p);
            EXPECT_TRUE (tindertest::allFinite (left) && tindertest::allFinite (right)) << bad;
            EXPECT_TRUE (std::isfinite (engine.getDelaySamples()));
        }
}

TEST (EchoEngine, UnusableSampleRatesAreIgnored)
{
    EchoEngine engine;
    EXPECT_EQ (engine.getLine (0).size(), 129600 + 4) << "prepared for 48 kHz from the start";
    engine.prepare (96000.0);
    EXPECT_EQ (engine.getLine (1).size(), 259200 + 4);
    for (double bad : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), 1.0e-300, 1.0e12,
                        std::numeric_limits<double>::infinity() })
    {
        engine.prepare (bad);
        EXPECT_EQ (engine.getSampleRate(), 96000.0f) << bad;
        EXPECT_EQ (engine.getLine (0).size(), 259200 + 4) << bad;
    }
}

TEST (EchoEngine, MixLawDryAndWetAtTheirLevels)
{
    // Wet min (2 mix, 1), dry min (2 (1 - mix), 1), then the output gain.
    struct Case
    {
        float mix, outputDb, dry, wet;
    };
    const Case cases[] = { { 0.0f, 0.0f, 1.0f, 0.0f }, { 0.25f, 0.0f, 1.0f, 0.5f }, { 0.5f, 0.0f, 1.0f, 1.0f },
                           { 0.75f, 0.0f, 0.5f, 1.0f }, { 1.0f, 0.0f, 0.0f, 1.0f }, { 0.5f, -6.0f, 0.501187f, 0.501187f },
                           { 0.5f, 6.0f, 1.995262f, 1.995262f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mix " + std::to_string (c.mix) + ", output " + std::to_string (c.outputDb));
        EchoEngine engine;
        auto p = plain (100.0f, 0.0f, c.mix);
        p.outputDb = c.outputDb;
        auto left = tindertest::impulse (samples (0.2), 0, 1.0f);
        run (engine, left, nullptr, p);
        EXPECT_NEAR (left[0], c.dry, 1.0e-5f);
        EXPECT_NEAR (left[4802], c.wet, 1.0e-5f);
    }
}

TEST (EchoEngine, WidthSpreadsTheSidesAndOffsetsTheRightEcho)
{
    // An impulse on the right only. At width 0 the echo is mono, half on each side, at the left's
    // time; from there up the sides part and the right echo comes later by width times (1.2 % of
    // the delay plus 3 ms): 201.6 samples at width 1, 302.4 at width 1.5 (100 ms, 48 kHz).
    struct Case
    {
        float width;
        double rightEchoAt;
    };
    for (const auto& c : { Case { 0.0f, 4802.0 }, Case { 1.0f, 5003.6 }, Case { 1.5f, 5104.4 } })
    {
        SCOPED_TRACE ("width " + std::to_string (c.width));
        EchoEngine engine;
        auto p = plain (100.0f, 0.0f, 1.0f);
        p.width = c.width;
        std::vector<float> left (samples (0.2), 0.0f);
        auto right = tindertest::impulse (left.size(), 0, 1.0f);
        run (engine, left, &right, p);

        const auto loudest = static_cast<double> (std::max_element (right.begin(), right.end(), [] (float a, float b)
                                                                    { return std::fabs (a) < std::fabs (b); })
                                                  - right.begin());
        EXPECT_NEAR (loudest, c.rightEchoAt, 0.5);
        if (c.width == 0.0f)
        {
            EXPECT_NEAR (left[4802], 0.5f, 1.0e-6f);
            EXPECT_NEAR (right[4802], 0.5f, 1.0e-6f);
        }
        else
        {
            // Mid plus and minus side: (1 - width) / 2 of the read on the left, (1 + width) / 2 on
            // the right.
            EXPECT_NEAR (tindertest::peak (left), std::fabs (1.0f - c.width) / (1.0f + c.width) * tindertest::peak (right), 1.0e-5f);
        }
    }
}

TEST (EchoEngine, FeedbackAndToneShapeEachRepeat)
{
    // The second echo: louder with more feedback, sharper (a higher peak) with a brighter tone.
    auto secondEcho = [] (float feedback, float tone)
    {
        EchoEngine engine;
        auto p = plain (100.0f, feedback, 1.0f);
        p.tone = tone;
        auto left = tindertest::impulse (samples (0.3), 0, 1.0f);
        run (engine, left, nullptr, p);
        return peakIn (left, 9000, 10000);
    };
    EXPECT_LT (secondEcho (0.0f, 0.5f), 1.0e-6f);
    EXPECT_LT (secondEcho (0.3f, 0.5f), secondEcho (0.6f, 0.5f));
    EXPECT_LT (secondEcho (0.6f, 0.5f), secondEcho (0.9f, 0.5f));
    EXPECT_LT (secondEcho (0.6f, 0.0f), secondEcho (0.6f, 0.5f));
    EXPECT_LT (secondEcho (0.6f, 0.5f), secondEcho (0.6f, 1.0f));
}

TEST (EchoEngine, EachModesLoopFilterSetsTheLevelOfTheNextRepeat)
{
    // A quiet tone burst (the saturator stays linear): the second echo over the first is the
    // feedback times the loop's one-pole low-pass at base * multiplier ^ tone and its one-pole
    // high-pass, as each mode sets them.
    struct Case
    {
        int mode;
        double toneBaseHz, toneMultiplier, highPassHz;
        float tone;
        double frequency;
    };
    const Case cases[] = {
        { EchoEngine::analog, 700.0, 12.0, 90.0, 0.5f, 2000.0 }, { EchoEngine::tape, 450.0, 14.0, 60.0, 0.0f, 1000.0 },
        { EchoEngine::tape, 450.0, 14.0, 60.0, 1.0f, 100.0 },    { EchoEngine::clean, 1500.0, 13.0, 20.0, 1.0f, 8000.0 },
        { EchoEngine::clean, 1500.0, 13.0, 20.0, 0.3f, 3000.0 },
    };
    const auto onePoleGain = [] (double cornerHz, double frequency)
    {
        const double a = 1.0 - std::exp (-2.0 * 3.14159265358979323846 * std::min (cornerHz, 0.45 * kRate) / kRate);
        const double w = 2.0 * 3.14159265358979323846 * frequency / kRate;
        // a / (1 - (1 - a) z^-1) on the unit circle, as a complex number.
        const double re = 1.0 - (1.0 - a) * std::cos (w), im = (1.0 - a) * std::sin (w);
        return std::pair { a * re / (re * re + im * im), -a * im / (re * re + im * im) };
    };
    const float feedback = 0.8f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mode " + std::to_string (c.mode) + ", tone " + std::to_string (c.tone));
        EchoEngine engine;
        auto p = plain (200.0f, feedback, 1.0f);
        p.mode = c.mode;
        p.tone = c.tone;
        auto left = tindertest::sine (samples (0.05), c.frequency, kRate, 0.01f);
        left.resize (samples (0.5), 0.0f);
        run (engine, left, nullptr, p);
        const double first = tindertest::rms (std::span (left).subspan (samples (0.21), samples (0.03)));
        const double second = tindertest::rms (std::span (left).subspan (samples (0.41), samples (0.03)));

        const auto [lowRe, lowIm] = onePoleGain (c.toneBaseHz * std::pow (c.toneMultiplier, c.tone), c.frequency);
        const auto [highLowRe, highLowIm] = onePoleGain (c.highPassHz, c.frequency);
        const double highRe = 1.0 - highLowRe, highIm = -highLowIm;
        const double loop = std::hypot (lowRe * highRe - lowIm * highIm, lowRe * highIm + lowIm * highRe);
        EXPECT_NEAR (second / first, feedback * loop, 0.01 * feedback * loop);
    }
}

TEST (EchoEngine, EachModeGlidesToANewTimeAtItsOwnPace)
{
    // One time constant after the change the delay has covered 1 - 1/e of the way.
    struct Case
    {
        int mode;
        double seconds;
    };
    for (const auto& c : { Case { EchoEngine::analog, 0.12 }, Case { EchoEngine::tape, 0.2 }, Case { EchoEngine::clean, 0.05 },
                           Case { EchoEngine::pingPong, 0.12 } })
    {
        SCOPED_TRACE ("mode " + std::to_string (c.mode));
        EchoEngine engine;
        auto p = plain (100.0f);
        p.mode = c.mode;
        std::vector<float> silence (samples (c.seconds), 0.0f);
        engine.process (silence.data(), nullptr, 1, p);
        p.timeMs = 600.0f;
        run (engine, silence, nullptr, p, 480, 1);
        const double covered = (engine.getDelaySamples() - 4800.0) / (28800.0 - 4800.0);
        EXPECT_NEAR (covered, 1.0 - std::exp (-1.0), 2.0e-3);
    }
}

TEST (EchoEngine, WowBendsTheEchoTimeBothWays)
{
    // A steady tone echoed with wow drifts in phase against the same echo without it.
    auto echoOf = [] (float wow, int mode)
    {
        EchoEngine engine;
        auto p = plain (100.0f, 0.0f, 1.0f);
        p.wow = wow;
        p.mode = mode;
        auto left = tindertest::sine (samples (2.0), 1000.0, kRate, 0.5f);
        run (engine, left, nullptr, p);
        return left;
    };
    for (int mode = 0; mode < 4; ++mode)
    {
        const auto still = echoOf (0.0f, mode);
        const auto wavering = echoOf (1.0f, mode);
        double difference = 0.0;
        for (std::size_t i = samples (0.5); i < still.size(); ++i)
            difference = std::max (difference, static_cast<double> (std::fabs (still[i] - wavering[i])));
        EXPECT_GT (difference, 0.1) << "mode " << mode;
    }
}

TEST (EchoEngine, WowAndFlutterMoveTheEchoByTheirDepthsAtTheirRates)
{
    // Clicks 50 ms apart echo 100 ms later: each echo's centre (the interpolator reproduces a
    // straight line, so the centre is where the read sits) lies off the set time by the wow of
    // that moment: depth * sin (2 pi 0.55 t) plus a tenth of it at 6.3 Hz, flutter a quarter
    // cycle ahead; both phases advance before the read.
    struct Case
    {
        int mode;
        float wow;
        double depthMs;
    };
    for (const auto& c : { Case { EchoEngine::tape, 1.0f, 2.4 }, Case { EchoEngine::analog, 0.5f, 1.2 },
                           Case { EchoEngine::clean, 1.0f, 0.6 } })
    {
        SCOPED_TRACE ("mode " + std::to_string (c.mode) + ", wow " + std::to_string (c.wow));
        EchoEngine engine;
        auto p = plain (100.0f, 0.0f, 1.0f);
        p.mode = c.mode;
        p.wow = c.wow;
        std::vector<float> left (samples (2.0), 0.0f);
        const std::size_t spacing = samples (0.05);
        for (std::size_t at = samples (0.01); at + samples (0.2) < left.size(); at += spacing)
            left[at] = 1.0f;
        auto clicks = left;
        run (engine, left, nullptr, p);

        const double depth = c.depthMs * c.wow * 0.001 * kRate;
        const auto wowAt = [depth] (double i)
        {
            const double twoPi = 2.0 * 3.14159265358979323846;
            return depth * std::sin (twoPi * 0.55 * (i + 1.0) / kRate)
                   + 0.1 * depth * std::sin (twoPi * (0.25 + 6.3 * (i + 1.0) / kRate));
        };
        double largest = 0.0;
        for (std::size_t at = samples (0.01); at + samples (0.2) < clicks.size(); at += spacing)
        {
            const double still = static_cast<double> (at) + 4800.0 + 2.0;
            double expected = still;
            for (int k = 0; k < 8; ++k)
                expected = still + wowAt (expected);
            double sum = 0.0, moment = 0.0;
            for (auto i = static_cast<std::size_t> (still) - 200; i < static_cast<std::size_t> (still) + 200; ++i)
            {
                sum += left[i];
                moment += static_cast<double> (i) * left[i];
            }
            // Within a sample or so: the read moves while the click passes the interpolator.
            EXPECT_NEAR (moment / sum, expected, 1.5) << "click at " << at;
            largest = std::max (largest, std::fabs (expected - still));
        }
        EXPECT_GT (largest, 0.9 * depth) << "the clicks reach the wow's extremes";
    }
}
