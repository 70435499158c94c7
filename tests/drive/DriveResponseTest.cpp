// What the Drive's controls do to the sound, measured against the numbers they stand for: the
// tone tilt and the filters around the shaper, the kept low band, the output level, the mix law,
// auto level, the DC blocker and the fade when the pedal is switched.
#include "DriveRig.h"

#include "Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

using drivetest::Channels;
using drivetest::DriveRig;
using drivetest::kLatency;
using drivetest::kRate;

namespace
{
using Complex = std::complex<double>;

// A one-pole low-pass y += (x - y) * c at angular frequency w (radians per sample).
Complex onePole (double c, double w)
{
    return c / (1.0 - (1.0 - c) * std::exp (Complex (0.0, -w)));
}

double coefficientFor (double hz) { return 1.0 - std::exp (-2.0 * std::numbers::pi * hz / kRate); }

// The processed path as a small-signal system, Tape's curve being 0.8 x near zero: the low band
// split off before the drive (two poles at the Low keep frequency, none below 20 Hz) comes back
// untouched after the DC blocker (12 Hz), the tilt around 800 Hz (+-9 dB at the ends of Tone)
// and the 11 kHz low-pass have shaped the rest; then the output level.
Complex expectedResponse (double hz, float tone, float lowKeep, float levelDb)
{
    const double w = 2.0 * std::numbers::pi * hz / kRate;
    const double tilt = (2.0 * tone - 1.0) * 9.0;
    const double lowGain = std::pow (10.0, -tilt / 20.0);
    const double highGain = std::pow (10.0, tilt / 20.0);
    const Complex split = lowKeep >= 20.0f ? std::pow (onePole (coefficientFor (lowKeep), w), 2) : Complex (0.0);
    const Complex dcBlocked = 1.0 - onePole (coefficientFor (12.0), w);
    const Complex tilted = lowGain * onePole (coefficientFor (800.0), w) + highGain * (1.0 - onePole (coefficientFor (800.0), w));
    const Complex lowPassed = onePole (coefficientFor (11000.0), w);
    return std::pow (10.0, levelDb / 20.0) * (0.8 * (1.0 - split) * dcBlocked * tilted * lowPassed + split);
}

// The Drive set up as a plain small-signal system: Tape at 0 dB drive, no bias, no gate, no auto
// level, fully wet.
void setLinear (DriveRig& rig, float tone, float lowKeep, float levelDb)
{
    rig.set ("mode", 0.0f);
    rig.set ("drive", 0.0f);
    rig.set ("bias", 0.0f);
    rig.set ("gate", 0.0f);
    rig.set ("autolevel", 0.0f);
    rig.set ("mix", 1.0f);
    rig.set ("tone", tone);
    rig.set ("lowkeep", lowKeep);
    rig.set ("level", levelDb);
}

// The response at one frequency, from one second of a quiet sine: the output's Fourier
// coefficient over the last half second against the input's, delayed by the latency.
Complex measuredResponse (DriveRig& rig, double hz)
{
    const int length = static_cast<int> (kRate);
    const auto input = tindertest::sine (static_cast<std::size_t> (length), hz, kRate, 1.0e-3f);
    const auto output = rig.render ({ input, input }, 512);
    Complex in, out;
    for (int n = length / 2; n < length; ++n)
    {
        const Complex e = std::exp (Complex (0.0, -2.0 * std::numbers::pi * hz * n / kRate));
        out += static_cast<double> (output[0][static_cast<std::size_t> (n)]) * e;
        in += static_cast<double> (input[static_cast<std::size_t> (n - kLatency)]) * e;
    }
    return out / in;
}

std::vector<float> mean (const Channels& a)
{
    std::vector<float> m (a[0].size());
    for (std::size_t i = 0; i < m.size(); ++i)
        m[i] = 0.5f * (a[0][i] + a[1][i]);
    return m;
}
} // namespace

// Magnitude and phase at each frequency: a reversed tilt, swapped or moved corners, a low band
// added back out of line with the rest, or a level that does nothing all show here.
TEST (DriveResponse, ToneLowKeepAndLevelShapeTheProcessedPathAsDesigned)
{
    struct Case
    {
        float tone;
        float lowKeep;
        float levelDb;
        std::vector<double> frequencies;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, { 30, 200, 800, 3000, 9000, 15000 } },
        { 0.5f, 0.0f, 0.0f, { 30, 200, 800, 3000, 9000, 15000 } },
        { 1.0f, 0.0f, 0.0f, { 30, 200, 800, 3000, 9000, 15000 } },
        { 0.25f, 150.0f, 0.0f, { 40, 150, 300, 1000 } },
        { 0.5f, 300.0f, 0.0f, { 40, 150, 300, 1000 } },
        { 0.5f, 0.0f, 6.0f, { 1000 } },
        { 0.5f, 0.0f, -12.0f, { 1000 } },
    };
    for (const auto& c : cases)
        for (const double hz : c.frequencies)
        {
            SCOPED_TRACE (testing::Message() << "tone " << c.tone << ", low keep " << c.lowKeep << ", level "
                                             << c.levelDb << " dB, " << hz << " Hz");
            DriveRig rig;
            setLinear (rig, c.tone, c.lowKeep, c.levelDb);
            const auto measured = measuredResponse (rig, hz);
            const auto expected = expectedResponse (hz, c.tone, c.lowKeep, c.levelDb);
            // The oversampler makes its latency a whole number of samples with an all-pass
            // fractional delay, whose phase strays from a pure delay at the top of the band:
            // there only the magnitude is compared.
            if (hz > 4000.0)
                EXPECT_NEAR (std::abs (measured), std::abs (expected), 0.01 * std::abs (expected));
            else
                EXPECT_LT (std::abs (measured - expected), 0.01 * std::abs (expected))
                << "measured " << std::abs (measured) << " at " << std::arg (measured) << " rad, expected "
                << std::abs (expected) << " at " << std::arg (expected) << " rad";
        }
}

// At mix 0.5 both signals are at full level; below it the processed share falls, above it the
// clean one: out(mix) = min(2 mix, 1) * out(1) + min(2 (1 - mix), 1) * out(0).
TEST (DriveResponse, MixBlendsBothSignalsAtFullLevelInTheMiddle)
{
    const auto input = tindertest::noise (9600, 3, 0.3f);
    const auto renderAt = [&] (float mix) {
        DriveRig rig;
        rig.set ("mode", 1.0f);
        rig.set ("drive", 30.0f);
        rig.set ("mix", mix);
        return rig.render ({ input, input }, 512)[0];
    };
    const auto wet = renderAt (1.0f);
    const auto clean = renderAt (0.0f);
    for (const float mix : { 0.25f, 0.5f, 0.75f })
    {
        const auto out = renderAt (mix);
        const float wetShare = std::min (2.0f * mix, 1.0f);
        const float cleanShare = std::min (2.0f * (1.0f - mix), 1.0f);
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR (out[i], wetShare * wet[i] + cleanShare * clean[i], 1.0e-5f) << "mix " << mix << ", sample " << i;
    }
}

// Auto level brings the processed signal back to the loudness of the clean one, whatever the
// drive; off, the drive's gain is heard. Through a long silence it holds its gain, so a note
// after a pause starts at the level the last one ended on.
TEST (DriveResponse, AutoLevelMatchesTheCleanLoudnessAndHoldsThroughSilence)
{
    const auto tone = tindertest::sine (static_cast<std::size_t> (2 * kRate), 220.0, kRate, 0.1f);
    const double inputRms = tindertest::rms (std::span (tone).subspan (tone.size() / 2));

    for (const float driveDb : { 12.0f, 40.0f })
    {
        SCOPED_TRACE (driveDb);
        DriveRig on;
        on.set ("mode", 1.0f);
        on.set ("drive", driveDb);
        on.set ("autolevel", 1.0f);
        const auto matched = on.render ({ tone, tone }, 512)[0];
        const double matchedRms = tindertest::rms (std::span (matched).subspan (matched.size() / 2));
        EXPECT_NEAR (20.0 * std::log10 (matchedRms / inputRms), 0.0, 1.0);

        DriveRig off;
        off.set ("mode", 1.0f);
        off.set ("drive", driveDb);
        off.set ("autolevel", 0.0f);
        const auto loud = off.render ({ tone, tone }, 512)[0];
        EXPECT_GT (20.0 * std::log10 (tindertest::rms (std::span (loud).subspan (loud.size() / 2)) / inputRms), 6.0);

        // Six seconds of silence, long enough for the clean power to fall below where auto level
        // stops listening, then the same note again: its first 20 ms are as loud as it settled.
        const Channels silence (2, std::vector<float> (static_cast<std::size_t> (6 * kRate)));
        on.render (silence, 512);
        const auto again = on.render ({ tone, tone }, 512)[0];
        const double startRms = tindertest::rms (std::span (again).subspan (kLatency + 480, 960));
        EXPECT_NEAR (20.0 * std::log10 (startRms / matchedRms), 0.0, 1.0);
    }
}

// A bias shifts the curve and so adds DC to the processed signal; the 12 Hz blocker takes it out.
TEST (DriveResponse, BiasAddsNoDcToTheOutput)
{
    DriveRig rig;
    setLinear (rig, 0.5f, 0.0f, 0.0f);
    rig.set ("bias", 0.5f);
    const auto tone = tindertest::sine (static_cast<std::size_t> (kRate), 200.0, kRate, 0.1f);
    const auto out = rig.render ({ tone, tone }, 512)[0];
    double sum = 0.0;
    for (std::size_t i = out.size() / 2; i < out.size(); ++i)
        sum += out[i];
    EXPECT_LT (std::abs (sum / static_cast<double> (out.size() / 2)), 1.0e-3);
    EXPECT_GT (tindertest::rms (std::span (out).subspan (out.size() / 2)), 0.03);
}

// Switching the pedal fades between the processed and the clean signal over 20 ms (a one-pole
// glide per sample from the block after the switch) instead of jumping.
TEST (DriveResponse, SwitchingFadesOverTwentyMilliseconds)
{
    const auto tone = tindertest::sine (static_cast<std::size_t> (kRate), 1000.0, kRate, 0.5f);
    const std::size_t switchAt = 24064; // a block boundary
    const std::vector<float> first (tone.begin(), tone.begin() + static_cast<std::ptrdiff_t> (switchAt));
    const std::vector<float> second (tone.begin() + static_cast<std::ptrdiff_t> (switchAt), tone.end());

    // Two pedals alike, one switched off at the boundary; the other shows what the processed
    // share would have been. The processed signal is kept quiet so the fade stands out.
    DriveRig switched, engaged;
    for (auto* rig : { &switched, &engaged })
    {
        setLinear (*rig, 0.5f, 0.0f, -12.0f);
        rig->render ({ first, first }, 512);
    }
    switched.set ("bypass", 1.0f);
    const auto out = mean (switched.render ({ second, second }, 512));
    const auto wet = mean (engaged.render ({ second, second }, 512));

    const double c = 1.0 - std::exp (-1.0 / (0.02 * kRate));
    for (std::size_t i = 0; i < 4800; ++i)
    {
        const double cleanShare = 1.0 - std::pow (1.0 - c, static_cast<double> (i + 1));
        const double expected = cleanShare * tone[switchAt + i - kLatency] + (1.0 - cleanShare) * wet[i];
        ASSERT_NEAR (out[i], expected, 1.0e-4) << "sample " << i << " after the switch";
    }
}
