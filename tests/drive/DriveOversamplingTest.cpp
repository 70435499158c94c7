// The Drive's polyphase oversampler against JUCE's Oversampling, which it replaces: the same
// filters, the same whole-number latency, the same samples going up and coming down, at every
// common rate, for noise and a full-scale sine, one or two channels, in uneven blocks; and the
// whole pedal on either path.
#include "DriveOversampling.h"
#include "DriveRig.h"

#include "Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using drivetest::Channels;
using drivetest::DriveRig;
using drivetest::kLatency;

namespace
{
constexpr double kRates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
constexpr float kTolerance = 1.0e-6f;
constexpr int kPrepared = 512;
// Uneven blocks, the prepared size among them, so every buffer boundary and vector tail is met.
constexpr int kBlocks[] = { 512, 1, 7, 300, 64, 3, 511, 2, 129 };

struct Signal
{
    const char* name;
    Channels (*make) (double sampleRate, std::size_t length);
};

const Signal kSignals[] = {
    { "noise", [] (double, std::size_t length) { return Channels { tindertest::noise (length, 5, 1.0f),
                                                                   tindertest::noise (length, 6, 1.0f) }; } },
    { "full-scale sine", [] (double rate, std::size_t length) {
          return Channels { tindertest::sine (length, 997.0, rate, 1.0f), tindertest::sine (length, 3100.0, rate, 1.0f) }; } },
};

// A curve that makes harmonics up to the top of the oversampled band, as the Drive's do.
float shape (float x)
{
    return std::tanh (3.0f * x) + 0.2f * x * x;
}

float largest (float a, float b)
{
    return std::max (a, std::fabs (b));
}
} // namespace

TEST (DriveOversampling, FiltersAreJucesHalfBandDesigns)
{
    // Half-band: every tap an even distance from the centre but the centre is zero; linear phase.
    const auto design = drive::designOversamplingFilters();
    for (const auto* filters : { &design.up, &design.down })
        for (const auto& impulse : *filters)
        {
            ASSERT_EQ (impulse.size() % 4, 3u);
            const std::size_t centre = impulse.size() / 2;
            EXPECT_EQ (impulse[centre], 0.5f);
            for (std::size_t k = 0; k < impulse.size(); ++k)
            {
                EXPECT_EQ (impulse[k], impulse[impulse.size() - 1 - k]) << k;
                if (k != centre && (centre - k) % 2 == 0)
                {
                    EXPECT_NEAR (impulse[k], 0.0f, 1.0e-6f) << k;
                }
            }
        }
    // The first stage's filters, which face the host's Nyquist, are the longest.
    EXPECT_GT (design.up[0].size(), design.up[1].size());
    EXPECT_GT (design.down[0].size(), design.down[1].size());
}

TEST (DriveOversampling, MatchesJucesOversamplingAtEveryRate)
{
    const auto design = drive::designOversamplingFilters();
    for (const double rate : kRates)
        for (const auto& signal : kSignals)
            for (const int numChannels : { 1, 2 })
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, " << signal.name << ", " << numChannels << " channel(s)");
                HalfBandOversampler ours;
                ours.prepare (design, numChannels, kPrepared);
                auto juce = drive::makeReferenceOversampler (static_cast<std::size_t> (numChannels));
                juce->initProcessing (kPrepared);
                ASSERT_EQ (ours.getLatency(), juce::roundToInt (juce->getLatencyInSamples()));
                EXPECT_EQ (ours.getLatency(), kLatency);

                const auto length = static_cast<std::size_t> (rate / 4.0); // a quarter of a second
                auto input = signal.make (rate, length);
                auto juceOut = input;
                auto oursOut = input;
                float upError = 0.0f, downError = 0.0f, peak = 0.0f;
                std::size_t start = 0;
                for (std::size_t b = 0; start < length; ++b)
                {
                    const auto n = std::min (static_cast<std::size_t> (kBlocks[b % std::size (kBlocks)]), length - start);
                    float* juceChannels[2] = { juceOut[0].data() + start, juceOut[1].data() + start };
                    juce::dsp::AudioBlock<float> block (juceChannels, static_cast<std::size_t> (numChannels), n);
                    auto up = juce->processSamplesUp (block);
                    ours.processUp (oursOut[0].data() + start, numChannels == 2 ? oursOut[1].data() + start : nullptr,
                                    static_cast<int> (n));
                    ASSERT_EQ (up.getNumSamples(), HalfBandOversampler::kFactor * n);
                    for (int ch = 0; ch < numChannels; ++ch)
                    {
                        float* theirs = up.getChannelPointer (static_cast<std::size_t> (ch));
                        float* mine = ours.getOversampled (ch);
                        for (std::size_t i = 0; i < up.getNumSamples(); ++i)
                        {
                            upError = largest (upError, mine[i] - theirs[i]);
                            peak = largest (peak, theirs[i]);
                            theirs[i] = shape (theirs[i]);
                            mine[i] = shape (mine[i]);
                        }
                    }
                    juce->processSamplesDown (block);
                    ours.processDown (oursOut[0].data() + start, numChannels == 2 ? oursOut[1].data() + start : nullptr,
                                      static_cast<int> (n));
                    start += n;
                }
                for (int ch = 0; ch < numChannels; ++ch)
                    for (std::size_t i = 0; i < length; ++i)
                        downError = largest (downError, oursOut[static_cast<std::size_t> (ch)][i] - juceOut[static_cast<std::size_t> (ch)][i]);

                EXPECT_LE (upError, kTolerance);
                EXPECT_LE (downError, kTolerance);
                // The signals were loud enough to mean something.
                EXPECT_GT (peak, 0.9f);
            }
}

TEST (DriveOversampling, ResetSilencesEveryStage)
{
    // After a reset, a block must come out as from a new oversampler: no state left in any stage,
    // the all-pass included.
    const auto design = drive::designOversamplingFilters();
    HalfBandOversampler used, fresh;
    used.prepare (design, 2, 256);
    fresh.prepare (design, 2, 256);
    auto loud = tindertest::noise (256, 2, 1.0f);
    auto loudRight = loud;
    used.processUp (loud.data(), loudRight.data(), 256);
    used.processDown (loud.data(), loudRight.data(), 256);
    used.reset();

    auto a = tindertest::noise (256, 4, 0.5f);
    auto b = a;
    auto c = a;
    auto d = a;
    used.processUp (a.data(), b.data(), 256);
    used.processDown (a.data(), b.data(), 256);
    fresh.processUp (c.data(), d.data(), 256);
    fresh.processDown (c.data(), d.data(), 256);
    EXPECT_EQ (a, c);
    EXPECT_EQ (b, d);
}

TEST (DriveOversampling, PedalSoundsTheSameOnEitherPath)
{
    // Busy settings: every stage of the Drive has work to do, in every mode and at every rate.
    for (const double rate : kRates)
        for (int mode = 0; mode < 4; ++mode)
            for (const bool mono : { false, true })
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, mode " << mode << (mono ? ", mono" : ", stereo"));
                Channels outputs[2];
                for (const auto path : { DriveProcessor::OversamplingPath::polyphase, DriveProcessor::OversamplingPath::juce })
                {
                    DriveRig rig (kPrepared, rate, mono);
                    rig.drive.setOversamplingPath (path);
                    EXPECT_EQ (rig.drive.getLatencySamples(), kLatency);
                    rig.set ("mode", static_cast<float> (mode));
                    for (auto [id, value] : { std::pair { "drive", 30.0f }, { "lowkeep", 100.0f }, { "gate", 0.3f }, { "mix", 0.8f } })
                        rig.set (id, value);
                    Channels input { tindertest::noise (12000, 11, 0.8f) };
                    if (! mono)
                        input.push_back (tindertest::sine (12000, 440.0, rate, 1.0f));
                    outputs[path == DriveProcessor::OversamplingPath::juce] = rig.render (input, 480);
                }
                float error = 0.0f;
                for (std::size_t ch = 0; ch < outputs[0].size(); ++ch)
                    for (std::size_t i = 0; i < outputs[0][ch].size(); ++i)
                        error = largest (error, outputs[0][ch][i] - outputs[1][ch][i]);
                EXPECT_LE (error, kTolerance);
            }
}
