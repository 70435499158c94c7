#pragma once
// Turns the host's transport into drum hits: every sixteenth-note step of the host's timeline
// that falls inside a block, swung and looked up in the grid. Step 0 sits on every multiple of
// four quarter notes, whatever the time signature, so the pattern is locked to the timeline.

#include "DrumPatterns.h"

#include <atomic>
#include <cstdint>
#include <vector>

// One drum hit inside a block, from the sequencer, MIDI or an audition.
struct DrumEvent
{
    int samplePosition; // from the start of the block
    int voice;          // 0 .. 7
    float velocity;     // 0 .. 1
};

using PatternGrid = std::array<std::atomic<std::uint8_t>, kNumCells>;

// What the sequencer keeps between blocks.
struct SequencerState
{
    int stepIndex = -1; // the last step scheduled (0 .. 15), -1 while not running
    // Where the last block's window ended, in quarter notes; valid while running. A host that
    // computes its position from a sample count rounds it, so the next block's position can land
    // a hair before or after this; starting the window here instead plays a step on the boundary
    // exactly once.
    double previousEnd = 0.0;
    bool hasPreviousEnd = false;
};

// The host's transport for one block, as the processor reads it from the play head.
struct StepTransport
{
    bool running = false;        // host playing with a known position, and the sequencer on
    double ppq = 0.0;            // position of the block's first sample, in quarter notes (any value)
    double beatsPerSample = 0.0; // tempo / 60 / sample rate
    int numSamples = 0;
};

inline constexpr double kStepQuarterNotes = 0.25;
// At swing 1 the odd steps come a third of a step late.
inline constexpr double kMaxSwingQuarterNotes = 0.25 * 0.33;
// A billion quarter notes is nearly five years at 400 bpm; positions beyond it are treated as no
// position at all.
inline constexpr double kMaxPositionQuarterNotes = 1.0e9;
// Velocity of an on step at accent 1 (an accent always plays at full velocity).
inline constexpr float kAccentDepth = 0.45f;

// Clears out, then fills it with the block's hits in time order, tracks in voice order within a
// step. Never grows out beyond its capacity: the audio thread does not allocate.
void scheduleSteps (SequencerState& state, const StepTransport& transport, float swing, float accent,
                    const PatternGrid& grid, std::vector<DrumEvent>& out);
