// The Sweep's sound seen from the host: every knob reaching the sound in its direction, the dry
// paths, the light, the tempo lock against a running host, chunking and mono.
#include "SweepRig.h"

#include "MovingPlayHead.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

using sweeptest::Channels;
using sweeptest::kRate;
using sweeptest::SweepRig;

using tindertest::stereoNoise;

namespace
{
Channels stereo (const std::vector<float>& signal)
{
    return { signal, signal };
}

// A plain starting point: no envelope, no LFO, no drive, filtered only.
void neutral (SweepRig& rig, int mode, float cutoff)
{
    rig.set ("mode", static_cast<float> (mode));
    rig.set ("cutoff", cutoff);
    rig.set ("resonance", 0.0f);
    rig.set ("envelope", 0.0f);
    rig.set ("drive", 0.0f);
}

// Level in dB of a sine through the pedal, after it has settled.
double toneGainDb (SweepRig& rig, double frequency, float amplitude = 0.01f)
{
    const auto input = tindertest::sine (24000, frequency, kRate, amplitude);
    const auto output = rig.render (stereo (input), 512)[0];
    return 20.0 * std::log10 (tindertest::rms (std::span (output).last (12000)) / tindertest::rms (std::span (input).last (12000)));
}

const char* const kModes[] = { "low-pass", "band-pass", "high-pass" };
} // namespace

TEST (SweepSound, DryPathsAreTheInputExactlyFromTheFirstSample)
{
    struct Case
    {
        const char* what;
        std::function<void (SweepRig&)> setUp;
        bool hostBypass;
    };
    const Case cases[] = {
        { "mix 0", [] (SweepRig& r) { r.set ("mix", 0.0f); }, false },
        { "bypass at output -24 dB", [] (SweepRig& r) { r.set ("bypass", 1.0f); r.set ("output", -24.0f); }, false },
        { "host bypass at output -24 dB", [] (SweepRig& r) { r.set ("output", -24.0f); }, true },
        { "bypass with mix 0.3", [] (SweepRig& r) { r.set ("bypass", 1.0f); r.set ("mix", 0.3f); }, false },
    };
    const auto input = stereoNoise (6000, 0.8f);
    for (const auto& c : cases)
        for (int mode = 0; mode < 3; ++mode)
        {
            SweepRig rig;
            rig.set ("mode", static_cast<float> (mode));
            rig.set ("resonance", 1.0f);
            rig.set ("drive", 1.0f);
            rig.set ("envelope", -1.0f);
            rig.set ("depth", 1.0f);
            rig.set ("rate", 20.0f);
            rig.set ("shape", 2.0f);
            c.setUp (rig);
            const auto output = rig.render (input, 512, c.hostBypass);
            for (std::size_t ch = 0; ch < 2; ++ch)
                for (std::size_t i = 0; i < input[ch].size(); ++i)
                    ASSERT_EQ (output[ch][i], input[ch][i]) << c.what << ", " << kModes[mode] << ", channel " << ch << ", sample " << i;
        }
}

TEST (SweepSound, BypassWhilePlayingFadesOutTheFilterThenGivesTheInput)
{
    for (bool hostBypass : { false, true })
    {
        SweepRig rig;
        rig.set ("output", -24.0f);
        const auto input = stereoNoise (24000, 0.5f);
        const auto engaged = rig.render (input, 480);
        EXPECT_LT (tindertest::rms (engaged[0]), 0.2 * tindertest::rms (input[0])) << "engaged at -24 dB";
        if (! hostBypass)
            rig.set ("bypass", 1.0f);
        const auto bypassed = rig.render (input, 480, hostBypass);
        // A 10 ms fade, not a jump: the filtered share is still large at first and gone soon after.
        auto filteredShare = [&] (std::size_t from)
        {
            double sum = 0.0;
            for (std::size_t i = from; i < from + 240; ++i)
                sum += std::pow (bypassed[0][i] - input[0][i], 2.0);
            return std::sqrt (sum / 240.0);
        };
        EXPECT_GT (filteredShare (0), 0.3 * tindertest::rms (input[0]));
        EXPECT_LT (filteredShare (4800), 0.001 * filteredShare (0));
        for (std::size_t i = 12000; i < input[0].size(); ++i)
            ASSERT_EQ (bypassed[0][i], input[0][i]) << (hostBypass ? "host bypass, " : "bypass, ") << i;
    }
}

TEST (SweepSound, ModeChoosesTheFilter)
{
    struct Case
    {
        int mode;
        double frequency;
        bool passes;
    };
    // The cutoff at 800 Hz; tones well below it, on it and well above it.
    const Case cases[] = {
        { 0, 200.0, true },   { 0, 3200.0, false },
        { 1, 100.0, false },  { 1, 800.0, true },    { 1, 6400.0, false },
        { 2, 200.0, false },  { 2, 3200.0, true },
    };
    for (const auto& c : cases)
    {
        SweepRig rig;
        neutral (rig, c.mode, 800.0f);
        const double gain = toneGainDb (rig, c.frequency);
        if (c.passes)
            EXPECT_GT (gain, -1.5) << kModes[c.mode] << " at " << c.frequency << " Hz";
        else
            EXPECT_LT (gain, c.mode == 0 ? -40.0 : -9.0) << kModes[c.mode] << " at " << c.frequency << " Hz";
    }
}

TEST (SweepSound, KnobsMoveTheSoundTheirWay)
{
    struct Case
    {
        const char* what;
        std::function<void (SweepRig&)> low, high; // the knob turned down, and up
        std::function<double (SweepRig&)> measure;
        double minimumRise; // measure (high) - measure (low)
    };
    auto at = [] (double frequency) { return [frequency] (SweepRig& r) { return toneGainDb (r, frequency); }; };
    const Case cases[] = {
        { "cutoff up lets the highs through", [] (SweepRig& r) { neutral (r, 0, 300.0f); },
          [] (SweepRig& r) { neutral (r, 0, 6000.0f); }, at (2000.0), 30.0 },
        { "resonance up raises the cutoff's peak", [] (SweepRig& r) { neutral (r, 0, 1000.0f); },
          [] (SweepRig& r) { neutral (r, 0, 1000.0f); r.set ("resonance", 0.8f); }, at (1000.0), 20.0 },
        { "output up raises the level", [] (SweepRig& r) { neutral (r, 2, 20.0f); r.set ("output", -24.0f); },
          [] (SweepRig& r) { neutral (r, 2, 20.0f); r.set ("output", 6.0f); }, at (1000.0), 29.9 },
        // Loud playing through a dark low-pass: a positive envelope opens it, a negative one shuts it.
        { "envelope up opens the filter on loud playing",
          [] (SweepRig& r) { neutral (r, 0, 1000.0f); r.set ("envelope", -1.0f); },
          [] (SweepRig& r) { neutral (r, 0, 1000.0f); r.set ("envelope", 1.0f); },
          [] (SweepRig& r) { return toneGainDb (r, 4000.0, 0.5f); }, 40.0 },
        // Drive pushes the saturator: loud playing comes out compressed against quiet playing.
        { "drive up compresses loud playing",
          [] (SweepRig& r) { neutral (r, 2, 20.0f); r.set ("drive", 1.0f); },
          [] (SweepRig& r) { neutral (r, 2, 20.0f); },
          [] (SweepRig& r) { return toneGainDb (r, 1000.0, 1.0f) - toneGainDb (r, 1000.0, 0.05f); }, 1.5 },
    };
    for (const auto& c : cases)
    {
        SweepRig low, high;
        c.low (low);
        c.high (high);
        EXPECT_GT (c.measure (high) - c.measure (low), c.minimumRise) << c.what;
    }
}

TEST (SweepSound, MixHalfGivesFilteredAndDryAtFullLevel)
{
    const auto input = stereoNoise (4800, 0.5f);
    SweepRig wetRig, halfRig;
    wetRig.set ("mix", 1.0f);
    halfRig.set ("mix", 0.5f);
    const auto wet = wetRig.render (input, 512);
    const auto half = halfRig.render (input, 512);
    for (std::size_t i = 0; i < input[0].size(); ++i)
        ASSERT_NEAR (half[0][i], wet[0][i] + input[0][i], 1.0e-6f) << i;
}

TEST (SweepSound, LightShowsTheModulation)
{
    struct Case
    {
        const char* what;
        float envelope;
        float input; // level of the playing
        float expected;
    };
    const Case cases[] = {
        { "at rest", 0.7f, 0.0f, 0.5f },
        { "no envelope amount", 0.0f, 0.5f, 0.5f },
        { "full envelope", 1.0f, 0.5f, 1.0f },
        { "inverted envelope", -1.0f, 0.5f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SweepRig rig;
        rig.set ("envelope", c.envelope);
        rig.set ("sens", 1.0f);
        rig.render (stereo (std::vector<float> (9600, c.input)), 480);
        EXPECT_NEAR (rig.sweep.lightLevel.load(), c.expected, 1.0e-6f) << c.what;
    }
}

TEST (SweepSound, TheSpeedKnobSetsHowFastTheFollowerLetsGo)
{
    // Envelope 0.8 makes the light 0.5 + 0.5 * the follower's level. After loud playing, 60 ms of
    // silence leave exp (-60 / 500) of it at Speed 0 and exp (-60 / 60) at Speed 1.
    for (const auto& [sens, releaseSeconds] : { std::pair { 0.0f, 0.5 }, std::pair { 1.0f, 0.06 } })
    {
        SweepRig rig;
        rig.set ("envelope", 0.8f);
        rig.set ("sens", sens);
        auto input = stereo (std::vector<float> (14400 + 2880, 0.0f));
        for (auto& channel : input)
            std::fill (channel.begin(), channel.begin() + 14400, 0.5f);
        rig.render (input, 480);
        EXPECT_NEAR (rig.sweep.lightLevel.load(), 0.5 + 0.5 * std::exp (-0.06 / releaseSeconds), 0.01) << "Speed " << sens;
    }
}

TEST (SweepSound, LfoSpeedDepthAndShapeShowInTheLight)
{
    // A free LFO starts its cycle at construction; the light is 0.5 + 0.5 * (3 * depth * wave / 4).
    // The random shape's target after the first cycle: one xorshift step of the seed, to -1 ... 1.
    std::uint32_t u = SweepEngine::kRandomSeed;
    u ^= u << 13;
    u ^= u >> 17;
    u ^= u << 5;
    const auto firstRandomLight = static_cast<float> (0.5 + 0.5 * (0.75 * (u * 0x1p-31 - 1.0)));
    struct Case
    {
        const char* what;
        float rate, depth;
        int shape;
        double seconds;
        float expected;
    };
    const Case cases[] = {
        { "sine, 2 Hz, a quarter cycle in", 2.0f, 1.0f, 0, 0.125, 0.875f },
        { "sine, 2 Hz, three quarters in", 2.0f, 1.0f, 0, 0.375, 0.125f },
        { "sine, 0.5 Hz, a quarter cycle in", 0.5f, 1.0f, 0, 0.5, 0.875f },
        { "half depth", 2.0f, 0.5f, 0, 0.125, 0.6875f },
        { "triangle at mid-cycle", 1.0f, 1.0f, 1, 0.5, 0.125f },
        { "square in its first half", 1.0f, 1.0f, 2, 0.25, 0.875f },
        { "square in its second half", 1.0f, 1.0f, 2, 0.75, 0.125f },
        { "random holds 0 through its first cycle", 1.0f, 1.0f, 3, 0.75, 0.5f },
        { "random on the generator's first target", 2.0f, 1.0f, 3, 0.95, firstRandomLight },
    };
    for (const auto& c : cases)
    {
        SweepRig rig;
        rig.set ("envelope", 0.0f);
        rig.set ("rate", c.rate);
        rig.set ("depth", c.depth);
        rig.set ("shape", static_cast<float> (c.shape));
        rig.render (stereo (std::vector<float> (static_cast<std::size_t> (c.seconds * kRate))), 480);
        // The modulation lags the wave by its 1.5 ms smoothing.
        EXPECT_NEAR (rig.sweep.lightLevel.load(), c.expected, 0.01f) << c.what;
    }
}

TEST (SweepSound, SyncedLfoFollowsTheSongPosition)
{
    // 1/4 at 120 bpm: two cycles a second, on the beat. The light after each block shows the
    // phase the song is at.
    for (double start : { 10.3, 0.0, 3.97 })
    {
        SweepRig rig;
        rig.set ("envelope", 0.0f);
        rig.set ("sync", 6.0f);
        rig.set ("depth", 1.0f);
        rig.set ("rate", 20.0f); // ignored while synced
        tindertest::MovingPlayHead head (kRate, { .bpm = 120.0, .ppq = start });
        rig.sweep.setPlayHead (&head);
        juce::AudioBuffer<float> buffer (2, 480);
        juce::MidiBuffer midi;
        for (int block = 0; block < 100; ++block)
        {
            buffer.clear();
            rig.sweep.processBlock (buffer, midi);
            head.advance (480);
            if (block == 50)
                head.relocate (start + 17.6); // the user moves the cursor, and the LFO follows
            const double phase = head.ppq() - std::floor (head.ppq());
            const float expected = 0.5f + 0.375f * static_cast<float> (std::sin (2.0 * std::numbers::pi * phase));
            // Block 50 played the old position; the new one shows from the next block on.
            if (block != 50)
            {
                ASSERT_NEAR (rig.sweep.lightLevel.load(), expected, 0.012f) << "from " << start << ", block " << block;
            }
        }

        // Stopped, it keeps the song's rate and runs on from where it was.
        head.setPlaying (false);
        const double stoppedAt = head.ppq();
        for (int block = 1; block <= 50; ++block)
        {
            buffer.clear();
            rig.sweep.processBlock (buffer, midi);
            const double phase = stoppedAt + block * 480 / kRate * 2.0;
            const float expected = 0.5f + 0.375f * static_cast<float> (std::sin (2.0 * std::numbers::pi * phase));
            ASSERT_NEAR (rig.sweep.lightLevel.load(), expected, 0.012f) << "stopped, block " << block;
        }
        rig.sweep.setPlayHead (nullptr);
    }
}

TEST (SweepSound, HostBlockSizeDoesNotChangeTheSound)
{
    // With the LFO locked to a playing host, one 3000-sample block sounds like 512 x 5 + 440, and
    // like 20000 samples in a single block on a pedal prepared for 512.
    auto render = [] (std::initializer_list<int> blocks)
    {
        SweepRig rig;
        rig.set ("sync", 9.0f);
        rig.set ("depth", 0.8f);
        rig.set ("shape", 3.0f);
        rig.set ("resonance", 0.9f);
        tindertest::MovingPlayHead head (kRate, { .bpm = 133.0, .ppq = 2.5 });
        rig.sweep.setPlayHead (&head);
        const auto input = stereoNoise (20000, 0.5f);
        Channels output (2);
        int start = 0;
        for (int n : blocks)
        {
            juce::AudioBuffer<float> buffer (2, n);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input[static_cast<std::size_t> (ch)].data() + start, n);
            juce::MidiBuffer midi;
            rig.sweep.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                output[static_cast<std::size_t> (ch)].insert (output[static_cast<std::size_t> (ch)].end(),
                                                              buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n);
            head.advance (n);
            start += n;
        }
        rig.sweep.setPlayHead (nullptr);
        return output;
    };
    const auto whole = render ({ 3000, 17000 });
    const auto split = render ({ 512, 512, 512, 512, 512, 440, 17000 });
    const auto single = render ({ 20000 });
    EXPECT_EQ (whole, split);
    EXPECT_EQ (whole, single);
}

TEST (SweepSound, MonoMatchesStereoWithEqualChannels)
{
    SweepRig mono (512, kRate, true), stereoRig;
    for (auto* rig : { &mono, &stereoRig })
    {
        rig->set ("depth", 0.5f);
        rig->set ("rate", 3.0f);
        rig->set ("mix", 0.8f);
    }
    const auto input = tindertest::noise (9000, 3, 0.6f);
    const auto monoOut = mono.render ({ input }, 512);
    const auto stereoOut = stereoRig.render (stereo (input), 512);
    EXPECT_EQ (monoOut[0], stereoOut[0]);
    EXPECT_EQ (stereoOut[1], stereoOut[0]);
}
