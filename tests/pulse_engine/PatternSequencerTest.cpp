/*
 * Plays patterns through the sequencer in host-like blocks and compares the note events with
 * samples worked out by hand, with a reference run or with general rules. Most tests build a
 * pattern, wrap it in a sequencer, run it over a span and inspect the absolute events; those about
 * single blocks call process directly with positions in quarter notes. The sequencer carries its
 * sounding notes, current step and working pattern from call to call, so consecutive runs continue
 * one another when their positions join up. Tests that need a clean start make a new sequencer.
 */
#include "MusicalTables.h"
#include "PatternSequencer.h"
#include "SequencerRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

using namespace pulse;
using pulsetest::AbsoluteEvent;
using pulsetest::HostPosition;
using pulsetest::run;
using pulsetest::sequencerFor;
using pulsetest::Span;

namespace
{
// The defaults: seed 1, root 45 (A2), "i VI III VII", gate 0.5, velocity 100, 1/16.
PerformanceSnapshot defaults()
{
    PerformanceSnapshot p;
    p.progression = 1;
    return p;
}

// The range is half open: a note exactly at the end belongs to the next span. The order of the
// events is kept.
std::vector<AbsoluteEvent> noteOnsIn (const std::vector<AbsoluteEvent>& events, long long from, long long to)
{
    std::vector<AbsoluteEvent> out;
    for (const auto& e : events)
        if (e.isNoteOn && e.sample >= from && e.sample < to)
            out.push_back (e);
    return out;
}

// The note-off that ends the note-on at index i.
long long endOf (const std::vector<AbsoluteEvent>& events, std::size_t i)
{
    // The first later note-off of the same pitch is the right one as long as a pitch is not
    // started again while it sounds. The result is -1 when the events stop before the note does.
    for (std::size_t k = i + 1; k < events.size(); ++k)
        if (! events[k].isNoteOn && events[k].note == events[i].note)
            return events[k].sample;
    return -1;
}

// Every pitch alternates on and off, beginning with a note-on and ending with its note-off.
::testing::AssertionResult everyNoteEnds (const std::vector<AbsoluteEvent>& events)
{
    // A pitch seen for the first time is entered as silent, so a note-off without an earlier
    // note-on fails as well. An event that asks for the state the pitch is already in is the
    // error, in both directions.
    std::map<int, bool> sounding;
    for (const auto& e : events)
    {
        if (e.isNoteOn == sounding[e.note])
            return ::testing::AssertionFailure() << (e.isNoteOn ? "note-on of a sounding " : "note-off of a silent ")
                                                 << e.note << " at " << e.sample;
        sounding[e.note] = e.isNoteOn;
    }
    for (const auto& [note, on] : sounding)
        if (on)
            return ::testing::AssertionFailure() << "note " << note << " never ends";
    return ::testing::AssertionSuccess();
}

// Steps not listed keep their reset values, so a length greater than the list gives rests at the
// end.
PulsePattern patternOf (std::initializer_list<PulseStep> steps, int length)
{
    PulsePattern p;
    resetPattern (p);
    p.length = length;
    std::size_t i = 0;
    for (const auto& s : steps)
        p.steps[i++] = s;
    return p;
}
} // namespace

TEST (PatternSequencer, FirstTwoBarsAtTheDefaults)
{
    auto sequencer = sequencerFor (generatePattern (PatternSnapshot {}));
    // 192000 samples are two bars of 16 steps at 6000 samples each.
    const auto events = run (sequencer, defaults(), { .numSamples = 192000 }, 512);

    // (note-on sample, note, velocity, note-off sample). 120 bpm at 48 kHz: a step is 6000 samples,
    // gate 0.5 ends a one-step note after 3000, a two-step tie after 9000.
    struct Note
    {
        long long on;
        int note, velocity;
        long long off;
    };
    // Pitches follow from the generated degrees: 11 is 45 + 12 + 7 = 64, 6 is 45 + 10 = 55 and 7
    // is 57. Velocities are the step's value times 100, rounded: 0.579106 gives 58. The tie at
    // 48000 lasts 1.5 steps, to 57000.
    const std::vector<Note> bar1 {
        { 0, 64, 86, 3000 },      { 6000, 55, 58, 9000 },   { 12000, 55, 79, 15000 },
        { 24000, 57, 86, 27000 }, { 36000, 55, 78, 39000 }, { 48000, 64, 86, 57000 },
        { 60000, 55, 79, 63000 }, { 72000, 57, 86, 75000 }, { 84000, 57, 78, 93000 },
    };
    // Bar 2 plays chord VI: the melody moves down two scale steps.
    const std::vector<int> bar2Notes { 60, 52, 52, 53, 52, 60, 52, 53, 53 };

    const auto ons = noteOnsIn (events, 0, 192000);
    // Ends the test on a wrong count, because the loop below reads up to index 17.
    ASSERT_EQ (ons.size(), 18u);
    for (std::size_t i = 0; i < bar1.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (ons[i].sample, bar1[i].on);
        EXPECT_EQ (ons[i].note, bar1[i].note);
        EXPECT_EQ (ons[i].velocity, bar1[i].velocity);
        // The search in the full list is needed because the note-offs are missing from the
        // filtered one.
        const auto at = static_cast<std::size_t> (std::find (events.begin(), events.end(), ons[i]) - events.begin());
        EXPECT_EQ (endOf (events, at), bar1[i].off);

        // The pattern is exactly one bar long, so bar 2 repeats onsets and velocities 96000
        // samples later and differs in pitch alone.
        EXPECT_EQ (ons[i + 9].sample, bar1[i].on + 96000);
        EXPECT_EQ (ons[i + 9].note, bar2Notes[i]);
        EXPECT_EQ (ons[i + 9].velocity, bar1[i].velocity);
    }
    // This is the place in the progression, not the chord's degree: bar 2 is place 1, whose degree
    // is 5.
    EXPECT_EQ (sequencer.currentChord, 1);
    EXPECT_EQ (sequencer.currentStep, 15);
}

TEST (PatternSequencer, SameEventsWhateverTheBlocksAndHowTheHostCountsPosition)
{
    struct Setting
    {
        const char* name;
        double sampleRate, bpm, startPpq;
        double stepBeats;
        float swing, mutate, gate;
        double barLength;
    };
    const Setting settings[] = {
        { "defaults", 48000.0, 120.0, 0.0, 0.25, 0.0f, 0.0f, 0.5f, 4.0 },
        { "44.1 kHz triplets swung", 44100.0, 133.0, 0.0, 1.0 / 6.0, 0.6f, 0.0f, 0.8f, 4.0 },
        { "96 kHz 1/32 mutating in 3/4", 96000.0, 97.5, 7.25, 0.125, 0.3f, 1.0f, 0.2f, 3.0 },
        { "fast eighths from a late bar", 48000.0, 400.0, 1001.0, 0.5, 1.0f, 0.5f, 1.0f, 4.0 },
    };
    PatternSnapshot pattern;
    pattern.slide = 0.5f;
    pattern.ties = 0.6f;
    for (const auto& s : settings)
    {
        SCOPED_TRACE (s.name);
        auto snapshot = defaults();
        snapshot.stepBeats = s.stepBeats;
        snapshot.swing = s.swing;
        snapshot.mutate = s.mutate;
        snapshot.gate = s.gate;
        snapshot.barLength = s.barLength;
        // Twenty seconds at each sample rate, so that rounding in the position has time to add up.
        const long long length = static_cast<long long> (s.sampleRate * 20.0);

        std::vector<AbsoluteEvent> reference;
        // Both ways of counting give the same position apart from rounding. A step that falls near
        // a block border must not be lost or played twice because of it.
        for (auto position : { HostPosition::fromSamples, HostPosition::runningSum })
        {
            // The last size is larger than the longest run, 96000 × 20 = 1920000 samples, so that
            // run is a single block.
            for (int blockSize : { 128, 256, 441, 512, 1 << 24 })
            {
                SCOPED_TRACE (blockSize);
                // A new sequencer for each run, as notes or mutations left from the run before
                // would change the comparison.
                auto sequencer = sequencerFor (generatePattern (pattern));
                const auto events = run (sequencer, snapshot,
                                         { s.sampleRate, s.bpm, s.startPpq, length, position }, blockSize, true);
                // The first run, position from samples in blocks of 128, becomes the reference for
                // the other nine. Its size is checked so that the comparison cannot pass on a
                // nearly empty list.
                if (reference.empty())
                {
                    reference = events;
                    ASSERT_GT (reference.size(), 100u);
                    EXPECT_TRUE (everyNoteEnds (reference));
                }
                else
                {
                    EXPECT_EQ (events, reference);
                }
            }
        }
    }
}

TEST (PatternSequencer, EveryNoteOnGetsExactlyOneNoteOff)
{
    // The fixed seed repeats the same trials with a given standard library. The distributions may
    // give other values in another library, so the checks below are rules and not fixed numbers.
    std::mt19937 random (20261226);
    auto uniform = [&] (float lo, float hi) { return std::uniform_real_distribution<float> (lo, hi) (random); };
    auto integer = [&] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); };
    for (int trial = 0; trial < 60; ++trial)
    {
        SCOPED_TRACE (trial);
        PatternSnapshot p;
        p.seed = integer (1, 9999);
        p.steps = integer (4, 32);
        p.scale = integer (0, 6);
        p.range = integer (1, 3);
        p.density = uniform (0, 1);
        p.contour = uniform (0, 1);
        p.repetition = uniform (0, 1);
        p.octaveJump = uniform (0, 1);
        p.ties = uniform (0, 1);
        p.slide = uniform (0, 1);
        p.accent = uniform (0, 1);
        auto s = defaults();
        s.root = integer (12, 95);
        s.scale = p.scale;
        s.range = p.range;
        s.progression = integer (0, 6);
        s.stepBeats = kRateBeats[static_cast<std::size_t> (integer (0, 3))];
        s.gate = uniform (0.05f, 1.0f);
        s.swing = uniform (0, 1);
        s.velocity = integer (1, 127);
        s.mutate = uniform (0, 1);
        // Bar lengths from 1.5 to 4.5 quarter notes in steps of a half, so bars and pattern cycles
        // often end at different places.
        s.barLength = integer (1, 7) * 0.5 + 1.0;

        auto sequencer = sequencerFor (generatePattern (p));
        const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0 };
        const Span span { rates[integer (0, 3)], static_cast<double> (integer (40, 400)), uniform (0, 64), 200000,
                          integer (0, 1) == 0 ? HostPosition::fromSamples : HostPosition::runningSum };
        std::vector<int> sizes (64);
        // About one block in five has 0 to 16 samples, the others up to 4096. The 64 sizes are
        // used in turn, and empty blocks among them must neither lose nor repeat a note.
        for (auto& size : sizes)
            size = integer (0, 4) == 0 ? integer (0, 16) : integer (17, 4096);
        const auto events = run (sequencer, s, span, [&] (int block) { return sizes[static_cast<std::size_t> (block) % sizes.size()]; }, true);
        EXPECT_TRUE (everyNoteEnds (events));
        for (const auto& e : events)
        {
            ASSERT_GE (e.note, 0);
            ASSERT_LE (e.note, 127);
            if (e.isNoteOn)
            {
                // In MIDI a note-on with velocity 0 counts as a note-off, so even a soft step at
                // base velocity 1 has to come out as at least 1.
                ASSERT_GE (e.velocity, 1);
                ASSERT_LE (e.velocity, 127);
            }
        }
        // The run ends with a stopped block, which must release the notes still held and clear the
        // step display value.
        EXPECT_TRUE (sequencer.pending.empty());
        EXPECT_EQ (sequencer.currentStep, -1);
    }
}

TEST (PatternSequencer, SwingSlideTiesAndRetriggering)
{
    const PulseStep plain { true, 0, 1.0f, 1, false };
    const PulseStep sliding { true, 0, 1.0f, 1, true };
    auto snapshot = defaults();
    // Without a progression degree 0 stays at the root, 45, which makes repeated pitches easy to
    // set up.
    snapshot.progression = 0;

    // Swing 1 pushes every odd step 0.0825 quarter notes (1980 samples) late.
    {
        // The two-step pattern plays twice in 24000 samples. Odd steps come at 6000 + 1980 and
        // 18000 + 1980, while the even step at 12000 stays on the grid.
        auto sequencer = sequencerFor (patternOf ({ plain, { true, 2, 1.0f, 1, false } }, 2));
        snapshot.swing = 1.0f;
        const auto ons = noteOnsIn (run (sequencer, snapshot, { .numSamples = 24000 }, 512), 0, 24000);
        ASSERT_EQ (ons.size(), 4u);
        EXPECT_EQ (ons[1].sample, 7980);
        EXPECT_EQ (ons[2].sample, 12000);
        EXPECT_EQ (ons[3].sample, 19980);
        // The snapshot is shared with the blocks below, whose samples assume no swing.
        snapshot.swing = 0.0f;
    }

    // A sliding step of the same pitch lasts 1.2 steps; the next note-on cuts it short with a
    // note-off at the same sample, sent first.
    {
        // Left alone, the first note would end at 1.2 × 6000 = 7200, after the second has begun.
        // If its note-off came then, or after the note-on at 6000, it would silence the new note.
        auto sequencer = sequencerFor (patternOf ({ sliding, plain }, 2));
        const auto events = run (sequencer, snapshot, { .numSamples = 12000 }, 4096);
        ASSERT_GE (events.size(), 3u);
        EXPECT_EQ (events[0], (AbsoluteEvent { 0, 45, 100, true }));
        EXPECT_EQ (events[1], (AbsoluteEvent { 6000, 45, 0, false }));
        EXPECT_EQ (events[2], (AbsoluteEvent { 6000, 45, 100, true }));
    }

    // A note that ends before the same pitch starts again in the same block ends at its own time.
    {
        // Both notes lie in one block. The first ends at 3000, before the restart, so the restart
        // must not move its note-off to 6000.
        auto sequencer = sequencerFor (patternOf ({ plain, plain }, 2));
        const auto events = run (sequencer, snapshot, { .numSamples = 12000 }, 12000);
        ASSERT_EQ (events.size(), 4u);
        EXPECT_EQ (events[1], (AbsoluteEvent { 3000, 45, 0, false }));
        EXPECT_EQ (events[2], (AbsoluteEvent { 6000, 45, 100, true }));
        EXPECT_EQ (events[3], (AbsoluteEvent { 9000, 45, 0, false }));
    }

    // A sliding note of another pitch overlaps the next one.
    {
        // Degree 4 is 45 + 7 = 52. The cut at the next note-on applies to the same pitch, so 45
        // sounds on to 7200, over the start of 52.
        auto sequencer = sequencerFor (patternOf ({ sliding, { true, 4, 1.0f, 1, false } }, 2));
        const auto events = run (sequencer, snapshot, { .numSamples = 12000 }, 512);
        ASSERT_GE (events.size(), 3u);
        EXPECT_EQ (events[1], (AbsoluteEvent { 6000, 52, 100, true }));
        EXPECT_EQ (events[2], (AbsoluteEvent { 7200, 45, 0, false }));
    }
}

TEST (PatternSequencer, NoteOffOnTheBlockEndComesAtTheStartOfTheNext)
{
    auto sequencer = sequencerFor (generatePattern (PatternSnapshot {}));
    std::vector<PulseEvent> events;
    PatternSequencer::reserve (events);
    // Quarter notes per sample at 120 bpm and 48 kHz: 2 per second / 48000.
    const double pps = 1.0 / 24000.0;
    sequencer.process (true, 0.0, pps, 3000, defaults(), events);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0], (PulseEvent { 0, 64, 86, true }));
    // The first block covers samples 0 to 2999, so the end at 3000 is offset 0 of this one. The
    // list holds one event again, which shows that each call replaces the events of the last.
    sequencer.process (true, 3000 * pps, pps, 3000, defaults(), events);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0], (PulseEvent { 0, 64, 0, false }));
}

TEST (PatternSequencer, StopsJumpsAndEmptyBlocks)
{
    const auto pattern = generatePattern (PatternSnapshot {});
    std::vector<PulseEvent> events;
    PatternSequencer::reserve (events);
    const double pps = 1.0 / 24000.0;

    struct Case
    {
        const char* name;
        bool playing;
        double ppq;
        int numSamples;
        std::vector<PulseEvent> expected;
        int currentStep;
    };
    // After a first block of 1000 samples from 0 the first note (64) sounds until 3000.
    const Case cases[] = {
        { "empty block: no time passes", true, 1000 * pps, 0, {}, 0 },
        { "stopped", false, 1000 * pps, 512, { { 0, 64, 0, false } }, -1 },
        { "position not finite", true, std::nan (""), 512, { { 0, 64, 0, false } }, -1 },
        { "jump back to 0", true, 0.0, 1000, { { 0, 64, 0, false }, { 0, 64, 86, true } }, 0 },
        { "jump ahead into step 1", true, 0.25, 1000, { { 0, 64, 0, false }, { 0, 55, 58, true } }, 1 },
        { "running on", true, 1000 * pps, 2500, { { 2000, 64, 0, false } }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto sequencer = sequencerFor (pattern);
        sequencer.process (true, 0.0, pps, 1000, defaults(), events);
        ASSERT_EQ (events.size(), 1u);
        sequencer.process (c.playing, c.ppq, pps, c.numSamples, defaults(), events);
        EXPECT_EQ (events, c.expected);
        EXPECT_EQ (sequencer.currentStep, c.currentStep);
    }

    // After an empty block the note still ends on time.
    auto sequencer = sequencerFor (pattern);
    // The empty block must leave the expected position at sample 1000, or the following block
    // would be taken for a jump and end the note at once. That block reaches sample 4999, short of
    // step 1 at 6000, so the note-off is its one event.
    sequencer.process (true, 0.0, pps, 1000, defaults(), events);
    sequencer.process (true, 1000 * pps, pps, 0, defaults(), events);
    sequencer.process (true, 1000 * pps, pps, 4000, defaults(), events);
    EXPECT_EQ (events, (std::vector<PulseEvent> { { 2000, 64, 0, false } }));
}

TEST (PatternSequencer, MutationAndChordsFollowTheCycleAndTheBar)
{
    const auto base = generatePattern (PatternSnapshot {});
    auto snapshot = defaults();
    const long long cycle = 96000; // 16 steps of 6000 samples

    // Mutate 0: every cycle plays the base pattern.
    {
        auto sequencer = sequencerFor (base);
        run (sequencer, snapshot, { .numSamples = 5 * cycle }, 512);
        EXPECT_EQ (sequencer.workingPattern, base);
    }

    // Mutate 1: the first cycle plays unchanged; cycle 1 draws 0.76, 0.35, 0.94, 0.15 first, so
    // steps 0 and 1 stay; changes accumulate from cycle to cycle.
    {
        snapshot.mutate = 1.0f;
        auto sequencer = sequencerFor (base);
        run (sequencer, snapshot, { .numSamples = cycle }, 512);
        EXPECT_EQ (sequencer.workingPattern, base);
        // One cycle is 16 × 0.25 = 4 quarter notes, so this run starts where the last one stopped
        // and the sequencer sees no jump. The kept steps have first draws of 0.76 and 0.94, above
        // the threshold of 0.2.
        run (sequencer, snapshot, { .startPpq = 4.0, .numSamples = cycle }, 512);
        const auto afterOne = sequencer.workingPattern;
        EXPECT_EQ (afterOne.steps[0], base.steps[0]);
        EXPECT_EQ (afterOne.steps[1], base.steps[1]);
        int changed = 0;
        // Ten more cycles, 2 to 11, each joined to the one before it.
        for (int run8 = 2; run8 < 12; ++run8)
            run (sequencer, snapshot, { .startPpq = 4.0 * run8, .numSamples = cycle }, 512);
        for (int i = 0; i < 16; ++i)
            changed += sequencer.workingPattern.steps[static_cast<std::size_t> (i)] != base.steps[static_cast<std::size_t> (i)] ? 1 : 0;
        EXPECT_GT (changed, 3);
        // The first step must still sound after eleven mutated cycles.
        EXPECT_TRUE (sequencer.workingPattern.steps[0].on);
        // Back to 0, the next cycle start restores the base pattern.
        snapshot.mutate = 0.0f;
        // Quarter 48 is the start of cycle 12, directly after the last run.
        run (sequencer, snapshot, { .startPpq = 48.0, .numSamples = cycle }, 512);
        EXPECT_EQ (sequencer.workingPattern, base);
    }

    // In 3/4 the chord moves on every three quarter notes; with "None" it never shifts.
    {
        snapshot.barLength = 3.0;
        auto sequencer = sequencerFor (base);
        const auto ons = noteOnsIn (run (sequencer, snapshot, { .numSamples = 2 * cycle }, 512), 0, 2 * cycle);
        // Step 12 (quarter 3, sample 72000) is the first of bar 2, chord VI: degree 7 becomes 53.
        const auto at72000 = std::find_if (ons.begin(), ons.end(), [] (const AbsoluteEvent& e) { return e.sample == 72000; });
        ASSERT_NE (at72000, ons.end());
        // Degree 7 moves down two steps to degree 5, which is 45 + 8 = 53.
        EXPECT_EQ (at72000->note, 53);
        snapshot.progression = 0;
        auto plain = sequencerFor (base);
        const auto none = noteOnsIn (run (plain, snapshot, { .numSamples = 2 * cycle }, 512), 0, 2 * cycle);
        // The base pattern has nine sounding steps, so without a chord shift note i has the pitch
        // of its counterpart in the first cycle.
        for (std::size_t i = 0; i < none.size(); ++i)
            EXPECT_EQ (none[i].note, none[i % 9].note);
    }
}

TEST (PatternSequencer, MutationMovesAndTogglesTheStepsItsStreamPicks)
{
    // Seed 1 at the defaults with mutate 1 (threshold 0.2): the stream of cycle 1 picks steps 4, 6,
    // 8, 9, 14 and 15. Sounding steps with b below 0.7 move one scale step (down below 0.35),
    // the others toggle; a step switched on sounds at velocity 0.7 for one step.
    const auto base = generatePattern (PatternSnapshot {});
    // Edits start from the base pattern, so whatever is not set below must stay unchanged: the
    // steps switched on keep degree 0, and step 14 keeps its degree and velocity while silent.
    auto expected = base;
    expected.steps[4].degree = 8;  // 7, b 0.436: up
    expected.steps[6].degree = 5;  // 6, b 0.346: down
    expected.steps[8].degree = 10; // 11, b 0.217: down
    for (const std::size_t j : { 9u, 15u }) // silent: switched on, b 0.994 and 0.360
    {
        auto& step = expected.steps[j];
        step.on = true;
        step.length = 1;
        step.slide = false;
        step.velocity = 0.7f;
    }
    expected.steps[14].on = false; // a two-step note, b 0.960: silenced, one step long
    expected.steps[14].length = 1;

    // Mutate 0.6 (threshold 0.12) keeps only the pick of step 8 (a 0.025); those of steps 4, 6, 9
    // and 15 (a 0.127 to 0.139) lie above it.
    auto fewer = base;
    fewer.steps[8].degree = 10;

    for (const auto& [mutate, pattern] : { std::pair { 1.0f, expected }, std::pair { 0.6f, fewer } })
    {
        SCOPED_TRACE (mutate);
        auto snapshot = defaults();
        snapshot.mutate = mutate;
        auto sequencer = sequencerFor (base);
        // The first cycle plays unchanged and the second is mutated once. The run stops just
        // before cycle 2 would alter the working pattern again.
        run (sequencer, snapshot, { .numSamples = 2 * 96000 }, 512);
        EXPECT_EQ (sequencer.workingPattern, pattern);
    }
}

// A vector that outgrows its reserved memory allocates, which an audio thread cannot afford. The
// event list must therefore hold its capacity however many steps a block spans.
TEST (PatternSequencer, HugeBlocksStayWithinTheReservedEvents)
{
    // 400 bpm at 1 Hz: a single block of 100000 samples spans over a million steps.
    PatternSnapshot dense;
    dense.density = 1.0f;
    auto sequencer = sequencerFor (generatePattern (dense));
    std::vector<PulseEvent> events;
    PatternSequencer::reserve (events);
    const auto capacity = events.capacity();
    auto snapshot = defaults();
    snapshot.stepBeats = 0.125;
    snapshot.gate = 1.0f;
    // 400 / 60 × 100000 is about 667000 quarter notes, or 5.3 million steps of an eighth of a
    // quarter each.
    sequencer.process (true, 0.0, 400.0 / 60.0, 100000, snapshot, events);
    EXPECT_EQ (events.capacity(), capacity);
    // Rules out meeting the limit by sending next to nothing.
    EXPECT_GT (events.size(), 100u);
    sequencer.process (true, 0.0, 400.0 / 60.0, 0, snapshot, events);
    // Stopping must empty the list of pending notes even after a block that had far more steps
    // than room for events.
    sequencer.process (false, 0.0, 400.0 / 60.0, 100, snapshot, events);
    EXPECT_TRUE (sequencer.pending.empty());
}
