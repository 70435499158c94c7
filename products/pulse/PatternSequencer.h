#pragma once
// Plays a pattern in time with the host: once per block it finds the steps that start inside the
// block, applies swing, the chord of the bar and the per-cycle mutation, and returns the block's
// note-ons and note-offs with their sample offsets. Notes still sounding at the end of a block
// keep their note-offs for later blocks; a stop or a jump of the transport ends them all.
// Plain C++; nothing here allocates once the storage is reserved.

#include "PatternGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace pulse
{
// The playing settings, read from the parameters once per block.
struct PerformanceSnapshot
{
    int root = 45;           // MIDI note of degree 0
    int scale = 0;
    int progression = 0;
    int range = 2;
    double stepBeats = 0.25; // quarter notes per step
    float gate = 0.5f;       // note length as a fraction of a step
    float swing = 0.0f;
    int velocity = 100;
    float mutate = 0.0f;
    double barLength = 4.0;  // quarter notes per bar, from the host's meter
};

// How long a step's note lasts, in steps: a sliding note overlaps the next by a fifth of a step,
// any other lasts its tied steps less the part of the last one the gate leaves silent.
inline double noteLengthInSteps (const PulseStep& step, float gate) noexcept
{
    return step.slide ? step.length + 0.2 : std::max (step.length - 1 + static_cast<double> (gate), 0.05);
}

// A step's note velocity: the velocity setting scaled by the step's own.
inline int noteVelocity (int velocity, const PulseStep& step) noexcept
{
    return std::clamp (static_cast<int> (std::lround (static_cast<float> (velocity) * step.velocity)), 1, 127);
}

struct PulseEvent
{
    int sampleOffset = 0;
    int note = 0;
    int velocity = 0; // 0 for note-offs
    bool isNoteOn = false;

    bool operator== (const PulseEvent&) const = default;
};

struct PendingNoteOff
{
    double endPpq = 0.0;
    int note = 0;
};

class PatternSequencer
{
public:
    // Room for every event a block can hold: the pending note-offs (one per pitch) plus the note-ons
    // of the steps in the block and the note-offs they cut short. A block that would hold more steps
    // (a huge block at a tiny sample rate) starts no more notes past this, but still ends them all.
    static constexpr std::size_t kMaxPending = 128;
    static constexpr std::size_t kMaxEvents = 1024;

    static constexpr std::int64_t kNoCycle = std::numeric_limits<std::int64_t>::min();

    PatternSequencer();

    // Sizes the event list this sequencer fills; call before handing it to process.
    static void reserve (std::vector<PulseEvent>& events) { events.reserve (kMaxEvents + kMaxPending); }

    // ppqPosition is where the host says the block starts, ppqPerSample the quarter notes one
    // sample lasts. Fills out with the block's events, sorted by offset, note-offs first at equal
    // offsets. A block of no samples lets no time pass and changes nothing.
    void process (bool playing, double ppqPosition, double ppqPerSample, int numSamples,
                  const PerformanceSnapshot& snapshot, std::vector<PulseEvent>& out);

    // Appends a note-off at offset 0 for every sounding note and forgets the cycle bookkeeping.
    void flush (std::vector<PulseEvent>& out);

    // Ends every sounding note (as flush) and counts the transport as stopped.
    void stop (std::vector<PulseEvent>& out);

    PulsePattern basePattern;    // as last generated
    PulsePattern workingPattern; // as played: mutated or reset at each cycle start
    std::vector<PendingNoteOff> pending;
    bool wasPlaying = false;
    double lastBlockEnd = 0.0;  // the host's position plus the last block's length
    double lastWindowEnd = 0.0; // where the last block's steps ended
    std::int64_t lastCycle = kNoCycle;
    int currentStep = -1;
    int currentChord = 0;

private:
    void mutate (std::int64_t cycle, const PerformanceSnapshot& snapshot);
};
} // namespace pulse
