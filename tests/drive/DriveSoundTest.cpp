// The Drive's signal path seen from the host: the clean path and its alignment with the processed
// one, chunking, mono, and the gate.
#include "DriveRig.h"

#include "Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using drivetest::Channels;
using drivetest::DriveRig;
using drivetest::kLatency;
using drivetest::kRate;

using tindertest::stereoNoise;

namespace
{
// Indexed by the value of the mode parameter, for use in failure messages.
const char* const kModes[] = { "Tape", "Overdrive", "Fuzz", "Crush" };
} // namespace

TEST (DriveSound, CleanPathIsTheInputDelayedByTheLatencyFromTheFirstSample)
{
    struct Case
    {
        const char* what;
        // Runs after the settings common to all cases, so a case can override them.
        std::function<void (DriveRig&)> setUp;
        // Passed to render as an argument, so this case leaves the pedal's own bypass parameter
        // off.
        bool hostBypass;
    };
    // The last case shows that bypass wins over mix: at mix 0.3 the processed signal would
    // otherwise come through at a share of 0.6.
    const Case cases[] = {
        { "mix 0", [] (DriveRig& r) { r.set ("mix", 0.0f); }, false },
        { "bypass", [] (DriveRig& r) { r.set ("bypass", 1.0f); }, false },
        { "host bypass", [] (DriveRig&) {}, true },
        { "bypass with mix 0.3", [] (DriveRig& r) { r.set ("bypass", 1.0f); r.set ("mix", 0.3f); }, false },
    };
    const auto input = stereoNoise (3000, 0.8f);

    for (const auto& c : cases)
        for (int mode = 0; mode < 4; ++mode)
        {
            DriveRig rig;
            rig.set ("mode", static_cast<float> (mode));
            // Drive, gate and Low keep are set to change the sound strongly, so any processed
            // signal leaking into the clean path breaks the equality.
            rig.set ("drive", 40.0f);
            rig.set ("gate", 1.0f);
            rig.set ("lowkeep", 150.0f);
            c.setUp (rig);
            const auto output = rig.render (input, 512, c.hostBypass);
            for (std::size_t ch = 0; ch < 2; ++ch)
                for (std::size_t i = 0; i < input[ch].size(); ++i)
                {
                    // The first 61 samples are silence, then the input follows. Mix starts at 1 by
                    // default, so a glide from there to the chosen setting would show in the first
                    // samples.
                    const float expected = i >= kLatency ? input[ch][i - kLatency] : 0.0f;
                    // Equality is exact: the clean path may delay the samples but not round them.
                    ASSERT_EQ (output[ch][i], expected) << c.what << ", " << kModes[mode] << ", channel " << ch << ", sample " << i;
                }
        }
}

TEST (DriveSound, EveryModesProcessedSignalLinesUpWithTheCleanOne)
{
    // At a low level every curve is close to a straight line, so the processed output is the
    // input delayed: its correlation with the input must peak at the reported latency.
    const auto input = tindertest::noise (16384, 5, 0.05f);
    for (int mode = 0; mode < 4; ++mode)
    {
        DriveRig rig;
        rig.set ("mode", static_cast<float> (mode));
        rig.set ("drive", 0.0f);
        // The middle of Tone is a flat tilt, (2 * 0.5 - 1) * 9 = 0 dB, so it adds no phase shift
        // of its own.
        rig.set ("tone", 0.5f);
        rig.set ("autolevel", 0.0f);
        rig.set ("bits", 16.0f);
        // Sixteen bits and a crush rate equal to the rig's sample rate make Crush nearly
        // transparent, as the other curves are at this level.
        rig.set ("crushrate", 48000.0f);
        const auto output = rig.render ({ input, input }, 512);
        EXPECT_EQ (tindertest::crossCorrelationPeak (input, output[0], 300), static_cast<std::size_t> (kLatency)) << kModes[mode];
        // The correlation peak says nothing about loudness, so an almost silent output could pass
        // it; this asks for more than half the input's level.
        EXPECT_GT (tindertest::rms (output[0]), 0.5 * tindertest::rms (input)) << kModes[mode];
    }
}

TEST (DriveSound, EveryModeChoiceReachesACurveOfItsOwn)
{
    // Driven hard, the four curves sound apart: a choice that lands on another mode's curve, or
    // cannot be reached at all, gives two equal outputs.
    const auto input = stereoNoise (9600, 0.5f);
    // Outputs are kept so each mode can be compared with those before it, 1 + 2 + 3 = 6 pairs in
    // all.
    Channels outputs[4];
    for (int mode = 0; mode < 4; ++mode)
    {
        DriveRig rig;
        // Auto level stays at its default, on, so the outputs are brought to similar loudness and
        // the difference comes mainly from the shape of the curve.
        rig.set ("mode", static_cast<float> (mode));
        rig.set ("drive", 30.0f);
        rig.set ("bits", 4.0f);
        rig.set ("crushrate", 6000.0f);
        outputs[mode] = rig.render (input, 512);
        for (int other = 0; other < mode; ++other)
        {
            double difference = 0.0;
            // The first half is skipped as settling time. The largest single difference counts,
            // not an average, so curves that part only at the peaks are still told apart.
            for (std::size_t i = 4800; i < 9600; ++i)
                difference = std::max (difference, static_cast<double> (std::fabs (outputs[mode][0][i] - outputs[other][0][i])));
            EXPECT_GT (difference, 0.05) << kModes[mode] << " against " << kModes[other];
        }
    }
}

TEST (DriveSound, ChunkedAndUnchunkedProcessingAgree)
{
    const auto input = stereoNoise (6000, 0.6f);
    for (int mode = 0; mode < 4; ++mode)
    {
        // The optional stages are all switched on, because those that carry state from sample to
        // sample are the ones a block boundary could upset.
        auto setUp = [mode] (DriveRig& r) {
            r.set ("mode", static_cast<float> (mode));
            r.set ("drive", 30.0f);
            r.set ("lowkeep", 120.0f);
            r.set ("gate", 0.5f);
            r.set ("mix", 0.7f);
            r.set ("bias", 0.2f);
        };
        // Prepared for all 6000 samples, so the reference is made in a single block.
        DriveRig whole (6000);
        setUp (whole);
        const auto reference = whole.render (input, 6000);

        // Host blocks far larger than the prepared size, cut into chunks inside the Drive.
        DriveRig chunked (256);
        setUp (chunked);
        const auto fromChunks = chunked.render (input, 6000);

        // Ragged host blocks within the prepared size.
        DriveRig ragged (512);
        setUp (ragged);
        Channels fromRagged (2);
        // The step runs through 1, 11, 81, 71 and back to 1, since 71 * 7 + 3 = 500 leaves
        // remainder 0. All stay below the prepared 512. The start moves on by the old step before
        // the next one is computed.
        for (int start = 0, step = 1; start < 6000; start += step, step = (step * 7 + 3) % 500 + 1)
        {
            // The last block is cut to what remains: 36 rounds of 164 samples and 1 + 11 + 81 more
            // reach 5997, leaving 3.
            const auto n = static_cast<std::size_t> (std::min (step, 6000 - start));
            Channels piece (2);
            for (std::size_t ch = 0; ch < 2; ++ch)
                piece[ch].assign (input[ch].begin() + start, input[ch].begin() + start + static_cast<long> (n));
            // The same rig renders every piece, so its state carries across the joins as it would
            // in a host.
            const auto out = ragged.render (piece, static_cast<int> (n));
            for (std::size_t ch = 0; ch < 2; ++ch)
                fromRagged[ch].insert (fromRagged[ch].end(), out[ch].begin(), out[ch].end());
        }

        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            // Exact equality means that nothing may depend on where a block starts or how long it
            // is; a gain or gate updated once per host block would fail.
            EXPECT_EQ (fromChunks[ch], reference[ch]) << kModes[mode] << ", channel " << ch;
            EXPECT_EQ (fromRagged[ch], reference[ch]) << kModes[mode] << ", channel " << ch;
        }
    }
}

TEST (DriveSound, MonoMatchesStereoWithEqualChannels)
{
    const auto input = tindertest::noise (5000, 3, 0.5f);
    for (int mode = 0; mode < 4; ++mode)
    {
        // The last constructor argument selects mono; all else is the same for both rigs.
        DriveRig stereo (512, kRate, false);
        DriveRig mono (512, kRate, true);
        for (auto* rig : { &stereo, &mono })
        {
            rig->set ("mode", static_cast<float> (mode));
            rig->set ("drive", 36.0f);
            rig->set ("gate", 0.4f);
            rig->set ("lowkeep", 80.0f);
        }
        const auto fromStereo = stereo.render ({ input, input }, 512);
        const auto fromMono = mono.render ({ input }, 512);
        // A level detector that summed the channels would read higher in stereo and move the gate,
        // so the two results would differ.
        EXPECT_EQ (fromMono[0], fromStereo[0]) << kModes[mode];
        EXPECT_EQ (fromStereo[1], fromStereo[0]) << kModes[mode];
    }
}

TEST (DriveSound, GateClosesOnAQuietSineAndOpensOnALoudOne)
{
    struct Case
    {
        float gate;
        float amplitude;
        bool open;
    };
    // The threshold is -80 + 50 * gate in dB. The row at 0.01 is telling: a working gate would sit
    // at -79.5 dB and close on this -80 dB sine, so it passes only because the gate is off.
    const Case cases[] = {
        { 1.0f, 0.01f, false },  // -40 dBFS below the -30 dB threshold
        { 1.0f, 0.1f, true },    // -20 dBFS
        { 0.5f, 0.001f, false }, // -60 dBFS below -55 dB
        { 0.5f, 0.005f, true },  // -46 dBFS
        { 0.01f, 0.0001f, true }, // 0.01 and below: the gate is off
        { 0.0f, 0.0001f, true },
    };
    constexpr std::size_t kLength = 48000;
    // Only the last quarter is measured, after the gate has had 36000 samples to settle.
    constexpr std::size_t kTail = 12000;
    for (const auto& c : cases)
    {
        const auto input = tindertest::sine (kLength, 440.0, kRate, c.amplitude);
        auto renderWithGate = [&] (float gate) {
            DriveRig rig;
            rig.set ("mode", 1.0f);
            // Auto level would change the gain along with the gate, and the ratio below would no
            // longer show the gate alone.
            rig.set ("autolevel", 0.0f);
            rig.set ("gate", gate);
            return rig.render ({ input, input }, 512)[0];
        };
        const auto gated = renderWithGate (c.gate);
        const auto open = renderWithGate (0.0f);
        // The span only refers to the vector, so gated and open are kept as named variables that
        // outlive it.
        const auto tail = [] (const std::vector<float>& v) { return std::span (v).last (kTail); };
        // Dividing by the same render with the gate off cancels the gain of the drive. Open allows
        // a loss of about 0.09 dB; closed asks for at least 60 dB.
        const double ratio = tindertest::rms (tail (gated)) / tindertest::rms (tail (open));
        if (c.open)
            EXPECT_GT (ratio, 0.99) << "gate " << c.gate << ", amplitude " << c.amplitude;
        else
            EXPECT_LT (ratio, 0.001) << "gate " << c.gate << ", amplitude " << c.amplitude;
    }
}

// One rig plays silence and then a loud tone, so the light must start from exactly zero and rise
// above half without passing 1.
TEST (DriveSound, LightFollowsTheProcessedSignal)
{
    DriveRig rig;
    rig.render ({ std::vector<float> (4800, 0.0f), std::vector<float> (4800, 0.0f) }, 480);
    EXPECT_EQ (rig.drive.lightLevel.load(), 0.0f);
    const auto loud = tindertest::sine (24000, 220.0, kRate, 0.5f);
    rig.render ({ loud, loud }, 480);
    EXPECT_GT (rig.drive.lightLevel.load(), 0.5f);
    EXPECT_LE (rig.drive.lightLevel.load(), 1.0f);
}
