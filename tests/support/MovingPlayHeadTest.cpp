/*
 * Checks that a simulated host transport gives each rendered block the right musical position. A
 * small processor reads the play head in processBlock and echoes the position as a list entry, a
 * note number and an audio sample. The tests run it through renderBlocks, which advances the head
 * after each block, and compare the echoes with positions worked out by hand.
 */
#include "MovingPlayHead.h"
#include "TreeProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Reports what it reads from the play head at the start of each block as a note whose number is
// the block's whole quarter note, at sample 0, and writes the block's position into its output.
class PositionEcho final : public tindertest::TreeProcessor
{
public:
    PositionEcho() : TreeProcessor ("ECHO", {})
    {
        setPlayConfigDetails (0, 1, 48000.0, 512);
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        midi.clear();
        const auto position = getPlayHead() != nullptr ? getPlayHead()->getPosition() : juce::nullopt;
        // Returning before the push keeps positions empty while the transport is stopped, which
        // the second test relies on.
        if (! position || ! position->getIsPlaying())
            return;
        const double ppq = position->getPpqPosition().orFallback (-1.0);
        positions.push_back (ppq);
        // The mask keeps the note number within 0 to 127; the fallback of -1 becomes 127.
        midi.addEvent (juce::MidiMessage::noteOn (1, static_cast<int> (ppq) & 0x7f, 1.0f), 0);
        buffer.clear();
        buffer.setSample (0, 0, static_cast<float> (ppq));
    }

    std::vector<double> positions;
};
} // namespace

TEST (MovingPlayHead, BlocksSeeTheirOwnPositionEitherWayAHostComputesIt)
{
    for (auto mode : { tindertest::MovingPlayHead::Position::fromSamples, tindertest::MovingPlayHead::Position::runningSum })
    {
        PositionEcho processor;
        tindertest::MovingPlayHead head (48000.0, { .bpm = 120.0, .ppq = 2.0 }, mode);
        // 120 bpm at 48 kHz: a quarter note is 24000 samples, so blocks of 6000 are a sixteenth.
        const auto out = tindertest::renderBlocks (processor, head, 6000, 48000);
        ASSERT_EQ (processor.positions.size(), 8u);
        for (std::size_t i = 0; i < processor.positions.size(); ++i)
            EXPECT_NEAR (processor.positions[i], 2.0 + 0.25 * static_cast<double> (i), 1.0e-12) << i;
        ASSERT_EQ (out.midi.size(), 8u);
        // Block 4 starts at 4 * 6000 = 24000 samples, where the position is 2.0 + 4 * 0.25 = 3.0.
        EXPECT_EQ (out.midi[4].sample, 24000);
        EXPECT_EQ (out.midi[4].message.getNoteNumber(), 3);
        ASSERT_EQ (out.audio.size(), 1u);
        EXPECT_EQ (out.audio[0].size(), 48000u);
        EXPECT_FLOAT_EQ (out.audio[0][6000], 2.25f);
        EXPECT_EQ (processor.getPlayHead(), nullptr);
    }
}

TEST (MovingPlayHead, StoppedTransportStaysAndRelocationJumps)
{
    PositionEcho processor;
    tindertest::MovingPlayHead head (48000.0, { .bpm = 60.0 });
    head.setPlaying (false);
    tindertest::renderBlocks (processor, head, 512, 4096);
    EXPECT_TRUE (processor.positions.empty());
    EXPECT_EQ (head.ppq(), 0.0);

    head.setPlaying (true);
    head.relocate (16.0);
    tindertest::renderBlocks (processor, head, 48000, 48000);
    // One second at 60 bpm has moved the head from 16 to 17. setTempo anchors the position there
    // first, so the new tempo does not rescale time already played; one second at 120 bpm then
    // adds two quarter notes, giving 19.
    head.setTempo (120.0);
    tindertest::renderBlocks (processor, head, 48000, 48000);
    ASSERT_EQ (processor.positions.size(), 2u);
    EXPECT_EQ (processor.positions[0], 16.0);
    EXPECT_EQ (processor.positions[1], 17.0);
    EXPECT_EQ (head.ppq(), 19.0);
}
