// The processor's per-block work: the MIDI note map, sample-accurate hits from three sources,
// buses, what it publishes, and hosts that misbehave.
#include "AllocationCounter.h"
#include "DrumRig.h"
#include "FakePlayHead.h"
#include "MovingPlayHead.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace drumstest;

namespace
{
// Compares against exact zero, so a single tiny sample counts as sound. An empty vector is silent
// too, which means that a mono render's right channel would pass.
bool silent (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float s) { return s == 0.0f; });
}

// Spells the note map out a second time, independent of the processor, so that a changed mapping
// fails here. Several notes share a voice, 35 and 36 both being the kick, and -1 stands for a note
// without a voice, the same value voiceForNote must return.
int hitVoice (int note)
{
    if (note == 35 || note == 36) return kKick;
    if (note == 37) return kRim;
    if (note == 38 || note == 40) return kSnare;
    if (note == 39) return kClap;
    if (note == 41 || note == 43 || note == 45 || note == 47 || note == 48 || note == 50) return kTom;
    if (note == 42 || note == 44) return kClosedHat;
    if (note == 46) return kOpenHat;
    if (note == 69 || note == 70 || note == 82) return kShaker;
    return -1;
}
} // namespace

TEST (DrumProcessor, EveryNoteNumberPlaysItsVoiceOrNothing)
{
    // The rig is built anew for each note, so neither a ringing voice nor a lit activity value
    // from the previous note can reach the next check.
    for (int note = 0; note < 128; ++note)
    {
        SCOPED_TRACE (note);
        DrumRig rig;
        const auto out = rig.note (note, 100, 0, 256);
        const int voice = hitVoice (note);
        EXPECT_EQ (DrumProcessor::voiceForNote (note), voice);
        EXPECT_EQ (silent (out.left), voice < 0);
        // The whole activity row is checked, not just the struck voice: a hit at velocity 100 must
        // lift its own value above one half and leave the others at or below it.
        for (int v = 0; v < kNumDrumVoices; ++v)
            EXPECT_EQ (rig.drums.activity[static_cast<std::size_t> (v)].load() > 0.5f, v == voice) << "voice " << v;
        if (voice >= 0)
        {
            // A voice owns two neighbouring slots, 2 * voice and 2 * voice + 1, and the first hit
            // on a fresh engine takes the lower one. Velocity is scaled by 127, so 100 becomes
            // about 0.787.
            EXPECT_FLOAT_EQ (rig.drums.getEngine().getSlot (2 * voice).velocity, 100.0f / 127.0f);
        }
    }
}

TEST (DrumProcessor, OtherMessagesAreSilent)
{
    DrumRig rig;
    juce::MidiBuffer midi;
    // By MIDI convention a note-on with velocity 0 is a note-off, so it must not start a kick even
    // though 36 is a mapped note.
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, static_cast<juce::uint8> (0)), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 38), 10);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 20);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 1000), 30);
    midi.addEvent (juce::MidiMessage::aftertouchChange (1, 36, 100), 40);
    const auto out = rig.block (512, midi);
    EXPECT_TRUE (silent (out.left) && silent (out.right));
    EXPECT_TRUE (midi.isEmpty()); // nothing comes out
}

TEST (DrumProcessor, AHitStartsOnItsOwnSample)
{
    // The hit lies at sample 100 of 512: samples 0 to 99 must be exactly zero, and sample 100 must
    // already carry signal, because the voice sounds from its first sample on.
    DrumRig rig;
    const auto out = rig.note (36, 127, 100, 512);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (out.left[static_cast<std::size_t> (i)], 0.0f) << i;
    EXPECT_NE (out.left[100], 0.0f);
    EXPECT_EQ (rig.drums.getEngine().getSlot (0).velocity, 1.0f);

    // Past the block's end: it starts after the block.
    DrumRig late;
    // The slot is active after a block that stayed silent, and the next block sounds at its sample
    // 0. The 88 samples by which 600 overshoots the block are therefore not waited out.
    const auto none = late.note (36, 127, 600, 512);
    EXPECT_TRUE (silent (none.left));
    EXPECT_TRUE (late.drums.getEngine().getSlot (0).active);
    EXPECT_NE (late.block (16).left[0], 0.0f);
}

TEST (DrumProcessor, ZeroSampleBlockStillTakesItsHits)
{
    // A host may call with no samples at all. MIDI and audition requests must still be consumed
    // then, or they would be lost or played twice.
    DrumRig rig;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, static_cast<juce::uint8> (127)), 0);
    // pendingAuditions is a bit mask with one bit per voice. Setting bits with fetch_or keeps
    // requests that are already waiting.
    rig.drums.pendingAuditions.fetch_or (1u << kRim);
    rig.block (0, midi);
    EXPECT_EQ (rig.drums.pendingAuditions.load(), 0u);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (rig.drums.currentStep.load(), -1);
    EXPECT_TRUE (rig.drums.getEngine().getSlot (2 * kKick).active);
    EXPECT_TRUE (rig.drums.getEngine().getSlot (2 * kRim).active);
    // The hits taken by the empty block have not advanced in time, so they start on the first
    // sample of the next block that has any.
    EXPECT_NE (rig.block (8).left[0], 0.0f);
}

TEST (DrumProcessor, AuditionsPlayOnceAtTheBlocksStart)
{
    DrumRig rig;
    rig.drums.pendingAuditions.fetch_or (1u << kSnare);
    rig.drums.pendingAuditions.fetch_or (1u << kSnare); // two clicks before a block: one hit
    rig.drums.pendingAuditions.fetch_or (1u << kShaker);
    const auto out = rig.block (256);
    EXPECT_EQ (rig.drums.pendingAuditions.load(), 0u);
    EXPECT_NE (out.left[0], 0.0f);
    EXPECT_TRUE (rig.drums.getEngine().getSlot (2 * kSnare).active);
    // An unused second slot is the proof that the two clicks merged into one hit: a second hit
    // would have needed a slot of its own.
    EXPECT_FALSE (rig.drums.getEngine().getSlot (2 * kSnare + 1).active);
    EXPECT_FLOAT_EQ (rig.drums.getEngine().getSlot (2 * kSnare).velocity, 0.9f);
    EXPECT_TRUE (rig.drums.getEngine().getSlot (2 * kShaker).active);
}

TEST (DrumProcessor, HitsOnOneSamplePlayMidiThenSequencerThenAuditions)
{
    // The fresh pattern accents the kick on step 0; a MIDI kick and an audition land on the
    // same sample.
    DrumRig rig;
    // Quarter-note position 0 puts step 0 on the block's first sample, where the MIDI note and the
    // audition land as well.
    auto head = tindertest::FakePlayHead::playing (120.0, 0.0);
    rig.drums.setPlayHead (&head);
    rig.drums.pendingAuditions.fetch_or (1u << kKick);
    rig.note (36, 64, 0, 64);
    // MIDI took slot 0, the sequencer slot 1; the audition found both of the same age and took
    // the second, fading the MIDI hit.
    const auto& engine = rig.drums.getEngine();
    EXPECT_FLOAT_EQ (engine.getSlot (0).velocity, 64.0f / 127.0f);
    EXPECT_GT (engine.getSlot (0).fadeStep, 0.0f);
    // The velocity tells the sources apart. An accented step plays at 1.0 and an audition at 0.9,
    // so 0.9 here means that the audition came last and replaced the sequencer's hit.
    EXPECT_FLOAT_EQ (engine.getSlot (1).velocity, 0.9f);
    // The head was declared after the rig and is destroyed before it, so the processor lets go of
    // the pointer first.
    rig.drums.setPlayHead (nullptr);
}

TEST (DrumProcessor, MonoBusCarriesTheStereoLeft)
{
    DrumRig stereo, mono (kRate, true);
    ASSERT_EQ (mono.drums.getTotalNumOutputChannels(), 1);
    // Panning off centre makes the two stereo channels differ. With equal channels, a mono output
    // that summed or averaged them could not be told from one that carries the left.
    for (auto* rig : { &stereo, &mono })
        rig->set ("v1Pan", -0.6f);
    const auto a = stereo.note (38, 110, 10, 2048);
    const auto b = mono.note (38, 110, 10, 2048);
    // Sample-for-sample equality: the mono bus gets the left channel as it is, with no gain change
    // or fold-down.
    EXPECT_EQ (a.left, b.left);
    EXPECT_NE (a.left, a.right);
}

TEST (DrumProcessor, PlaysThePatternOnlyWhileTheHostPlays)
{
    DrumRig rig;
    EXPECT_TRUE (silent (rig.block (4096).left)); // no play head
    EXPECT_EQ (rig.drums.currentStep.load(), -1);

    // The position of 0 would put step 0 on the first sample if the transport ran, so the silence
    // comes from the playing flag alone.
    tindertest::FakePlayHead stopped (tindertest::FakePlayHead::Transport { 120.0, 4, 4, false, 0.0 });
    rig.drums.setPlayHead (&stopped);
    EXPECT_TRUE (silent (rig.block (4096).left));
    EXPECT_EQ (rig.drums.currentStep.load(), -1);

    // Playing without a position: nothing to follow.
    tindertest::FakePlayHead noPosition (tindertest::FakePlayHead::Transport { 120.0, 4, 4, true, std::nullopt });
    rig.drums.setPlayHead (&noPosition);
    EXPECT_TRUE (silent (rig.block (4096).left));

    // Without a tempo the sequencer runs at 120 bpm: step 2 at ppq 0.5 is sample 12000.
    tindertest::FakePlayHead noTempo (tindertest::FakePlayHead::Transport { std::nullopt, 4, 4, true, 0.49 });
    // At 120 bpm and 48 kHz a quarter note lasts 24000 samples, so ppq 0.49 is sample 11760. Step
    // 2 follows 240 samples later, well inside the block of 512.
    rig.drums.setPlayHead (&noTempo);
    rig.block (512);
    EXPECT_EQ (rig.drums.currentStep.load(), 2);

    // Switched off, the sequencer plays nothing and shows no step.
    rig.set ("sequencer", 0.0f);
    auto head = tindertest::FakePlayHead::playing (120.0, 0.0);
    rig.drums.setPlayHead (&head);
    DrumRig quiet;
    quiet.set ("sequencer", 0.0f);
    quiet.drums.setPlayHead (&head);
    // The head plays from position 0, where the fresh pattern has an accented kick, so an active
    // sequencer would be heard at once.
    EXPECT_TRUE (silent (quiet.block (512).left));
    EXPECT_EQ (quiet.drums.currentStep.load(), -1);
    quiet.drums.setPlayHead (nullptr);
    rig.drums.setPlayHead (nullptr);
}

TEST (DrumProcessor, MovingTransportPublishesTheCurrentStep)
{
    DrumRig rig;
    tindertest::MovingPlayHead head (kRate, { .bpm = 120.0 });
    rig.drums.setPlayHead (&head);
    // A bar of 16 steps, 6000 samples each, in blocks that never end on a step.
    for (int b = 0; b < 94; ++b)
    {
        rig.block (1024);
        head.advance (1024);
        // The published step is the one in force at the block's last sample. Block 5 ends on
        // sample 6143, and 6143 / 6000 gives step 1. The last block ends on 96255, which gives 16
        // and wraps to step 0.
        const int lastStepInBlock = (((b + 1) * 1024 - 1) / 6000) % 16;
        EXPECT_EQ (rig.drums.currentStep.load(), lastStepInBlock) << b;
    }
    // Stopping must clear the step again; otherwise the last one would stay on display.
    head.setPlaying (false);
    rig.block (1024);
    EXPECT_EQ (rig.drums.currentStep.load(), -1);
    rig.drums.setPlayHead (nullptr);
}

TEST (DrumProcessor, ProcessBlockAllocatesNothing)
{
    DrumRig rig;
    rig.drums.loadPattern (1);
    tindertest::MovingPlayHead head (kRate, { .bpm = 174.0 });
    rig.drums.setPlayHead (&head);
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    // Room for the events is reserved up front, so the buffer need not grow while it is refilled
    // between measurements.
    midi.ensureSize (1024);
    rig.block (512); // first use
    // The sizes go beyond the 512 samples the rig was prepared with and include an empty block,
    // since neither may cause an allocation.
    for (int n : { 32, 512, 4096, 0, 441 })
    {
        midi.clear();
        // Twenty notes from 35 to 54 mix mapped and unmapped numbers. The offsets wrap inside the
        // block, and std::max keeps the modulo from dividing by zero when n is 0.
        for (int i = 0; i < 20; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (10, 35 + i, static_cast<juce::uint8> (100)), i * 7 % std::max (n, 1));
        rig.drums.pendingAuditions.fetch_or (0xffu);
        // The last argument tells JUCE to keep the memory it has when that is large enough.
        // Resizing also happens before the counter starts.
        buffer.setSize (2, n, false, false, true);
        tindertest::AllocationCounter counter;
        rig.drums.processBlock (buffer, midi);
        // Counting ends before the expectation, so that whatever the test framework allocates is
        // not charged to processBlock.
        counter.stop();
        EXPECT_EQ (counter.count(), 0u) << n;
        head.advance (n);
    }
    rig.drums.setPlayHead (nullptr);
}

TEST (DrumProcessor, SurvivesHostsThatMisbehave)
{
    DrumRig rig;
    rig.drums.loadPattern (1);

    // Rates of nothing, NaN or absurd size are ignored; the last usable one stays.
    for (const double rate : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), 1.0e12 })
        rig.drums.prepareToPlay (rate, 512);
    // The rig's constructor prepared the processor at 48 kHz, and none of the four calls may have
    // replaced that rate.
    EXPECT_EQ (rig.drums.getEngine().getSampleRate(), 48000.0f);

    // Transport nonsense: NaN or huge positions, tempo 0 or a billion.
    struct Case
    {
        std::optional<double> bpm, ppq;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto c : { Case { 0.0, 0.0 }, Case { 1.0e9, 0.0 }, Case { nan, 0.0 }, Case { 120.0, nan },
                          Case { 120.0, 1.0e300 }, Case { -5.0, -1.0e15 }, Case { HUGE_VAL, HUGE_VAL } })
    {
        tindertest::FakePlayHead head (tindertest::FakePlayHead::Transport { c.bpm, 4, 4, true, c.ppq });
        rig.drums.setPlayHead (&head);
        const auto out = rig.block (4096);
        EXPECT_TRUE (tindertest::allFinite (out.left) && tindertest::allFinite (out.right));
        // Whatever the position, the published step must be -1 or an index from 0 to 15, because
        // readers use it to pick a column.
        EXPECT_GE (rig.drums.currentStep.load(), -1);
        EXPECT_LT (rig.drums.currentStep.load(), 16);
    }
    rig.drums.setPlayHead (nullptr);

    // A buffer without channels is not written, but its hits still happen and time moves on.
    juce::AudioBuffer<float> none (0, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 38, static_cast<juce::uint8> (100)), 0);
    rig.drums.processBlock (none, midi);
    EXPECT_TRUE (rig.drums.getEngine().getSlot (2 * kSnare).active);
    // The hit began at sample 0, so after the block its time is 512 / 48000, about 0.0107 seconds.
    // A block that skipped the engine would leave it at 0.
    EXPECT_NEAR (rig.drums.getEngine().getSlot (2 * kSnare).time, 512.0f / 48000.0f, 1e-5f);

    // Huge blocks.
    const auto big = rig.block (100000);
    EXPECT_TRUE (tindertest::allFinite (big.left));
}

TEST (DrumProcessor, NonFiniteParameterValuesPlayAsTheirDefaults)
{
    DrumRig rig;
    const auto defaults = rig.drums.readKitSettings();
    // Writes NaN straight into the raw values that the audio side reads, bypassing the parameters'
    // own range conversion.
    for (const auto* id : { "v0Tune", "v3Pan", "drive", "volume", "swing" })
        rig.drums.parameters.getRawParameterValue (id)->store (std::numeric_limits<float>::quiet_NaN());
    const auto kit = rig.drums.readKitSettings();
    // NaN compares unequal to everything, itself included, so a value that slipped through would
    // fail these equality checks.
    EXPECT_EQ (kit.voices[0].tune, defaults.voices[0].tune);
    EXPECT_EQ (kit.voices[3].pan, -0.25f);
    EXPECT_EQ (kit.drive, 0.2f);
    EXPECT_EQ (kit.volume, -6.0f);
    EXPECT_EQ (kit.swing, 0.0f);
    const auto out = rig.note (36, 127, 0, 2048);
    EXPECT_TRUE (tindertest::allFinite (out.left));
    // Finite output alone could be silence; the peak shows that the kick still plays at a useful
    // level.
    EXPECT_GT (tindertest::peak (out.left), 0.1f);
}
