#include "PatternSequencer.h"

#include "MusicalTables.h"

#include <algorithm>
#include <cmath>

namespace pulse
{
namespace
{
// Song positions further out than this (thousands of years at any tempo) are no position a host
// plays; they would also take the step indices below out of 64 bits.
constexpr double kMaxPpq = 1.0e12;

// The sample of a position inside a block: rounded with halves away from zero, and held inside
// the block (a note due a moment before the block starts sounds at its first sample).
int offsetOf (double ppq, double blockStartPpq, double ppqPerSample, int numSamples) noexcept
{
    const double exact = std::clamp ((ppq - blockStartPpq) / ppqPerSample, 0.0, static_cast<double> (numSamples - 1));
    return static_cast<int> (std::lround (exact));
}

std::int64_t floorDiv (std::int64_t a, std::int64_t b) noexcept
{
    const auto q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Stable, in place and without allocation: at most a few dozen events are ever out of order.
// At equal offsets a note-off goes first, so a retriggered pitch ends before it starts again.
void sortEvents (std::vector<PulseEvent>& events) noexcept
{
    const auto before = [] (const PulseEvent& a, const PulseEvent& b) {
        if (a.sampleOffset != b.sampleOffset)
            return a.sampleOffset < b.sampleOffset;
        return ! a.isNoteOn && b.isNoteOn;
    };
    for (std::size_t i = 1; i < events.size(); ++i)
    {
        const auto event = events[i];
        std::size_t j = i;
        for (; j > 0 && before (event, events[j - 1]); --j)
            events[j] = events[j - 1];
        events[j] = event;
    }
}
} // namespace

PatternSequencer::PatternSequencer()
{
    resetPattern (basePattern);
    resetPattern (workingPattern);
    pending.reserve (kMaxPending);
}

void PatternSequencer::flush (std::vector<PulseEvent>& out)
{
    for (const auto& p : pending)
        out.push_back ({ 0, p.note, 0, false });
    pending.clear();
    lastCycle = kNoCycle;
}

void PatternSequencer::stop (std::vector<PulseEvent>& out)
{
    if (wasPlaying || ! pending.empty())
        flush (out);
    wasPlaying = false;
    currentStep = -1;
}

void PatternSequencer::process (bool playing, double ppqPosition, double ppqPerSample, int numSamples,
                                const PerformanceSnapshot& snapshot, std::vector<PulseEvent>& out)
{
    out.clear();

    // No samples, no time: the notes that sound go on sounding into the next block.
    if (numSamples <= 0)
        return;

    const double f = snapshot.stepBeats;
    const bool usable = playing && std::isfinite (ppqPosition) && std::abs (ppqPosition) <= kMaxPpq
                        && std::isfinite (ppqPerSample) && ppqPerSample > 0.0 && std::isfinite (f) && f > 0.0;
    if (! usable)
    {
        stop (out);
        return;
    }

    // The host's positions for consecutive blocks, whether it sums block lengths or computes each
    // from its sample count, differ from the previous block's end by rounding only. Anything
    // further (a loop, a relocation) ends the sounding notes and starts afresh.
    bool continuing = wasPlaying;
    if (wasPlaying && std::abs (ppqPosition - lastBlockEnd) > 4.0 * ppqPerSample)
    {
        flush (out);
        continuing = false;
    }
    wasPlaying = true;
    const double blockEnd = static_cast<double> (numSamples) * ppqPerSample + ppqPosition;
    lastBlockEnd = blockEnd;

    // A step belongs to the block its rounded sample falls in, so the window runs half a sample
    // early. When the transport runs on, this block takes over exactly where the last one ended:
    // windows computed afresh from the host's position would meet with a rounding error between
    // them, and a step right there would play twice or not at all.
    const double half = 0.5 * ppqPerSample;
    const double windowStart = continuing ? lastWindowEnd : ppqPosition - half;
    const double windowEnd = blockEnd - half;
    lastWindowEnd = windowEnd;

    const int length = std::clamp (workingPattern.length, 1, kMaxSteps);
    const double barLength = std::isfinite (snapshot.barLength) && snapshot.barLength > 0.0 ? snapshot.barLength : 4.0;
    const double swingShift = static_cast<double> (snapshot.swing) * f * 0.33;
    const auto& chords = progressionAt (snapshot.progression).degrees;
    const auto offset = [&] (double ppq) { return offsetOf (ppq, ppqPosition, ppqPerSample, numSamples); };

    std::size_t notesStarted = 0;
    const auto first = static_cast<std::int64_t> (std::floor (windowStart / f)) - 1;
    const auto last = static_cast<std::int64_t> (std::floor (windowEnd / f));
    for (auto i = first; i <= last; ++i)
    {
        // Odd steps are pushed late by the swing (i & 1 also holds for odd negative indices).
        const double t = static_cast<double> (i) * f + ((i & 1) != 0 ? swingShift : 0.0);
        if (! (windowStart <= t && t < windowEnd))
            continue;

        const int s = static_cast<int> (((i % length) + length) % length);
        const auto cycle = floorDiv (i, length);
        if (s == 0 && cycle != lastCycle)
        {
            if (snapshot.mutate > 0.0f && lastCycle != kNoCycle)
                mutate (cycle, snapshot);
            else if (snapshot.mutate <= 0.0f)
                workingPattern = basePattern;
            lastCycle = cycle;
        }

        currentStep = s;
        // The unswung step time decides the bar.
        const auto bar = static_cast<std::int64_t> (std::floor (static_cast<double> (i) * f / barLength));
        currentChord = static_cast<int> (((bar % 4) + 4) % 4);

        const auto& step = workingPattern.steps[static_cast<std::size_t> (s)];
        if (! step.on || notesStarted >= kMaxEvents / 2)
            continue;
        ++notesStarted;

        const int note = degreeToNote (step.degree, chords[static_cast<std::size_t> (currentChord)], snapshot.scale, snapshot.root);
        const int velocity = noteVelocity (snapshot.velocity, step);
        const double lengthInSteps = noteLengthInSteps (step, snapshot.gate);
        const int at = offset (t);

        // A pitch that still sounds ends before it starts again: where the old note's own end
        // lies before this start, at that end, else here.
        for (std::size_t k = 0; k < pending.size();)
        {
            if (pending[k].note == note)
            {
                out.push_back ({ pending[k].endPpq < t ? offset (pending[k].endPpq) : at, note, 0, false });
                pending.erase (pending.begin() + static_cast<std::ptrdiff_t> (k));
            }
            else
            {
                ++k;
            }
        }
        out.push_back ({ at, note, velocity, true });
        pending.push_back ({ lengthInSteps * f + t, note });
    }

    // Note-offs due in this block; the others wait, in the order their notes started.
    std::size_t kept = 0;
    for (const auto& p : pending)
    {
        if (p.endPpq < windowEnd)
            out.push_back ({ offset (p.endPpq), p.note, 0, false });
        else
            pending[kept++] = p;
    }
    pending.resize (kept);

    sortEvents (out);
}

void PatternSequencer::mutate (std::int64_t cycle, const PerformanceSnapshot& snapshot)
{
    const int scaleSize = static_cast<int> (scaleAt (snapshot.scale).intervals.size());
    const int top = std::max (scaleSize, scaleSize * std::clamp (snapshot.range, 1, 3)) + scaleSize;
    PatternRandom random (7919u * static_cast<std::uint64_t> (cycle) + 17u);
    const float threshold = snapshot.mutate * 0.2f;

    const int length = std::clamp (workingPattern.length, 1, kMaxSteps);
    for (int j = 0; j < length; ++j)
    {
        const float a = random.nextFloat();
        const float b = random.nextFloat();
        if (! (a < threshold))
            continue;
        auto& step = workingPattern.steps[static_cast<std::size_t> (j)];
        if (step.on && b < 0.7f)
        {
            step.degree = std::clamp (step.degree + (b < 0.35f ? -1 : 1), 0, top);
        }
        else if (j != 0)
        {
            // The downbeat of the pattern never falls silent.
            step.on = ! step.on;
            step.length = 1;
            step.slide = false;
            if (step.on)
                step.velocity = 0.7f;
        }
    }
}
} // namespace pulse
