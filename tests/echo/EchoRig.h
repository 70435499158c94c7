#pragma once
// A prepared Echo with plain-value parameter access and a renderer that feeds whole signals
// through processBlock in host blocks of a chosen size.

#include "EchoProcessor.h"

#include <algorithm>
#include <vector>

namespace echotest
{
using Channels = std::vector<std::vector<float>>;

inline constexpr double kRate = 48000.0;

struct EchoRig
{
    explicit EchoRig (double sampleRate = kRate, int maximumBlockSize = 512,
                      juce::AudioChannelSet input = juce::AudioChannelSet::stereo(),
                      juce::AudioChannelSet output = juce::AudioChannelSet::stereo())
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (input);
        layout.outputBuses.add (output);
        echo.setBusesLayout (layout);
        echo.prepareToPlay (sampleRate, maximumBlockSize);
    }

    void set (const char* id, float plain)
    {
        auto* p = echo.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    float value (const char* id) { return echo.parameters.getRawParameterValue (id)->load(); }

    // Processes the channels in consecutive host blocks of blockSize samples; the buffer has as
    // many channels as the signal.
    Channels render (const Channels& input, int blockSize)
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
            echo.processBlock (buffer, midi);
            for (int ch = 0; ch < numChannels; ++ch)
                std::copy_n (buffer.getReadPointer (ch), n, output[static_cast<std::size_t> (ch)].begin() + start);
        }
        return output;
    }

    // One block of silence, to let the processor read the transport and parameters.
    void processSilence (int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        juce::MidiBuffer midi;
        echo.processBlock (buffer, midi);
    }

    EchoProcessor echo;
};
} // namespace echotest
