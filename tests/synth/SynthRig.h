#pragma once
// A prepared synthesizer for tests: set parameters by plain value, play MIDI at given samples and
// collect what comes out.

#include "TindervaleProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <span>
#include <vector>

namespace synthtest
{
inline void setPlain (TindervaleProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

inline float plainOf (TindervaleProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

inline juce::MidiMessage noteOn (int note, float velocity = 1.0f) { return juce::MidiMessage::noteOn (1, note, velocity); }
inline juce::MidiMessage noteOff (int note) { return juce::MidiMessage::noteOff (1, note); }
inline juce::MidiMessage controller (int number, int value) { return juce::MidiMessage::controllerEvent (1, number, value); }

// Counts the changes a host hears of that name a new program.
struct ProgramChangeCounter final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged)
            ++programChanges;
    }
    int programChanges = 0;
};

struct TimedEvent
{
    juce::MidiMessage message;
    int sample = 0;
};

struct Rig
{
    explicit Rig (double sampleRate = 48000.0, int blockSize = 512, int channels = 2)
        : rate (sampleRate), block (blockSize), numChannels (channels)
    {
        if (channels == 1)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.outputBuses.add (juce::AudioChannelSet::mono());
            processor.setBusesLayout (layout);
        }
        processor.prepareToPlay (sampleRate, blockSize);
    }

    // Processes one block with the given events and returns it.
    juce::AudioBuffer<float> processOne (int numSamples, std::vector<TimedEvent> events = {})
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        juce::MidiBuffer midi;
        for (auto& e : events)
            midi.addEvent (e.message, e.sample);
        processor.processBlock (buffer, midi);
        return buffer;
    }

    // Renders numSamples in blocks of the prepared size; events carry absolute sample positions.
    // Returns the left channel.
    std::vector<float> render (int numSamples, const std::vector<TimedEvent>& events = {}, int blockSize = 0)
    {
        if (blockSize <= 0)
            blockSize = block;
        std::vector<float> out;
        out.reserve (static_cast<std::size_t> (numSamples));
        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int n = std::min (blockSize, numSamples - start);
            std::vector<TimedEvent> inBlock;
            for (const auto& e : events)
                if (e.sample >= start && e.sample < start + n)
                    inBlock.push_back ({ e.message, e.sample - start });
            auto buffer = processOne (n, inBlock);
            lastRight.assign (buffer.getReadPointer (numChannels - 1), buffer.getReadPointer (numChannels - 1) + n);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        }
        return out;
    }

    int seconds (double s) const { return static_cast<int> (s * rate); }

    TindervaleProcessor processor;
    double rate;
    int block;
    int numChannels;
    std::vector<float> lastRight; // right channel of the last block render() made
};

// Positive-going zero crossings per second over the samples.
inline double zeroCrossingRate (std::span<const float> samples, double sampleRate)
{
    int crossings = 0;
    int first = -1, last = -1;
    for (std::size_t i = 1; i < samples.size(); ++i)
    {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            ++crossings;
            if (first < 0)
                first = static_cast<int> (i);
            last = static_cast<int> (i);
        }
    }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) * sampleRate / (last - first);
}
} // namespace synthtest
