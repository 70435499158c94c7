#pragma once
// A prepared pedal with plain-value parameter access and a renderer that feeds whole signals
// through processBlock (or processBlockBypassed) in host blocks of a chosen size, and the check
// that a pedal still plays after whatever a test did to it.

#include "Signals.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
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

// Two channels of different noise at 0.3 of full scale: ordinary playing.
inline Channels steadyNoise (std::size_t length)
{
    return { noise (length, 7, 0.3f), noise (length, 8, 0.3f) };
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
} // namespace tindertest
