// The pedal processor base: programs, buses, the block it hands to the pedal and the transport.
#include "TestPedal.h"

#include "AllocationCounter.h"
#include "FakePlayHead.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

using pedaltest::TestPedal;

// A fresh pedal must already hold the first preset's values, without a call to setCurrentProgram.
TEST (PedalProcessor, NewInstanceHoldsPresetZeroWithBypassOff)
{
    TestPedal pedal;
    EXPECT_EQ (pedal.getCurrentProgram(), 0);
    EXPECT_EQ (pedal.value ("mode"), 0.0f);
    EXPECT_FLOAT_EQ (pedal.value ("drive"), 12.0f);
    EXPECT_EQ (pedal.value ("bits"), 8.0f);
    EXPECT_EQ (pedal.value ("bypass"), 0.0f);
    EXPECT_EQ (pedal.getName(), "Tindervale Test Pedal");
    EXPECT_EQ (pedal.getNumPrograms(), 3);
    EXPECT_EQ (pedal.getBypassParameter(), pedal.parameters.getParameter ("bypass"));
    EXPECT_FALSE (pedal.acceptsMidi());
    EXPECT_FALSE (pedal.producesMidi());
}

TEST (PedalProcessor, RecallResetsUnlistedValuesSnapsListedOnesAndKeepsBypass)
{
    struct Case
    {
        int program;
        float mode, drive, bits;
    };
    // The rows build on each other, as one pedal goes through them in order. The last row repeats
    // program 0, so its edited bits value returns to 8 only if recalling the current program is
    // not skipped as a no-op.
    const Case cases[] = {
        { 1, 1.0f, 60.0f, 6.0f },  // drive 100 clamps to the range, bits 6.4 snaps to its step
        { 2, 2.0f, 30.0f, 8.0f },  // the unknown pair is skipped, the rest still applies
        { 0, 0.0f, 12.0f, 8.0f },
        { 0, 0.0f, 12.0f, 8.0f },  // choosing the current program recalls it again
    };

    TestPedal pedal;
    // Set once before the loop, so the bypass has to survive all four recalls.
    pedal.set ("bypass", 1.0f);
    for (const auto& c : cases)
    {
        pedal.set ("bits", 14.0f); // an edit the recall must undo
        pedal.setCurrentProgram (c.program);
        EXPECT_EQ (pedal.getCurrentProgram(), c.program);
        EXPECT_EQ (pedal.value ("mode"), c.mode) << c.program;
        EXPECT_FLOAT_EQ (pedal.value ("drive"), c.drive) << c.program;
        EXPECT_EQ (pedal.value ("bits"), c.bits) << c.program;
        EXPECT_EQ (pedal.value ("bypass"), 1.0f) << "recall switched the bypass off";
    }
}

TEST (PedalProcessor, ProgramIndicesOutOfRangeChangeNothing)
{
    TestPedal pedal;
    pedal.setCurrentProgram (2);
    // Differs from the 30 that program 2 sets, so a bad index that recalled the current program
    // again would be noticed, not just one that switched to another.
    pedal.set ("drive", 41.0f);
    // 3 is the first index past the three programs. The extremes would expose index arithmetic
    // that overflows.
    for (int index : { 3, 8, -1, INT_MIN, INT_MAX })
    {
        pedal.setCurrentProgram (index);
        EXPECT_EQ (pedal.getCurrentProgram(), 2) << index;
        EXPECT_FLOAT_EQ (pedal.value ("drive"), 41.0f) << index;
        EXPECT_EQ (pedal.getProgramName (index), "") << index;
    }
    // This is the name of the preset at the valid index 1, not an error text; a bad index gives an
    // empty name.
    EXPECT_EQ (pedal.getProgramName (1), "Out of range");
}

namespace
{
// Describes a layout with exactly one input bus and one output bus.
juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

TEST (PedalProcessor, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool supported;
    };
    // Mono may widen to stereo, but stereo may not be folded down to mono. A disabled bus on
    // either side is refused, as is a set of more than two channels.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::stereo(), Set::createLCR(), false },
        { Set::quadraphonic(), Set::stereo(), false },
    };
    TestPedal pedal;
    // This asks about a layout without applying it, so one pedal can serve all the rows.
    for (const auto& c : cases)
        EXPECT_EQ (pedal.checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

namespace
{
// A pedal on a given layout, prepared, with a block whose left input is a ramp.
struct BlockFixture
{
    // The buffer's channel count is passed separately from the layout, which lets a test hand over
    // fewer channels than the layout promises. The left ramp puts 0.1 at sample 10, and the -1 in
    // a second channel makes it obvious when that channel was not overwritten.
    BlockFixture (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out, int channels)
        : buffer (channels, 64)
    {
        EXPECT_TRUE (pedal.setBusesLayout (layoutOf (in, out)));
        // The layout is set first, so the pedal is prepared with its channels already settled.
        pedal.prepareToPlay (44100.0, 64);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (ch, i, ch == 0 ? 0.01f * static_cast<float> (i) : -1.0f);
        // Gives the block an event, so that finding the MIDI buffer empty afterwards means it was
        // cleared.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
    }

    TestPedal pedal;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
} // namespace

TEST (PedalProcessor, MonoInputFeedsBothSidesOfAStereoOutput)
{
    BlockFixture f (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), 2);
    f.pedal.processBlock (f.buffer, f.midi);
    ASSERT_TRUE (f.pedal.hadRight);
    EXPECT_EQ (f.pedal.samples, 64);
    // The right channel held -1 throughout before the call, so equality shows that the mono input
    // was copied over it.
    EXPECT_EQ (f.pedal.seenRight, f.pedal.seenLeft);
    EXPECT_FLOAT_EQ (f.pedal.seenLeft[10], 0.1f);
    EXPECT_TRUE (f.midi.isEmpty()) << "the pedals pass on no MIDI";
    EXPECT_EQ (f.pedal.preparedRate, 44100.0);
    EXPECT_EQ (f.pedal.preparedBlock, 64);
    EXPECT_EQ (f.pedal.lightLevel.load(), 0.25f);
}

TEST (PedalProcessor, MonoLayoutHandsANullRightChannel)
{
    BlockFixture f (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), 1);
    f.pedal.processBlock (f.buffer, f.midi);
    EXPECT_EQ (f.pedal.calls, 1);
    EXPECT_FALSE (f.pedal.hadRight);
    // The pedal is still handed its left input when the right pointer is null.
    EXPECT_FLOAT_EQ (f.pedal.seenLeft[10], 0.1f);
}

TEST (PedalProcessor, StereoLayoutWithAOneChannelBufferHandsANullRightChannel)
{
    // Only the buffer says how many channels there really are; reading a second one would run
    // off its end.
    BlockFixture f (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), 1);
    f.pedal.processBlock (f.buffer, f.midi);
    EXPECT_EQ (f.pedal.calls, 1);
    EXPECT_FALSE (f.pedal.hadRight);
}

TEST (PedalProcessor, NoInputChannelsGiveTheProcessAClearedBuffer)
{
    TestPedal pedal;
    // The pedal normally refuses a layout with its input disabled, so this must be set before the
    // bus is switched off.
    pedal.acceptAnyLayout = true;
    pedal.getBus (true, 0)->enable (false);
    // Confirms that the bus really went away; with an input still present, the block would test
    // something else.
    ASSERT_EQ (pedal.getTotalNumInputChannels(), 0);
    juce::AudioBuffer<float> buffer (2, 32);
    // Stands for leftovers in a buffer that carries no input. The process must see zeros in place
    // of the 0.7.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.7f, 32);
    juce::MidiBuffer midi;
    pedal.processBlock (buffer, midi);
    ASSERT_TRUE (pedal.hadRight);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ (pedal.seenLeft[static_cast<std::size_t> (i)] + pedal.seenRight[static_cast<std::size_t> (i)], 0.0f);
}

TEST (PedalProcessor, ZeroLengthAndChannelLessBlocksAreSafe)
{
    TestPedal pedal;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> empty (2, 0);
    pedal.processBlock (empty, midi);
    // A block of no samples still reaches the pedal when it has channels. That is the single call
    // counted at the end, as the channel-less block adds none.
    EXPECT_EQ (pedal.samples, 0);
    juce::AudioBuffer<float> none (0, 16);
    pedal.processBlock (none, midi);
    EXPECT_EQ (pedal.calls, 1) << "a buffer without channels has nothing to process";
}

TEST (PedalProcessor, HostBypassRunsTheBlockWithThePedalBypassed)
{
    TestPedal pedal;
    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();
    juce::MidiBuffer midi;
    pedal.processBlockBypassed (buffer, midi);
    // Bypassing still runs the pedal's own process, which is told about the bypass instead of
    // being skipped.
    EXPECT_EQ (pedal.calls, 1);
    EXPECT_TRUE (pedal.bypassedInProcess);
    pedal.processBlock (buffer, midi);
    EXPECT_FALSE (pedal.bypassedInProcess) << "the host's bypass lasts one call only";
    // The bypass parameter lasts, unlike the host's bypass, so an ordinary processBlock now
    // reports bypassed too.
    pedal.set ("bypass", 1.0f);
    pedal.processBlock (buffer, midi);
    EXPECT_TRUE (pedal.bypassedInProcess);
}

TEST (PedalProcessor, PreparationKeepsTheLastUsableRateAndBlockSize)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double rate;
        int block;
        double preparedRate;
        int preparedBlock;
    };
    // Applied in order to one pedal: each bad value leaves the one before it in force.
    const Case cases[] = {
        { 44100.0, 64, 44100.0, 64 },
        { 0.0, 0, 44100.0, 64 },
        { nan, -5, 44100.0, 64 },
        { -48000.0, INT_MIN, 44100.0, 64 },
        { 0.5, 128, 44100.0, 128 },
        { 1.0e9, 1 << 20, 44100.0, pedal::Processor::kMaxChunkSamples },
        { 192000.0, 1, 192000.0, 1 },
    };
    // Declared outside the loop because the rows depend on what earlier ones left in force.
    TestPedal pedal;
    EXPECT_EQ (pedal.getPreparedSampleRate(), 48000.0) << "usable before any preparation";
    EXPECT_EQ (pedal.getPreparedBlockSize(), 512);
    for (const auto& c : cases)
    {
        pedal.prepareToPlay (c.rate, c.block);
        EXPECT_EQ (pedal.preparedRate, c.preparedRate) << c.rate << ", " << c.block;
        EXPECT_EQ (pedal.preparedBlock, c.preparedBlock) << c.rate << ", " << c.block;
        EXPECT_EQ (pedal.getPreparedSampleRate(), c.preparedRate);
        EXPECT_EQ (pedal.getPreparedBlockSize(), c.preparedBlock);
    }
}

TEST (PedalProcessor, LongBlocksComeInPiecesOfThePreparedSizeWithTheTransportMovedOn)
{
    struct Case
    {
        bool prepare;
        int block;
        int expectedPiece;
    };
    const Case cases[] = {
        { true, 512, 512 },
        { false, 512, 512 }, // never prepared: the initial block size
        { true, 100000, 8192 },
    };
    for (const auto& c : cases)
    {
        // A new pedal for each row, since the unprepared case needs one that has not been through
        // prepareToPlay.
        TestPedal pedal;
        auto head = tindertest::FakePlayHead::playing (120.0, 4.0);
        pedal.setPlayHead (&head);
        if (c.prepare)
            pedal.prepareToPlay (48000.0, c.block);
        // Five full pieces and a short one: 3000 samples for pieces of 512, and 41400 for pieces
        // of 8192. The remainder checks that the tail is neither dropped nor padded.
        const int numSamples = 5 * c.expectedPiece + 440;
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        juce::MidiBuffer midi;
        pedal.processBlock (buffer, midi);

        // Stops the test on a wrong count, as the expectations below are worked out for exactly
        // six pieces.
        ASSERT_EQ (pedal.pieces.size(), 6u) << c.block;
        for (std::size_t k = 0; k < pedal.pieces.size(); ++k)
        {
            const int start = static_cast<int> (k) * c.expectedPiece;
            // Compares addresses, not contents: the pieces must point into the caller's own
            // buffer, so the work is done in place.
            EXPECT_EQ (pedal.pieces[k].left, buffer.getReadPointer (0) + start);
            EXPECT_EQ (pedal.pieces[k].length, k < 5 ? c.expectedPiece : 440);
            // 120 bpm at 48 kHz: 24000 samples per quarter.
            EXPECT_DOUBLE_EQ (pedal.pieces[k].ppq, 4.0 + start / 24000.0);
        }
        // The play head is declared after the pedal and so destroyed before it. Detaching it here
        // keeps the pedal from holding a dangling pointer.
        pedal.setPlayHead (nullptr);
    }
}

TEST (PedalProcessor, APieceWhoseStateWentNonFiniteIsResetAndSilencedAlone)
{
    TestPedal pedal;
    pedal.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 192);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 192);
    // The block splits into three pieces of 64, and the second call covers samples 64 to 127.
    // Those must come out as zero, while both neighbours keep their 0.5.
    pedal.poisonedCall = 2;
    juce::MidiBuffer midi;
    pedal.processBlock (buffer, midi);
    // One reset is enough: the third piece runs on the cleared state and comes out normally.
    EXPECT_EQ (pedal.resets, 1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 192; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), i >= 64 && i < 128 ? 0.0f : 0.5f) << ch << ", " << i;
}

TEST (PedalProcessor, ProcessRunsWithDenormalsFlushedAndTheCallerKeepsItsMode)
{
    // A pedal's decaying filters and tails would otherwise crawl through subnormal numbers, which
    // cost many times a normal operation on most processors.
    TestPedal pedal;
    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();
    juce::MidiBuffer midi;
    // The thread has to start with denormals enabled, or the check after the block could not tell
    // a restored mode from an untouched one.
    ASSERT_FALSE (juce::FloatVectorOperations::areDenormalsDisabled());
    pedal.processBlock (buffer, midi);
    EXPECT_TRUE (pedal.denormalsOffInProcess);
    EXPECT_FALSE (juce::FloatVectorOperations::areDenormalsDisabled());
}

TEST (PedalProcessor, TransportFromThePlayHead)
{
    using Transport = tindertest::FakePlayHead::Transport;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Three depths of missing information: no play head, a head without a position, and a head
    // whose position may have empty fields. The first three rows expect the same defaults from
    // each.
    enum class Head { none, noPosition, reports };
    struct Case
    {
        const char* what;
        Head head;
        Transport host;
        double bpm;
        int numerator, denominator;
        bool playing;
        double ppq;
    };
    // A positive finite tempo is clamped to 20 to 400, so 10 becomes 20 and 999 becomes 400. Zero,
    // negative and non-finite tempos become 120 instead of being clamped. Meter parts are raised
    // to at least 1. Playing counts only with a finite position: without one, the transport reads
    // as stopped at 0.
    const Case cases[] = {
        { "no play head", Head::none, {}, 120.0, 4, 4, false, 0.0 },
        { "no position", Head::noPosition, {}, 120.0, 4, 4, false, 0.0 },
        { "nothing in the position", Head::reports, {}, 120.0, 4, 4, false, 0.0 },
        { "slow tempo", Head::reports, { 10.0, 3, 4, true, 1.5 }, 20.0, 3, 4, true, 1.5 },
        { "fast tempo", Head::reports, { 999.0, 7, 8, true, 2.0 }, 400.0, 7, 8, true, 2.0 },
        { "meter 0/0", Head::reports, { 90.0, 0, 0, false, 0.0 }, 90.0, 1, 1, false, 0.0 },
        { "negative meter", Head::reports, { 90.0, -3, -8, false, 0.0 }, 90.0, 1, 1, false, 0.0 },
        { "playing without position", Head::reports, { 140.0, 4, 4, true, std::nullopt }, 140.0, 4, 4, false, 0.0 },
        { "NaN tempo and position", Head::reports, { nan, 4, 4, true, nan }, 120.0, 4, 4, false, 0.0 },
        { "infinite tempo", Head::reports, { inf, 4, 4, false, 0.0 }, 120.0, 4, 4, false, 0.0 },
        { "zero tempo", Head::reports, { 0.0, 4, 4, false, 0.0 }, 120.0, 4, 4, false, 0.0 },
        { "negative tempo", Head::reports, { -90.0, 4, 4, false, 0.0 }, 120.0, 4, 4, false, 0.0 },
    };

    for (const auto& c : cases)
    {
        TestPedal pedal;
        tindertest::FakePlayHead head;
        // For noPosition the head is attached but left without a transport.
        if (c.head == Head::reports)
            head.set (c.host);
        pedal.setPlayHead (c.head == Head::none ? nullptr : &head);

        juce::AudioBuffer<float> buffer (2, 8);
        juce::MidiBuffer midi;
        pedal.processBlock (buffer, midi);
        const auto& t = pedal.transport;
        EXPECT_EQ (t.bpm, c.bpm) << c.what;
        EXPECT_EQ (t.numerator, c.numerator) << c.what;
        EXPECT_EQ (t.denominator, c.denominator) << c.what;
        EXPECT_EQ (t.isPlaying, c.playing) << c.what;
        EXPECT_EQ (t.ppqPosition, c.ppq) << c.what;
        // The head goes out of scope before the pedal does, so it is detached first.
        pedal.setPlayHead (nullptr);
    }
}

TEST (PedalProcessor, ProcessBlockAllocatesNothing)
{
    TestPedal pedal;
    auto head = tindertest::FakePlayHead::playing (128.0, 4.0);
    pedal.setPlayHead (&head);
    pedal.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    // Room for the event is reserved before counting starts, as are the preparation and the audio
    // buffer, so the count covers the two process calls alone.
    midi.ensureSize (64);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);

    tindertest::AllocationCounter counter;
    pedal.processBlock (buffer, midi);
    pedal.processBlockBypassed (buffer, midi);
    // Counting ends before the expectation, so allocations made by the test framework are not
    // charged to the pedal.
    counter.stop();
    EXPECT_EQ (counter.count(), 0u);
    pedal.setPlayHead (nullptr);
}
