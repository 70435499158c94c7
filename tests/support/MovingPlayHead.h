#pragma once
// A host transport that runs: tempo, meter, playing flag and a musical position that moves on by
// each block the host renders, and a loop that renders blocks through any processor (a product's
// own, or a hosted bundle) with it, collecting the MIDI and audio that come out.
//
//     tindertest::MovingPlayHead head (48000.0, { .bpm = 120.0 });
//     const auto out = tindertest::renderBlocks (processor, head, 512, 48000);
//     for (const auto& e : out.midi) ... e.sample is counted from the start of the render
//
// Hosts compute the position of a block in one of two ways: from a running sum of each block's
// length in quarter notes, or afresh from the sample count. The two differ in the last bits, and
// a sequencer must give the same notes for either.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace tindertest
{
class MovingPlayHead final : public juce::AudioPlayHead
{
public:
    enum class Position
    {
        fromSamples, // start + samples / rate · tempo / 60, recomputed every block
        runningSum,  // start, plus each block's length in quarter notes added on
    };

    struct Transport
    {
        double bpm = 120.0;
        int numerator = 4;
        int denominator = 4;
        bool playing = true;
        double ppq = 0.0; // position of the first block
    };

    MovingPlayHead (double sampleRate, Transport t, Position mode = Position::fromSamples)
        : rate (sampleRate), transport (t), how (mode), originPpq (t.ppq), runningPpq (t.ppq)
    {
    }

    // Called after each block with its length: the next block starts that much later (while
    // playing; a stopped transport stays where it is, as hosts do).
    void advance (int numSamples)
    {
        if (! transport.playing || numSamples <= 0)
            return;
        samples += numSamples;
        runningPpq += static_cast<double> (numSamples) / rate * (transport.bpm / 60.0);
    }

    // The user moves the cursor, or the host's loop wraps.
    void relocate (double ppq)
    {
        originPpq = runningPpq = ppq;
        originSample = samples;
    }

    void setPlaying (bool shouldPlay) { transport.playing = shouldPlay; }

    // The tempo changes from the current position on.
    void setTempo (double bpm)
    {
        relocate (ppq());
        transport.bpm = bpm;
    }

    void setMeter (int numerator, int denominator)
    {
        transport.numerator = numerator;
        transport.denominator = denominator;
    }

    double ppq() const
    {
        if (how == Position::runningSum)
            return runningPpq;
        return originPpq + static_cast<double> (samples - originSample) / rate * (transport.bpm / 60.0);
    }

    juce::int64 sampleCount() const { return samples; }
    const Transport& state() const { return transport; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSamples (samples);
        info.setTimeInSeconds (static_cast<double> (samples) / rate);
        info.setBpm (transport.bpm);
        info.setTimeSignature (TimeSignature { transport.numerator, transport.denominator });
        info.setIsPlaying (transport.playing);
        info.setPpqPosition (ppq());
        return info;
    }

private:
    double rate;
    Transport transport;
    Position how;
    double originPpq;
    juce::int64 originSample = 0;
    double runningPpq;
    juce::int64 samples = 0;
};

struct RenderedMidi
{
    juce::MidiMessage message;
    juce::int64 sample = 0; // from the start of the render
};

struct Rendered
{
    std::vector<RenderedMidi> midi;
    std::vector<std::vector<float>> audio; // one vector per output channel
};

// Called before each block with the block's MIDI buffer (empty), its first sample counted from the
// start of the render and its length, to add the events the block should carry.
using MidiFeed = std::function<void (juce::MidiBuffer& midi, juce::int64 blockStart, int numSamples)>;

// Renders numSamples through the processor in blocks of blockSize (the last one shorter) with the
// play head attached, moving it on after each block. The processor must be prepared; it is left
// without a play head afterwards.
inline Rendered renderBlocks (juce::AudioProcessor& processor, MovingPlayHead& head, int blockSize,
                              juce::int64 numSamples, const MidiFeed& feed = {})
{
    const int channels = std::max ({ processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels(), 1 });
    Rendered out;
    out.audio.resize (static_cast<std::size_t> (processor.getTotalNumOutputChannels()));
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    processor.setPlayHead (&head);
    for (juce::int64 start = 0; start < numSamples; start += blockSize)
    {
        const int n = static_cast<int> (std::min<juce::int64> (blockSize, numSamples - start));
        buffer.setSize (channels, n, false, false, true);
        buffer.clear();
        midi.clear();
        if (feed)
            feed (midi, start, n);
        processor.processBlock (buffer, midi);
        for (const auto event : midi)
            out.midi.push_back ({ event.getMessage(), start + event.samplePosition });
        for (std::size_t ch = 0; ch < out.audio.size(); ++ch)
            out.audio[ch].insert (out.audio[ch].end(), buffer.getReadPointer (static_cast<int> (ch)),
                                  buffer.getReadPointer (static_cast<int> (ch)) + n);
        head.advance (n);
    }
    processor.setPlayHead (nullptr);
    return out;
}
} // namespace tindertest
