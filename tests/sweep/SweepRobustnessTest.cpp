// The Sweep under conditions a host or a session file can create: bad input samples, bad
// parameter values, bad saved state, a bad play head, odd preparation, and the allocation-free
// audio path.
#include "SweepRig.h"

#include "FakePlayHead.h"
#include "HostAbuse.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <limits>

using sweeptest::Channels;
using sweeptest::SweepRig;

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using tindertest::steadyNoise;

// After whatever was done to it, the Sweep must give a finite, audible output from normal input,
// and its light must stay on the scale.
void expectHealthy (SweepRig& rig, const std::string& what)
{
    tindertest::expectHealthy (rig, what, 0.005);
    const float light = rig.sweep.lightLevel.load();
    // Both comparisons are false for NaN, so a NaN light fails here just as one outside 0 to 1
    // does.
    EXPECT_TRUE (light >= 0.0f && light <= 1.0f) << what;
}

// Busy settings: the follower, the LFO and a sharp filter all at work.
void busy (tindertest::PedalRig<SweepProcessor>& rig, int mode)
{
    // Values go in on each knob's own scale, such as mode 0 to 2 or rate 7, unlike the 0 to 1
    // scale that setValue takes.
    rig.set ("mode", static_cast<float> (mode));
    rig.set ("resonance", 1.0f);
    rig.set ("envelope", 1.0f);
    rig.set ("depth", 1.0f);
    rig.set ("rate", 7.0f);
    rig.set ("drive", 1.0f);
}
} // namespace

TEST (SweepRobustness, NonFiniteInputNeverPoisonsTheFilter)
{
    const auto cases = tindertest::nonFiniteInputs();
    for (const auto& c : cases)
        for (int mode = 0; mode < 3; ++mode)
        {
            // A fresh rig for each case and mode, so damage left by one cannot show up in the
            // next.
            SweepRig rig;
            busy (rig, mode);
            auto poisoned = steadyNoise (2048);
            c.apply (poisoned);
            // 2048 samples in blocks of 512 make four blocks, so state spoiled in one block would
            // carry over into the following ones.
            const auto output = rig.render (poisoned, 512);
            // Filtered only: nothing of the bad samples comes out.
            for (std::size_t ch = 0; ch < 2; ++ch)
                EXPECT_TRUE (tindertest::allFinite (output[ch])) << c.what << ", mode " << mode;
            // Plays on with the same rig and no new preparation: a NaN still held in the filter's
            // feedback would show up here.
            expectHealthy (rig, std::string (c.what) + ", mode " + std::to_string (mode));
        }
}

TEST (SweepRobustness, ALoneNaNCostsOneSampleOfTheDryPath)
{
    // Dry only: every other sample is the input itself, the bad one passes as the host gave it.
    SweepRig rig;
    busy (rig, 1);
    // Set after busy, so the filter still has its extreme settings while none of it may reach the
    // output.
    rig.set ("mix", 0.0f);
    auto input = steadyNoise (1024);
    input[0][200] = kNaN;
    const auto output = rig.render (input, 1024);
    for (std::size_t i = 0; i < 1024; ++i)
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            // NaN never equals itself, so ASSERT_EQ would fail on this sample. Only the left
            // channel is exempt: sample 200 on the right must still match its input.
            if (ch == 0 && i == 200)
                ASSERT_TRUE (std::isnan (output[ch][i]));
            else
                ASSERT_EQ (output[ch][i], input[ch][i]) << "channel " << ch << ", sample " << i;
        }
}

TEST (SweepRobustness, NonFiniteParameterValuesAreHarmless)
{
    // Hosts can send anything through setValue, and the parameter's own clamp lets NaN through.
    for (const char* id : { "mode", "cutoff", "resonance", "envelope", "sens", "sync", "rate", "depth", "shape",
                            "drive", "mix", "output" })
        for (float bad : { kNaN, kInf, -kInf })
        {
            SweepRig rig;
            busy (rig, 0);
            // At 0.7 both the dry and the filtered signal are in the output, so a fault in either
            // is seen. The "mix" case overwrites this value.
            rig.set ("mix", 0.7f);
            // Goes straight to the parameter, whose setValue takes a normalised value, so the bad
            // number arrives the way a host would send it.
            rig.sweep.parameters.getParameter (id)->setValue (bad);
            const auto output = rig.render (steadyNoise (4800), 480);
            EXPECT_TRUE (tindertest::allChannelsFinite (output)) << id << " = " << bad;
            // Back to the middle of the knob's range before the health check, which then tests for
            // lasting damage and not for the bad value itself.
            rig.sweep.parameters.getParameter (id)->setValue (0.5f);
            expectHealthy (rig, id);
        }
}

TEST (SweepRobustness, ANonsensePlayHeadIsHarmless)
{
    // The huge positions are finite, so a test for NaN and infinity alone lets them through, yet
    // 1.0e300 fits no integer type and has no fractional part left to take a phase from.
    const tindertest::FakePlayHead::Transport transports[] = {
        { std::numeric_limits<double>::quiet_NaN(), 4, 4, true, 3.0 },
        { 120.0, 4, 4, true, std::numeric_limits<double>::quiet_NaN() },
        { 120.0, 4, 4, true, std::numeric_limits<double>::infinity() },
        { 120.0, 4, 4, true, 1.0e300 },
        { 120.0, 4, 4, true, -1.0e300 },
        { 1.0e9, 0, 0, true, 5.0 },
        { 0.0, 1, std::numeric_limits<int>::max(), true, 5.0 },
        { 120.0, std::numeric_limits<int>::max(), 1, true, 5.0 },
        { 120.0, -7, -3, true, 2.0 },
        { {}, {}, {}, true, {} },
    };
    // Visits sync 1, 4, 7 and 10; with ten transports each, that makes 40 rigs.
    for (int sync = 1; sync < 13; sync += 3)
        for (const auto& t : transports)
        {
            SweepRig rig;
            busy (rig, 2);
            rig.set ("sync", static_cast<float> (sync));
            tindertest::FakePlayHead head (t);
            rig.sweep.setPlayHead (&head);
            const auto output = rig.render (steadyNoise (4800), 480);
            // The processor keeps a plain pointer, and head is destroyed before rig, so it must be
            // detached here. The health check then runs without a transport.
            rig.sweep.setPlayHead (nullptr);
            EXPECT_TRUE (tindertest::allChannelsFinite (output)) << "sync " << sync;
            expectHealthy (rig, "after a nonsense play head, sync " + std::to_string (sync));
        }
}

TEST (SweepRobustness, RandomBytesIntoSetStateInformation)
{
    SweepRig rig;
    // The callback plays a 480-sample block, so a restored state has to survive the audio path as
    // well as the parsing.
    tindertest::feedRandomStates (rig.sweep, 300, 4321, [&rig] { rig.render (steadyNoise (480), 480); });
    EXPECT_GE (rig.sweep.getCurrentProgram(), 0);
    // Random state may leave the pedal bypassed, dry or turned down. Without these three resets
    // the check could fail on a quiet output, or pass on the dry signal alone.
    rig.set ("bypass", 0.0f);
    rig.set ("mix", 1.0f);
    rig.set ("output", 0.0f);
    expectHealthy (rig, "after random state");
}

TEST (SweepRobustness, StateWithNonFiniteValuesIsHarmless)
{
    SweepRig rig;
    // 1e39 is an ordinary number as text but lies above the largest float, about 3.4e38, so it
    // overflows once narrowed to float.
    tindertest::setStateFromXml (
        rig.sweep, R"(<PEDAL program="3">
            <PARAM id="mode" value="nan"/><PARAM id="cutoff" value="inf"/><PARAM id="resonance" value="-inf"/>
            <PARAM id="envelope" value="nan"/><PARAM id="sens" value="1e39"/><PARAM id="sync" value="nan"/>
            <PARAM id="rate" value="nan"/><PARAM id="depth" value="inf"/><PARAM id="shape" value="nan"/>
            <PARAM id="drive" value="nan"/><PARAM id="mix" value="nan"/><PARAM id="output" value="nan"/></PEDAL>)");
    // The program number arrives even though the values beside it are bad, which shows that the
    // state was read and not rejected whole.
    EXPECT_EQ (rig.sweep.getCurrentProgram(), 3);
    const auto output = rig.render (steadyNoise (4800), 480);
    EXPECT_TRUE (tindertest::allChannelsFinite (output));
}

TEST (SweepRobustness, OddPreparationNeitherHangsNorBreaks)
{
    // Naming SweepRig as the rig type lets the local expectHealthy run, so the light is checked
    // after each preparation too.
    tindertest::forEachOddPreparation<SweepRig> ([] (SweepRig& rig, const auto&, const std::string& what) {
        expectHealthy (rig, what);
    });
}

TEST (SweepRobustness, ProcessesBeforeAnyPreparation)
{
    // Takes the bare processor type, since a SweepRig comes already prepared.
    tindertest::expectPlaysBeforePreparation<SweepProcessor> (0.01);
}

TEST (SweepRobustness, ProcessBlockAllocatesNothing)
{
    for (const auto& c : tindertest::hostBlockCases())
        for (int mode = 0; mode < 3; ++mode)
            for (int shape = 0; shape < 4; ++shape)
            {
                const auto allocations = tindertest::allocationsForBlocks<SweepProcessor> (c, [mode, shape] (auto& rig) {
                    busy (rig, mode);
                    rig.set ("shape", static_cast<float> (shape));
                    // Shape 0 runs with the LFO free, shapes 1 to 3 with it locked to quarter
                    // notes, so both ways of clocking it are counted.
                    rig.set ("sync", shape == 0 ? 0.0f : 6.0f);
                });
                EXPECT_EQ (allocations, 0u) << c.what << ", mode " << mode << ", shape " << shape;
            }
}
