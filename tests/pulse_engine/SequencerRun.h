/*
 * Drives a sequencer block by block over a span and collects its events, with block offsets turned
 * into samples counted from the start of the run. The sequencer is passed in by reference and not
 * reset, so several runs can continue one another, though each counts its samples from 0. Equality
 * and stream output let tests compare whole event lists and print the differences.
 */
#pragma once
// Runs a pattern sequencer over a span of samples in host-sized blocks, as a host would, and
// gives every event at its absolute sample.

#include "PatternSequencer.h"

#include <functional>
#include <ostream>
#include <vector>

namespace pulsetest
{
struct AbsoluteEvent
{
    long long sample;
    int note;
    int velocity;
    bool isNoteOn;

    bool operator== (const AbsoluteEvent&) const = default;
};

inline std::ostream& operator<< (std::ostream& os, const AbsoluteEvent& e)
{
    return os << (e.isNoteOn ? "on " : "off ") << e.note << " v" << e.velocity << " @" << e.sample;
}

// The two agree apart from rounding: the first computes each position afresh, the second lets
// small errors add up.
enum class HostPosition
{
    fromSamples, // samples / rate · tempo / 60
    runningSum,  // the previous position plus the previous block's length
};

struct Span
{
    double sampleRate = 48000.0;
    double bpm = 120.0;
    double startPpq = 0.0;
    long long numSamples = 96000;
    HostPosition position = HostPosition::fromSamples;
};

// blockSize gives the length of each block in turn (called with the block's index).
inline std::vector<AbsoluteEvent> run (pulse::PatternSequencer& sequencer, const pulse::PerformanceSnapshot& snapshot,
                                       const Span& span, const std::function<int (int)>& blockSize, bool stopAtEnd = false)
{
    std::vector<AbsoluteEvent> all;
    std::vector<pulse::PulseEvent> events;
    // Done once before the first block, as a host would prepare its buffer outside the audio
    // callback.
    pulse::PatternSequencer::reserve (events);
    const double ppqPerSample = span.bpm / 60.0 / span.sampleRate;
    double runningPpq = span.startPpq;
    long long start = 0;
    for (int block = 0; start < span.numSamples; ++block)
    {
        // The last block is cut to the samples left. A size of 0 sends an empty block and leaves
        // the start where it is, so the sizes must not stay at 0 or the loop does not end.
        const int n = static_cast<int> (std::min<long long> (blockSize (block), span.numSamples - start));
        const double ppq = span.position == HostPosition::runningSum
                               ? runningPpq
                               : span.startPpq + static_cast<double> (start) / span.sampleRate * (span.bpm / 60.0);
        sequencer.process (true, ppq, ppqPerSample, n, snapshot, events);
        for (const auto& e : events)
            all.push_back ({ start + e.sampleOffset, e.note, e.velocity, e.isNoteOn });
        runningPpq += static_cast<double> (n) * ppqPerSample;
        start += n;
    }
    if (stopAtEnd)
    {
        // One stopped block after the span releases the held notes; their note-offs land at the
        // span's end, plus their offset in the block.
        sequencer.process (false, runningPpq, ppqPerSample, 512, snapshot, events);
        for (const auto& e : events)
            all.push_back ({ start + e.sampleOffset, e.note, e.velocity, e.isNoteOn });
    }
    return all;
}

inline std::vector<AbsoluteEvent> run (pulse::PatternSequencer& sequencer, const pulse::PerformanceSnapshot& snapshot,
                                       const Span& span, int blockSize, bool stopAtEnd = false)
{
    return run (sequencer, snapshot, span, [blockSize] (int) { return blockSize; }, stopAtEnd);
}

} // namespace pulsetest

namespace pulse
{
// Placed in the namespace of its type, where GoogleTest finds it by argument-dependent lookup.
inline std::ostream& operator<< (std::ostream& os, const PulseEvent& e)
{
    return os << (e.isNoteOn ? "on " : "off ") << e.note << " v" << e.velocity << " @" << e.sampleOffset;
}
} // namespace pulse

namespace pulsetest
{
inline pulse::PatternSequencer sequencerFor (const pulse::PulsePattern& pattern)
{
    pulse::PatternSequencer sequencer;
    // Both are set because mutation changes the working pattern, while the base is what a cycle
    // start restores when mutation is 0.
    sequencer.basePattern = pattern;
    sequencer.workingPattern = pattern;
    return sequencer;
}
} // namespace pulsetest
