/*
 * Drives the processor block by block under simulated host transports and compares the MIDI that
 * comes out, often as exact lists of notes with sample positions. Rig owns the processor and turns
 * its output into Note records; MovingPlayHead supplies a position that advances with the rendered
 * audio, FakePlayHead one that is set by hand. A moving head keeps its position between render
 * calls, so the next call goes on from there while its note samples count from 0 again. Much of
 * the expected data rests on one sum: at 48000 Hz and 120 bpm a quarter note is 24000 samples and
 * a 1/16 step 6000.
 */
#include "AllocationCounter.h"
#include "FakePlayHead.h"
#include "MovingPlayHead.h"
#include "PulseRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

using pulsetest::Note;
using pulsetest::noteOns;
using pulsetest::Rig;
using pulsetest::setPlain;
using tindertest::MovingPlayHead;

namespace
{
// Puts the messages at sample 0. MidiBuffer keeps events of equal time in the order they were
// added, which the held-note test needs for its 60, 64, 60.
juce::MidiBuffer midiOf (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    for (const auto& m : messages)
        midi.addEvent (m, 0);
    return midi;
}

// Feeds the given messages into the block that holds their sample.
tindertest::MidiFeed feedAt (std::vector<std::pair<long long, juce::MidiMessage>> messages)
{
    // The messages are captured by value because the feed runs after feedAt has returned. A block
    // takes the samples from start up to, but not including, start + n, so a message on a border
    // lands in one block: with blocks of 512, sample 512 goes into the second one at offset 0.
    return [messages] (juce::MidiBuffer& midi, juce::int64 start, int n) {
        for (const auto& [sample, message] : messages)
            if (sample >= start && sample < start + n)
                midi.addEvent (message, static_cast<int> (sample - start));
    };
}

::testing::AssertionResult everyNoteEnds (const std::vector<Note>& notes)
{
    std::map<int, bool> sounding;
    for (const auto& n : notes)
    {
        // A pitch not met before reads as false here, so a note-off without a note-on is unpaired,
        // and so is a second note-on before the off. Pairs are matched by note number alone,
        // whatever the channel.
        if (n.isNoteOn == sounding[n.note])
            return ::testing::AssertionFailure() << "unpaired " << n;
        sounding[n.note] = n.isNoteOn;
    }
    for (const auto& [note, on] : sounding)
        if (on)
            return ::testing::AssertionFailure() << "note " << note << " never ends";
    return ::testing::AssertionSuccess();
}
} // namespace

TEST (PulseProcessor, DescribesItself)
{
    PulseProcessor processor;
    EXPECT_EQ (processor.getName(), "Tindervale Pulse");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getProgramName (7), "Default");
    EXPECT_EQ (processor.currentStep.load(), -1);

    juce::AudioProcessor::BusesLayout layout;
    for (auto set : { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create5point1() })
    {
        // One and two output channels have to be accepted and the six of 5.1 refused.
        layout.outputBuses = { set };
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), set.size() <= 2) << set.getDescription();
    }
    // The editor's display has a melody before the first block.
    EXPECT_EQ (processor.displayPattern, pulse::generatePattern (pulse::PatternSnapshot {}));
}

TEST (PulseProcessor, FirstBarAtTheDefaultsOnChannelOne)
{
    Rig rig;
    MovingPlayHead head (48000.0, { .bpm = 120.0 });
    const auto notes = rig.render (head, 96000);
    // The 50 % gate ends a note 3000 samples into its 6000-sample step. Two notes run on through a
    // second step: the one at 48000 ends at 54000 + 3000 = 57000, and the one at 84000 at 93000.
    // Steps without a row of their own, such as 18000, start no note.
    const std::vector<Note> expected {
        { 0, 64, 86, true },       { 3000, 64, 0, false },    { 6000, 55, 58, true },    { 9000, 55, 0, false },
        { 12000, 55, 79, true },   { 15000, 55, 0, false },   { 24000, 57, 86, true },   { 27000, 57, 0, false },
        { 36000, 55, 78, true },   { 39000, 55, 0, false },   { 48000, 64, 86, true },   { 57000, 64, 0, false },
        { 60000, 55, 79, true },   { 63000, 55, 0, false },   { 72000, 57, 86, true },   { 75000, 57, 0, false },
        { 84000, 57, 78, true },   { 93000, 57, 0, false },
    };
    EXPECT_EQ (notes, expected);
    EXPECT_TRUE (rig.processor.playing.load());
    // 96000 samples are exactly one 4/4 bar. The last one rendered, 95999, still belongs to step
    // 15 and to the first chord; the next sample would start the second bar.
    EXPECT_EQ (rig.processor.currentStep.load(), 15);
    EXPECT_EQ (rig.processor.currentChord.load(), 0);
    EXPECT_EQ (rig.processor.displayPattern, pulse::generatePattern (pulse::PatternSnapshot {}));
}

TEST (PulseProcessor, SameMidiWhateverTheBlocksAndHowTheHostCountsPosition)
{
    struct Setting
    {
        double rate, bpm, ppq;
        int numerator, denominator;
        float swing, mutate;
        int rateChoice;
    };
    // The last number picks the rate, with 1, 2 and 3 standing for 1/16, 1/16T and 1/32. The
    // second setting starts 3.5 quarter notes in, which is one whole 7/8 bar (7 * 4 / 8).
    for (const auto& s : { Setting { 48000.0, 120.0, 0.0, 4, 4, 0.0f, 0.0f, 1 }, Setting { 44100.0, 141.0, 3.5, 7, 8, 0.4f, 0.7f, 2 },
                           Setting { 96000.0, 87.0, 16.0, 3, 4, 1.0f, 0.2f, 3 } })
    {
        SCOPED_TRACE (s.rate);
        std::vector<Note> reference;
        for (auto how : { MovingPlayHead::Position::fromSamples, MovingPlayHead::Position::runningSum })
        {
            // The sizes put block borders at different places in the melody, 441 being no multiple
            // of the others. 1 << 20 is 1048576 samples, more than the whole 16 seconds at 48000
            // and 44100 Hz, though not at 96000.
            for (int blockSize : { 128, 256, 441, 512, 1 << 20 })
            {
                SCOPED_TRACE (blockSize);
                Rig rig (s.rate, blockSize);
                setPlain (rig.processor, "swing", s.swing);
                setPlain (rig.processor, "mutate", s.mutate);
                setPlain (rig.processor, "rate", static_cast<float> (s.rateChoice));
                MovingPlayHead head (s.rate, { .bpm = s.bpm, .numerator = s.numerator, .denominator = s.denominator, .ppq = s.ppq }, how);
                auto notes = rig.render (head, static_cast<long long> (s.rate * 16.0));
                // Notes may still be sounding after 16 seconds. The stopped transport makes the
                // processor end them, and without these note-offs everyNoteEnds would fail.
                head.setPlaying (false);
                const auto tail = rig.render (head, 512);
                for (auto n : tail)
                {
                    // The tail's samples count from its own start, so they are moved behind the
                    // main render before the two lists are joined.
                    n.sample += static_cast<long long> (s.rate * 16.0);
                    notes.push_back (n);
                }
                if (reference.empty())
                {
                    reference = notes;
                    // The first render becomes the reference for the other nine of this setting.
                    // The minimum length keeps a silent processor from passing by comparing empty
                    // lists.
                    ASSERT_GT (reference.size(), 50u);
                    EXPECT_TRUE (everyNoteEnds (reference));
                }
                else
                {
                    EXPECT_EQ (notes, reference);
                }
            }
        }
    }
}

TEST (PulseProcessor, NoTransportNoNotes)
{
    struct Case
    {
        const char* name;
        std::optional<tindertest::FakePlayHead::Transport> transport; // none: no play head at all
    };
    const Case cases[] = {
        { "no play head", std::nullopt },
        { "stopped", tindertest::FakePlayHead::Transport { 120.0, 4, 4, false, 0.0 } },
        { "playing without a position", tindertest::FakePlayHead::Transport { 120.0, 4, 4, true, std::nullopt } },
        { "position not a number", tindertest::FakePlayHead::Transport { 120.0, 4, 4, true, std::numeric_limits<double>::quiet_NaN() } },
        { "position infinite", tindertest::FakePlayHead::Transport { 120.0, 4, 4, true, std::numeric_limits<double>::infinity() } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        tindertest::FakePlayHead fake;
        if (c.transport)
            fake.set (*c.transport);
        // Several blocks are tried so that a melody that starts late would show up as well.
        for (int block = 0; block < 20; ++block)
            EXPECT_TRUE (rig.processOne (c.transport ? &fake : nullptr, 512).empty());
        EXPECT_FALSE (rig.processor.playing.load());
        EXPECT_EQ (rig.processor.currentStep.load(), -1);

        // A play head that gives no position at all stops a running melody like a stop would.
        MovingPlayHead head (48000.0, {});
        // 1000 samples end inside the first note, which would normally last until 3000. The next
        // block therefore has a sounding note to release and must do so at its sample 0, not at
        // the planned end.
        rig.render (head, 1000);
        EXPECT_EQ (rig.processor.currentStep.load(), 0);
        const auto ends = rig.processOne (c.transport ? &fake : nullptr, 512);
        EXPECT_EQ (ends, (std::vector<Note> { { 0, 64, 0, false } }));
        EXPECT_EQ (rig.processor.currentStep.load(), -1);
    }
}

TEST (PulseProcessor, HostTempoAndMeterAreSanitised)
{
    struct Case
    {
        const char* name;
        double bpm;
        int numerator, denominator;
        long long secondStep; // sample of the second step (1/16)
        long long secondBar;  // sample of the first step of chord VI
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The sample columns follow from the tempo that is really used. At 20 bpm a quarter note is
    // 48000 * 60 / 20 = 144000 samples, so a step is 36000 and a 4/4 bar 576000. A 7/8 bar at 120
    // bpm is 3.5 * 24000 = 84000.
    const Case cases[] = {
        { "120 bpm 4/4", 120.0, 4, 4, 6000, 96000 },
        { "tempo 0 counts as 20", 0.0, 4, 4, 36000, 576000 },
        { "negative tempo counts as 20", -50.0, 4, 4, 36000, 576000 },
        { "huge tempo counts as 400", 1.0e9, 4, 4, 1800, 28800 },
        { "tempo not a number counts as 120", nan, 4, 4, 6000, 96000 },
        { "3/4", 120.0, 3, 4, 6000, 72000 },
        { "7/8", 120.0, 7, 8, 6000, 84000 },
        { "no beats in a bar counts as 4/4", 120.0, 0, 4, 6000, 96000 },
        { "denominator 0 counts as 1", 120.0, 1, 0, 6000, 96000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig (48000.0, 4096);
        tindertest::FakePlayHead fake;
        std::vector<Note> ons;
        // The host reports the nonsense tempo; its position moves as the clamped tempo says.
        const double bpm = std::isfinite (c.bpm) ? std::clamp (c.bpm, 20.0, 400.0) : 120.0;
        long long start = 0;
        const auto block = [&] (int n) {
            fake.set ({ c.bpm, c.numerator, c.denominator, true, static_cast<double> (start) / 48000.0 * bpm / 60.0 });
            // Notes come back with samples relative to their block; adding start makes them
            // comparable across the whole run.
            for (auto note : rig.processOne (&fake, n))
                if (note.isNoteOn)
                    ons.push_back ({ note.sample + start, note.note, note.velocity, true });
            start += n;
        };
        // Up to the second bar, then one block from there: the chord moves on exactly at the bar.
        while (start + 4096 <= c.secondBar)
            block (4096);
        // The remainder ends exactly one sample before the bar, so the block of 1 after it holds
        // just the bar's first sample. At 120 bpm in 4/4 that is 23 blocks of 4096, 94208 samples,
        // and then 1792.
        block (static_cast<int> (c.secondBar - start));
        EXPECT_EQ (rig.processor.currentChord.load(), 0);
        block (1);
        EXPECT_EQ (rig.processor.currentChord.load(), 1);
        ASSERT_GT (ons.size(), 2u);
        // The second note-on can stand for the second step because the default pattern plays a
        // note on both of its first two steps.
        EXPECT_EQ (ons[1].sample, c.secondStep);
    }
}

TEST (PulseProcessor, HeldNotesTransposeAndReleaseTheMelody)
{
    Rig rig;
    // 60, 64, 60 pressed: 60 moves to the end.
    rig.processOne (nullptr, 512, midiOf ({ juce::MidiMessage::noteOn (1, 60, 0.8f), juce::MidiMessage::noteOn (2, 64, 0.8f),
                                            juce::MidiMessage::noteOn (3, 60, 0.8f) }));
    // Keys are held regardless of channel: 60 came in on channels 1 and 3 and appears once, at the
    // place of its latest press. Further down, a release on channel 1 removes it.
    EXPECT_EQ (rig.processor.getHeldNotes(), (std::vector<int> { 64, 60 }));

    // Off: the held keys do nothing. Transpose: the last key held is the root (degree 11 of A
    // minor above 45 is 64; above 60 it is 79).
    MovingPlayHead head (48000.0, {});
    EXPECT_EQ (noteOns (rig.render (head, 512))[0].note, 64);
    setPlain (rig.processor, "follow", 1.0f);
    // Going back to position 0 replays step 0, so the first note-on is the same scale degree each
    // time and lies 19 semitones above the root: 45 gives 64, 60 gives 79, 64 gives 83 and 20
    // gives 39.
    head.relocate (0.0);
    EXPECT_EQ (noteOns (rig.render (head, 512))[0].note, 79);

    // A note-on of velocity 0 releases 60; 64 is the root now.
    rig.processOne (nullptr, 512, midiOf ({ juce::MidiMessage (0x90, 60, 0) }));
    EXPECT_EQ (rig.processor.getHeldNotes(), (std::vector<int> { 64 }));
    head.relocate (0.0);
    EXPECT_EQ (noteOns (rig.render (head, 512))[0].note, 83);

    // A root below the key range is kept as it is.
    rig.processOne (nullptr, 512, midiOf ({ juce::MidiMessage::noteOn (1, 20, 0.8f) }));
    head.relocate (0.0);
    EXPECT_EQ (noteOns (rig.render (head, 512))[0].note, 39);

    // All notes off on any channel empties the list; the parameter root returns.
    rig.processOne (nullptr, 512, midiOf ({ juce::MidiMessage::allNotesOff (9) }));
    EXPECT_TRUE (rig.processor.getHeldNotes().empty());
    head.relocate (0.0);
    EXPECT_EQ (noteOns (rig.render (head, 512))[0].note, 64);

    // Input is consumed, never passed on.
    rig.processOne (nullptr, 512);
    // The block before this one has taken the note-off of the 64 left sounding by the last render,
    // so anything found here could only come from the input.
    const auto out = rig.processOne (nullptr, 512, midiOf ({ juce::MidiMessage::noteOn (1, 70, 0.8f) }));
    EXPECT_TRUE (out.empty());
}

TEST (PulseProcessor, HoldToPlayPlaysOnlyWhileAKeyIsHeld)
{
    Rig rig;
    setPlain (rig.processor, "follow", 2.0f);
    MovingPlayHead head (48000.0, {});
    // The transport runs but no key is held, so the processor must report itself as not playing.
    // These 24000 samples are exactly four steps, which puts the key press below right on the
    // start of step 4.
    EXPECT_TRUE (rig.render (head, 24000).empty());
    EXPECT_FALSE (rig.processor.playing.load());
    EXPECT_EQ (rig.processor.currentStep.load(), -1);

    // A key pressed at 24000 starts the melody from that key at the next step (sample 24000 is
    // step 4, degree 7: 57 - 45 + 48 = 60); all notes off at 26000 ends it at the start of its block (25536).
    const auto notes = rig.render (head, 24000, feedAt ({ { 0, juce::MidiMessage::noteOn (1, 48, 0.8f) },
                                                          { 2000, juce::MidiMessage::allNotesOff (1) } }));
    // Sample 2000 lies in the block from 1536 to 2047. The release takes effect at that block's
    // start, well before the 3000 at which the gate would have ended the note.
    EXPECT_EQ (notes, (std::vector<Note> { { 0, 60, 86, true }, { 1536, 60, 0, false } }));
    EXPECT_FALSE (rig.processor.playing.load());
    EXPECT_EQ (rig.processor.currentStep.load(), -1);
}

TEST (PulseProcessor, PatternRegeneratesOnlyWhenPatternSettingsChange)
{
    Rig rig;
    MovingPlayHead head (48000.0, {});
    rig.render (head, 512);
    const auto first = rig.processor.displayPattern;

    // Gate and key shape how the pattern is performed, not the pattern itself, so the display must
    // stay the same although both values have changed.
    setPlain (rig.processor, "gate", 0.9f);
    setPlain (rig.processor, "key", 0.0f);
    rig.render (head, 512);
    EXPECT_EQ (rig.processor.displayPattern, first);

    setPlain (rig.processor, "seed", 2.0f);
    rig.render (head, 512);
    pulse::PatternSnapshot seed2;
    seed2.seed = 2;
    EXPECT_EQ (rig.processor.displayPattern, pulse::generatePattern (seed2));
    // Without this the check above would prove little, since two seeds giving equal patterns would
    // hide a missed regeneration.
    EXPECT_NE (rig.processor.displayPattern, first);
}

TEST (PulseProcessor, AnEmptyBlockIsNoStopAndBypassEndsTheNotes)
{
    Rig rig;
    MovingPlayHead head (48000.0, {});
    rig.render (head, 1000);
    // A host may send a block of no samples. It must neither release the note nor reset the step,
    // as a stopped transport would.
    EXPECT_TRUE (rig.processOne (&head, 0).empty());
    EXPECT_TRUE (rig.processor.playing.load());
    EXPECT_EQ (rig.processor.currentStep.load(), 0);
    // The first note still ends on time, 3000 samples in.
    EXPECT_EQ (rig.render (head, 4000), (std::vector<Note> { { 2000, 64, 0, false } }));

    // Bypassed while a note sounds: its note-off at once, the input passed through.
    head.relocate (0.0);
    rig.render (head, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    auto midi = midiOf ({ juce::MidiMessage::noteOn (2, 70, 0.5f) });
    rig.processor.processBlockBypassed (buffer, midi);
    std::vector<juce::MidiMessage> out;
    for (const auto e : midi)
        out.push_back (e.getMessage());
    // The input event comes first and the processor's own note-off after it, both in the same
    // buffer. A bypass that cleared the buffer would lose the note-on for 70.
    ASSERT_EQ (out.size(), 2u);
    EXPECT_TRUE (out[0].isNoteOn() && out[0].getNoteNumber() == 70 && out[0].getChannel() == 2);
    EXPECT_TRUE (out[1].isNoteOff() && out[1].getNoteNumber() == 64 && out[1].getChannel() == 1);
    EXPECT_FALSE (rig.processor.playing.load());
    EXPECT_EQ (rig.processor.currentStep.load(), -1);
    // AudioBuffer leaves its samples undefined when constructed, so the silence has to be written
    // by the bypass.
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
}

TEST (PulseProcessor, UnusableSampleRatesKeepTheLastOne)
{
    Rig rig;
    // Rig has already prepared the processor with 48000 Hz, and none of these rates may replace
    // it. The second note at sample 6000 proves it, being a 1/16 at that rate.
    for (double rate : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), 1.0e9 })
        rig.processor.prepareToPlay (rate, 512);
    MovingPlayHead head (48000.0, {});
    EXPECT_EQ (noteOns (rig.render (head, 7000))[1].sample, 6000);
}

TEST (PulseProcessor, StateRoundTripsAndForeignStateIsIgnored)
{
    PulseProcessor saved;
    setPlain (saved, "seed", 777);
    setPlain (saved, "scale", 3);
    setPlain (saved, "swing", 0.3f);
    setPlain (saved, "follow", 2);
    juce::MemoryBlock state;
    saved.getStateInformation (state);

    PulseProcessor restored;
    restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    // The comparison covers the parameters left at their defaults as well, and uses the normalised
    // values that getValue returns.
    for (const auto* id : pulse::kParameterIds)
        EXPECT_EQ (restored.parameters.getParameter (id)->getValue(), saved.parameters.getParameter (id)->getValue()) << id;

    // Another product's tag, and bytes that are no state at all.
    juce::XmlElement other ("DRUMS");
    // The foreign state is well formed and carries a seed of its own, so code that ignored the tag
    // could take over 5 in place of 777.
    other.setAttribute ("seed", 5);
    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (other, foreign);
    restored.setStateInformation (foreign.getData(), static_cast<int> (foreign.getSize()));
    juce::Random random (3);
    for (int trial = 0; trial < 20; ++trial)
    {
        // Sizes run from 1 to 400 bytes, never 0. The generator has a fixed seed, so a failure can
        // be repeated with the same bytes.
        juce::MemoryBlock noise (static_cast<std::size_t> (random.nextInt (400)) + 1);
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        restored.setStateInformation (noise.getData(), static_cast<int> (noise.getSize()));
    }
    EXPECT_EQ (restored.getPatternSnapshot().seed, 777);
    EXPECT_EQ (restored.getPatternSnapshot().scale, 3);
}

TEST (PulseProcessor, ProcessBlockNeverAllocates)
{
    Rig rig (48000.0, 512);
    setPlain (rig.processor, "mutate", 1.0f);
    setPlain (rig.processor, "follow", 1.0f);
    setPlain (rig.processor, "rate", 3.0f);
    MovingPlayHead head (48000.0, { .bpm = 400.0 });
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Buffer, MIDI storage and the seed's pointer are all obtained before counting starts, so the
    // test's own setup does not count as an allocation by processBlock.
    midi.ensureSize (8192);
    auto* seed = rig.processor.parameters.getRawParameterValue ("seed");
    rig.processor.setPlayHead (&head);

    tindertest::AllocationCounter counter;
    int noteOns = 0;
    for (int block = 0; block < 2000; ++block)
    {
        // The buffer still holds the last block's output, which would otherwise be fed back as
        // input. clear keeps the reserved storage.
        midi.clear();
        if (block % 7 == 0)
            midi.addEvent (juce::MidiMessage (0x90, 40 + block % 50, 100), 3);
        if (block % 11 == 0)
            midi.addEvent (juce::MidiMessage (0x80, 40 + (block * 3) % 50, 0), 5);
        // A jump in the middle of the run takes the code through a change of position while it is
        // counted.
        if (block == 1000)
            head.relocate (2.0);
        // Neighbouring blocks always get different seeds, from 1 to 97, written straight into the
        // raw value without notifying listeners.
        seed->store (static_cast<float> (1 + block % 97)); // a new pattern every block
        rig.processor.processBlock (buffer, midi);
        for (const auto e : midi)
            noteOns += e.getMessage().isNoteOn() ? 1 : 0;
        head.advance (512);
    }
    // Stopping and bypassing are run before the counter stops, so both ways of ending notes are
    // covered too.
    head.setPlaying (false);
    rig.processor.processBlock (buffer, midi);
    rig.processor.processBlockBypassed (buffer, midi);
    counter.stop();
    // The head is declared after the rig and destroyed before it, so the processor must let go of
    // the pointer first.
    rig.processor.setPlayHead (nullptr);
    EXPECT_EQ (counter.count(), 0u);
    // At 400 bpm a 1/32 step is 900 samples, about 1137 steps in the run. Requiring over 500
    // note-ons shows that the count of 0 comes from blocks that did real work.
    EXPECT_GT (noteOns, 500);
}
