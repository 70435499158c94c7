// The step sequencer's placement of steps in blocks, its accent law, and its continuity across
// block boundaries whichever way a host computes its position.
#include "KitSettings.h"
#include "StepSequencer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace
{
constexpr double kBps120At48k = 1.0 / 24000.0; // 120 bpm at 48 kHz

struct Sequencer
{
    explicit Sequencer (const PatternCells& cells = patternFromPreset (7))
    {
        for (std::size_t i = 0; i < cells.size(); ++i)
            grid[i].store (cells[i]);
        out.reserve (512);
    }

    void fillTrack (int track, std::uint8_t value = kCellOn)
    {
        for (int s = 0; s < kNumSteps; ++s)
            grid[static_cast<std::size_t> (track * kNumSteps + s)].store (value);
    }

    const std::vector<DrumEvent>& run (double ppq, int numSamples, double bps = kBps120At48k, float swing = 0.0f,
                                       float accent = 0.5f, bool running = true)
    {
        scheduleSteps (state, { running, ppq, bps, numSamples }, swing, accent, grid, out);
        return out;
    }

    PatternGrid grid {};
    SequencerState state;
    std::vector<DrumEvent> out;
};
} // namespace

TEST (StepSequencer, PlacesStepsAtTheirSamples)
{
    struct Case
    {
        double ppq;
        float swing;
        int step, offset;
    };
    const Case cases[] {
        { 0.0, 0.0f, 0, 0 },
        { 0.24, 0.0f, 1, 240 },
        { 16.0, 0.0f, 0, 0 }, // four bars on: step 0 again
        { 3.75, 0.0f, 15, 0 },
        { -0.25, 0.0f, 15, 0 }, // before the timeline's start
        { 0.33, 1.0f, 1, 60 },  // swing 1 moves step 1 to 0.3325
        { 0.83, 1.0f, 3, 60 },  // and step 3 to 0.8325
        { 0.49, 1.0f, 2, 240 }, // even steps stay
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ppq);
        Sequencer seq;
        seq.fillTrack (kKick);
        const auto& out = seq.run (c.ppq, 512, kBps120At48k, c.swing);
        ASSERT_EQ (out.size(), 1u);
        EXPECT_EQ (out[0].samplePosition, c.offset);
        EXPECT_EQ (out[0].voice, kKick);
        EXPECT_EQ (seq.state.stepIndex, c.step);
    }

    // Swung out of this block: step 1 now lies at 0.3325, beyond 0.24 + 512 samples.
    Sequencer swung;
    swung.fillTrack (kKick);
    EXPECT_TRUE (swung.run (0.24, 512, kBps120At48k, 1.0f).empty());
}

TEST (StepSequencer, AStepOnTheBlocksEndBelongsToTheNextBlock)
{
    Sequencer seq;
    seq.fillTrack (kSnare);
    const double bps = 0.25 / 512.0; // exact: the block ends on step 1
    ASSERT_EQ (seq.run (0.0, 512, bps).size(), 1u);
    EXPECT_EQ (seq.state.stepIndex, 0);
    const auto& next = seq.run (0.25, 512, bps);
    ASSERT_EQ (next.size(), 1u);
    EXPECT_EQ (next[0].samplePosition, 0);
    EXPECT_EQ (seq.state.stepIndex, 1);

    // A step in the last half sample sounds on the nearest sample: the next block's first.
    Sequencer late;
    late.fillTrack (kSnare);
    const double start = 0.25 - 511.7 * kBps120At48k;
    EXPECT_TRUE (late.run (start, 512).empty());
    const auto& out = late.run (start + 512 * kBps120At48k, 512);
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0].samplePosition, 0);

    // And one in the first half sample after a block's start plays at its first sample.
    Sequencer early;
    early.fillTrack (kSnare);
    const auto& first = early.run (0.25 + 0.4 * kBps120At48k, 512);
    ASSERT_EQ (first.size(), 1u);
    EXPECT_EQ (first[0].samplePosition, 0);
}

TEST (StepSequencer, AccentLawAndTrackOrder)
{
    Sequencer seq;
    seq.grid[kKick * kNumSteps].store (kCellAccent);
    seq.grid[kClap * kNumSteps].store (kCellOn);
    seq.grid[kShaker * kNumSteps].store (kCellOn);
    struct Case
    {
        float accent, onVelocity;
    };
    for (const auto c : { Case { 0.5f, 0.775f }, Case { 0.0f, 1.0f }, Case { 1.0f, 0.55f } })
    {
        const auto& out = seq.run (0.0, 64, kBps120At48k, 0.0f, c.accent);
        ASSERT_EQ (out.size(), 3u);
        EXPECT_EQ (out[0].voice, kKick);
        EXPECT_EQ (out[0].velocity, 1.0f);
        EXPECT_EQ (out[1].voice, kClap);
        EXPECT_FLOAT_EQ (out[1].velocity, c.onVelocity);
        EXPECT_EQ (out[2].voice, kShaker);
    }
}

TEST (StepSequencer, StoppedOrUnusableTransportPlaysNothing)
{
    Sequencer seq (patternFromPreset (1));
    ASSERT_FALSE (seq.run (0.0, 512).empty());
    EXPECT_TRUE (seq.run (0.0, 512, kBps120At48k, 0.0f, 0.5f, false).empty());
    EXPECT_EQ (seq.state.stepIndex, -1);

    for (const double ppq : { std::nan (""), HUGE_VAL, 1.0e12, -1.0e12 })
    {
        seq.run (0.0, 512);
        EXPECT_TRUE (seq.run (ppq, 512).empty()) << ppq;
        EXPECT_EQ (seq.state.stepIndex, -1);
    }
    EXPECT_TRUE (seq.run (0.0, 0).empty());
    EXPECT_TRUE (seq.run (0.0, 512, std::nan ("")).empty());

    // A rate of 1 Hz at 400 bpm: thousands of steps per block, never more hits than reserved.
    const auto capacity = seq.out.capacity();
    const auto& crowded = seq.run (0.0, 8192, 400.0 / 60.0);
    EXPECT_LE (crowded.size(), capacity);
    EXPECT_EQ (seq.out.capacity(), capacity);
}

namespace
{
// Every step of a minute at 48 kHz and 125 bpm, where a step is exactly 5760 samples and so
// lands on block boundaries of 128 and 512; the host's position comes from a sample count or a
// running sum, both rounded. Each step plays once, on its own sample.
void expectEveryStepOnce (int blockSize, bool fromSamples)
{
    SCOPED_TRACE (std::to_string (blockSize) + (fromSamples ? " from samples" : " running sum"));
    constexpr double rate = 48000.0, bpm = 125.0;
    constexpr std::int64_t stepSamples = 5760;
    Sequencer seq;
    seq.fillTrack (kKick);
    const double bps = bpm / 60.0 / rate;
    std::map<std::int64_t, int> hits; // sample -> count
    double sum = 0.0;
    // A minute and a little more, so the last step is not on the render's own end.
    const std::int64_t total = static_cast<std::int64_t> (60.0 * rate) + 1000;
    for (std::int64_t start = 0; start < total; start += blockSize)
    {
        const int n = static_cast<int> (std::min<std::int64_t> (blockSize, total - start));
        const double ppq = fromSamples ? static_cast<double> (start) / rate * (bpm / 60.0) : sum;
        for (const auto& e : seq.run (ppq, n, bps))
            ++hits[start + e.samplePosition];
        sum += static_cast<double> (n) / rate * (bpm / 60.0);
    }
    const std::int64_t steps = (total + stepSamples - 1) / stepSamples;
    ASSERT_EQ (static_cast<std::int64_t> (hits.size()), steps);
    std::int64_t expected = 0;
    for (const auto& [sample, count] : hits)
    {
        EXPECT_EQ (count, 1) << sample;
        EXPECT_EQ (sample, expected);
        expected += stepSamples;
    }
}
} // namespace

TEST (StepSequencer, EveryStepPlaysExactlyOnceWhateverTheBlocksAndHostArithmetic)
{
    for (const int block : { 128, 441, 512 })
        for (const bool fromSamples : { true, false })
            expectEveryStepOnce (block, fromSamples);
}

TEST (StepSequencer, JumpsAreScheduledFromTheHostsPosition)
{
    Sequencer seq;
    seq.fillTrack (kKick);
    const int n = 512;
    int played = 0;
    for (int b = 0; b < 46; ++b) // up to 0.98 quarter notes
        played += static_cast<int> (seq.run (b * n * kBps120At48k, n).size());
    EXPECT_EQ (played, 4);

    // Back to the start (a loop): step 0 plays again; forward: the steps between are skipped.
    const auto& again = seq.run (0.0, n);
    ASSERT_EQ (again.size(), 1u);
    EXPECT_EQ (seq.state.stepIndex, 0);
    const auto& ahead = seq.run (2.0, n);
    ASSERT_EQ (ahead.size(), 1u);
    EXPECT_EQ (seq.state.stepIndex, 8);

    // A host that reports the same position twice plays its step twice.
    EXPECT_EQ (seq.run (2.0, n).size(), 1u);
}
