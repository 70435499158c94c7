#pragma once
// A prepared Pulse processor for tests: set parameters by plain value, render spans with a
// moving host transport and read the MIDI that comes out as plain records.

#include "MovingPlayHead.h"
#include "PulseProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <ostream>
#include <vector>

namespace pulsetest
{
struct Note
{
    long long sample;
    int note;
    int velocity; // 0 for a note-off
    bool isNoteOn;
    int channel = 1;

    bool operator== (const Note&) const = default;
};

inline std::ostream& operator<< (std::ostream& os, const Note& n)
{
    return os << (n.isNoteOn ? "on " : "off ") << n.note << " v" << n.velocity << " ch" << n.channel << " @" << n.sample;
}

inline void setPlain (PulseProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

inline std::vector<Note> notesOf (const tindertest::Rendered& rendered)
{
    std::vector<Note> notes;
    for (const auto& e : rendered.midi)
        if (e.message.isNoteOnOrOff())
            notes.push_back ({ e.sample, e.message.getNoteNumber(), e.message.isNoteOn() ? e.message.getVelocity() : 0,
                               e.message.isNoteOn(), e.message.getChannel() });
    return notes;
}

inline std::vector<Note> noteOns (const std::vector<Note>& notes)
{
    std::vector<Note> ons;
    for (const auto& n : notes)
        if (n.isNoteOn)
            ons.push_back (n);
    return ons;
}

struct Rig
{
    explicit Rig (double sampleRate = 48000.0, int blockSize = 512) : rate (sampleRate), block (blockSize)
    {
        processor.prepareToPlay (sampleRate, blockSize);
    }

    // Renders numSamples with the transport given, in blocks of the prepared size.
    std::vector<Note> render (tindertest::MovingPlayHead& head, long long numSamples, const tindertest::MidiFeed& feed = {},
                              int blockSize = 0)
    {
        return notesOf (tindertest::renderBlocks (processor, head, blockSize > 0 ? blockSize : block, numSamples, feed));
    }

    // One block of numSamples with the given play head (or none) and input.
    std::vector<Note> processOne (juce::AudioPlayHead* head, int numSamples, juce::MidiBuffer input = {})
    {
        juce::AudioBuffer<float> buffer (2, std::max (numSamples, 1));
        buffer.setSize (2, numSamples, false, false, true);
        processor.setPlayHead (head);
        processor.processBlock (buffer, input);
        processor.setPlayHead (nullptr);
        tindertest::Rendered rendered;
        for (const auto e : input)
            rendered.midi.push_back ({ e.getMessage(), e.samplePosition });
        return notesOf (rendered);
    }

    PulseProcessor processor;
    double rate;
    int block;
};
} // namespace pulsetest
