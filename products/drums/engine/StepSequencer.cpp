#include "StepSequencer.h"

#include <algorithm>
#include <cmath>

void scheduleSteps (SequencerState& state, const StepTransport& transport, float swing, float accent,
                    const PatternGrid& grid, std::vector<DrumEvent>& out)
{
    out.clear();
    const int n = transport.numSamples;
    const double bps = transport.beatsPerSample;
    // Positions and windows beyond kMaxPositionQuarterNotes (years of music) are no transport a
    // step loop can follow: their sixteenths would not fit the step counter.
    const bool sane = bps > 0.0 && std::abs (transport.ppq) <= kMaxPositionQuarterNotes
                      && n * bps <= kMaxPositionQuarterNotes;
    if (! transport.running || n <= 0 || ! sane)
    {
        state.stepIndex = -1;
        state.hasPreviousEnd = false;
        return;
    }

    // Within half a sample of where the last block ended, the host means "right after it"; a
    // larger difference is a jump (loop, relocation) and the window starts at the host's position.
    double start = transport.ppq;
    if (state.hasPreviousEnd && std::abs (start - state.previousEnd) <= 0.5 * bps)
        start = state.previousEnd;
    const double end = start + n * bps;
    state.previousEnd = end;
    state.hasPreviousEnd = true;

    const double swingDelay = static_cast<double> (swing) * kMaxSwingQuarterNotes;
    const float onVelocity = 1.0f - accent * kAccentDepth;

    // One step early: an odd step whose grid time lies before the block can be swung into it.
    const auto first = static_cast<std::int64_t> (std::floor (start * 4.0)) - 1;
    const auto last = static_cast<std::int64_t> (std::floor (end * 4.0));
    std::size_t steps = 0;
    for (std::int64_t s = first; s <= last; ++s)
    {
        double t = static_cast<double> (s) * kStepQuarterNotes;
        if ((s & 1) != 0) // two's complement: -1 is odd
            t += swingDelay;

        // A step sounds on the sample nearest its time, so the block holds the steps from half a
        // sample before its start to half a sample before its end. A step in the last half sample
        // starts the next block rather than sounding a sample early, and one on the boundary
        // itself lands in exactly one of the two blocks, however the host's arithmetic rounds.
        const double nearest = std::floor ((t - start) / bps + 0.5);
        if (! (nearest >= 0.0 && nearest < static_cast<double> (n)))
            continue;

        // A block that would hold more steps than there is room for hits (an absurd tempo or rate)
        // ends early rather than scan a timeline of millions of steps.
        if (++steps > out.capacity())
            return;
        const int step = static_cast<int> (((s % kNumSteps) + kNumSteps) % kNumSteps);
        state.stepIndex = step;
        const auto offset = static_cast<int> (nearest);
        for (int track = 0; track < 8; ++track)
        {
            const auto cell = grid[static_cast<std::size_t> (track * kNumSteps + step)].load (std::memory_order_relaxed);
            if (cell == kCellOff)
                continue;
            if (out.size() == out.capacity())
                return;
            out.push_back ({ offset, track, cell == kCellAccent ? 1.0f : onVelocity });
        }
    }
}
