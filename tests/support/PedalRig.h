#pragma once
// A prepared pedal with plain-value parameter access and a renderer that feeds whole signals
// through processBlock (or processBlockBypassed) in host blocks of a chosen size, and the check
// that a pedal still plays after whatever a test did to it.

#include "FakePlayHead.h"
#include "HostAbuse.h"
#include "Signals.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace tindertest
{
using Channels = std::vector<std::vector<float>>;

template <typename Pedal>
struct PedalRig
{
    explicit PedalRig (int maximumBlockSize = 512, double sampleRate = 48000.0, bool mono = false)
    {
        if (mono)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::mono());
            pedal.setBusesLayout (layout);
        }
        pedal.prepareToPlay (sampleRate, maximumBlockSize);
    }

    void set (const char* id, float plain)
    {
        auto* p = pedal.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    float value (const char* id) { return pedal.parameters.getRawParameterValue (id)->load(); }

    // Processes the channels in consecutive host blocks of blockSize samples.
    Channels render (const Channels& input, int blockSize, bool hostBypass = false)
    {
        const int numChannels = static_cast<int> (input.size());
        const int length = static_cast<int> (input[0].size());
        Channels output (input.size(), std::vector<float> (static_cast<std::size_t> (length)));
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::MidiBuffer midi;
        for (int start = 0; start < length; start += blockSize)
        {
            const int n = std::min (blockSize, length - start);
            buffer.setSize (numChannels, n, false, false, true);
            for (int ch = 0; ch < numChannels; ++ch)
                buffer.copyFrom (ch, 0, input[static_cast<std::size_t> (ch)].data() + start, n);
            if (hostBypass)
                pedal.processBlockBypassed (buffer, midi);
            else
                pedal.processBlock (buffer, midi);
            for (int ch = 0; ch < numChannels; ++ch)
                std::copy_n (buffer.getReadPointer (ch), n, output[static_cast<std::size_t> (ch)].begin() + start);
        }
        return output;
    }

    Pedal pedal;
};

// True when every sample of every channel is finite.
inline bool allChannelsFinite (const Channels& channels)
{
    return std::all_of (channels.begin(), channels.end(), [] (const auto& ch) { return allFinite (ch); });
}

// A way to spoil two channels of input the way a broken source upstream does.
struct InputPoison
{
    const char* what;
    std::function<void (Channels&)> apply;
};

// Bad input every pedal must survive: a lone NaN, infinities of both signs, a block of nothing
// but NaN, and the largest floats alternating in sign.
inline std::vector<InputPoison> nonFiniteInputs()
{
    static constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    static constexpr float inf = std::numeric_limits<float>::infinity();
    return {
        { "one NaN", [] (Channels& c) { c[0][100] = nan; } },
        { "infinities", [] (Channels& c) { c[0][5] = inf; c[1][300] = -inf; } },
        { "all NaN", [] (Channels& c) { for (auto& ch : c) std::fill (ch.begin(), ch.end(), nan); } },
        { "largest float, alternating", [] (Channels& c) {
              for (std::size_t i = 0; i < c[1].size(); ++i)
                  c[1][i] = (i % 2 ? 1.0f : -1.0f) * std::numeric_limits<float>::max(); } },
    };
}

// Two channels of different noise at 0.3 of full scale: ordinary playing.
inline Channels steadyNoise (std::size_t length)
{
    return { noise (length, 7, 0.3f), noise (length, 8, 0.3f) };
}

// Two channels of different noise at the given amplitude.
inline Channels stereoNoise (std::size_t length, float amplitude)
{
    return { noise (length, 11, amplitude), noise (length, 29, amplitude) };
}

// After whatever was done to it, the pedal must give a finite output from ordinary playing, at
// least minimumRms in its second half, and a finite light.
template <typename Pedal>
void expectHealthy (PedalRig<Pedal>& rig, const std::string& what, double minimumRms)
{
    const auto output = rig.render (steadyNoise (9600), 480);
    for (std::size_t ch = 0; ch < 2; ++ch)
    {
        EXPECT_TRUE (allFinite (output[ch])) << what << ", channel " << ch;
        EXPECT_GT (rms (std::span (output[ch]).last (4800)), minimumRms) << what << ", channel " << ch;
    }
    EXPECT_TRUE (std::isfinite (rig.pedal.lightLevel.load())) << what;
}

// Hands a new rig, prepared again as each of oddPreparations() says, to check with the case and
// a label naming it.
template <typename Rig, typename Check>
void forEachOddPreparation (Check&& check)
{
    for (const auto& c : oddPreparations())
    {
        Rig rig;
        rig.pedal.prepareToPlay (c.sampleRate, c.blockSize);
        check (rig, c, std::to_string (c.sampleRate) + ", " + std::to_string (c.blockSize));
    }
}

// A new pedal that no host has prepared must play ordinary input at once, and shrug off empty
// blocks and blocks without channels.
template <typename Pedal>
void expectPlaysBeforePreparation (double minimumRms)
{
    Pedal pedal;
    juce::AudioBuffer<float> buffer (2, 2048);
    const auto input = noise (2048, 3, 0.3f);
    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, input.data(), 2048);
    juce::MidiBuffer midi;
    pedal.processBlock (buffer, midi);
    EXPECT_TRUE (allFinite (std::span (buffer.getReadPointer (0), 2048)));
    EXPECT_GT (rms (std::span (buffer.getReadPointer (0) + 1024, 1024)), minimumRms);
    juce::AudioBuffer<float> empty (2, 0), none (0, 64);
    pedal.processBlock (empty, midi);
    pedal.processBlock (none, midi);
}

// The blocks a host may hand a pedal, for the allocation check of its audio path.
struct BlockCase
{
    const char* what;
    bool mono;
    int prepared;
    int block;
    bool hostBypass;
};

inline std::vector<BlockCase> hostBlockCases()
{
    return {
        { "stereo", false, 512, 512, false },
        { "mono", true, 512, 512, false },
        { "host block larger than prepared", false, 512, 20000, false },
        { "short block", false, 512, 17, false },
        { "host bypass", false, 512, 512, true },
    };
}

// Heap allocations over three blocks of noise of the case's shape, with a host playing at
// 120 bpm, after setUp has set the pedal's parameters through the rig.
template <typename Pedal, typename SetUp>
std::size_t allocationsForBlocks (const BlockCase& c, SetUp&& setUp)
{
    PedalRig<Pedal> rig (c.prepared, 48000.0, c.mono);
    auto head = FakePlayHead::playing (120.0, 2.0);
    rig.pedal.setPlayHead (&head);
    setUp (rig);
    const int channels = c.mono ? 1 : 2;
    juce::AudioBuffer<float> buffer (channels, c.block);
    const auto input = noise (static_cast<std::size_t> (c.block), 9, 0.4f);
    for (int ch = 0; ch < channels; ++ch)
        buffer.copyFrom (ch, 0, input.data(), c.block);
    const auto count = allocationsWhileProcessing (rig.pedal, buffer, c.hostBypass);
    rig.pedal.setPlayHead (nullptr);
    return count;
}
} // namespace tindertest
