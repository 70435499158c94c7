/*
 * Drives a DrumProcessor the way a host does and hands back the audio as plain vectors. The
 * constructor prepares the processor once; after that, note and the shorter block build a MIDI
 * buffer and go through the longer block, which calls processBlock. Voices, parameters and pattern
 * live in the one processor, so consecutive blocks continue each other.
 */
#pragma once
// A prepared Drums processor with plain-value parameter access and a block renderer.

#include "DrumProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace drumstest
{
inline constexpr double kRate = 48000.0;

struct Stereo
{
    std::vector<float> left, right;
};

struct DrumRig
{
    explicit DrumRig (double sampleRate = kRate, bool mono = false)
    {
        if (mono)
        {
            // The layout is changed before prepareToPlay, so preparation already sees the final
            // channel count.
            juce::AudioProcessor::BusesLayout layout;
            layout.outputBuses.add (juce::AudioChannelSet::mono());
            drums.setBusesLayout (layout);
        }
        drums.prepareToPlay (sampleRate, 512);
    }

    void set (const char* id, float plain)
    {
        // The id must exist, as the pointer is used unchecked. Hosts work with 0 to 1, hence the
        // conversion.
        auto* p = drums.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    // One block; the MIDI buffer is the caller's (the processor clears it).
    Stereo block (int numSamples, juce::MidiBuffer& midi)
    {
        const int channels = drums.getTotalNumOutputChannels();
        juce::AudioBuffer<float> buffer (channels, numSamples);
        drums.processBlock (buffer, midi);
        Stereo out;
        out.left.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples);
        // On a mono bus right stays empty.
        if (channels > 1)
            out.right.assign (buffer.getReadPointer (1), buffer.getReadPointer (1) + numSamples);
        return out;
    }

    Stereo block (int numSamples)
    {
        juce::MidiBuffer midi;
        return block (numSamples, midi);
    }

    Stereo note (int noteNumber, juce::uint8 velocity, int at, int numSamples)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (10, noteNumber, velocity), at);
        return block (numSamples, midi);
    }

    DrumProcessor drums;
};
} // namespace drumstest
