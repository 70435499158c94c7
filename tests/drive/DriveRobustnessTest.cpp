// The Drive under conditions a host or a session file can create: bad input samples, bad
// parameter values, bad saved state, odd preparation, and the allocation-free audio path.
#include "DriveRig.h"

#include "HostAbuse.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <limits>

using drivetest::Channels;
using drivetest::DriveRig;
using drivetest::kLatency;

namespace
{
// NaN fails every ordered comparison, which is how it slips through a clamp built from less-than
// tests.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using tindertest::steadyNoise;

// After whatever was done to it, the Drive must give a finite, audible output from normal input.
void expectHealthy (DriveRig& rig, const std::string& what)
{
    // The 0.01 is kept in this one place so that the tests below judge the Drive by the same
    // figure.
    tindertest::expectHealthy (rig, what, 0.01);
}
} // namespace

TEST (DriveRobustness, RecoversFromNonFiniteAndHugeInput)
{
    // The pedals' bad input, and a level the drive stages would carry beyond the float range.
    auto cases = tindertest::nonFiniteInputs();
    // 3.0e38 is still finite, under the float limit of about 3.4e38, so a check of the input alone
    // lets it pass; 60 dB of drive multiplies it by 1000. Only the left channel is filled.
    cases.insert (cases.begin() + 3, { "beyond float range after the drive",
                                       [] (Channels& c) { std::fill (c[0].begin(), c[0].end(), 3.0e38f); } });
    for (const auto& c : cases)
        for (int mode = 0; mode < 4; ++mode)
        {
            // A fresh rig for each pair of input and mode keeps damage from one case out of the
            // next.
            DriveRig rig;
            rig.set ("mode", static_cast<float> (mode));
            rig.set ("drive", 60.0f);
            // Low keep brings its recursive filters into play: a NaN that reaches such a filter's
            // memory would stay there for good.
            rig.set ("lowkeep", 100.0f);
            auto poisoned = steadyNoise (2048);
            c.apply (poisoned);
            rig.render (poisoned, 512);
            // The check runs on the same rig, because what the bad block left in its state is the
            // point.
            expectHealthy (rig, std::string (c.what) + ", mode " + std::to_string (mode));
        }
}

TEST (DriveRobustness, ALoneNaNCostsOneSampleNotTheBlock)
{
    DriveRig rig;
    // At mix 0 the output is the delayed input alone, so each sample can be compared exactly.
    rig.set ("mix", 0.0f);
    auto input = steadyNoise (1024);
    input[0][200] = kNaN;
    // One block of 1024 holds the whole input, so dropping the entire block would show at once.
    const auto output = rig.render (input, 1024);
    for (std::size_t i = 0; i < 1024; ++i)
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            // The NaN at 200 comes out at 200 + 61 = 261, and on the left channel only; there a
            // zero is expected in its place.
            const bool lost = ch == 0 && i == 200 + kLatency;
            const float expected = lost || i < kLatency ? 0.0f : input[ch][i - kLatency];
            ASSERT_EQ (output[ch][i], expected) << "channel " << ch << ", sample " << i;
        }
}

TEST (DriveRobustness, NonFiniteParameterValuesAreHarmless)
{
    // Hosts can send anything through setValue, and the parameter's own clamp lets NaN through.
    for (const char* id : { "mode", "drive", "tone", "level", "mix", "bias", "lowkeep", "gate", "bits", "crushrate" })
        for (float bad : { kNaN, kInf, -kInf })
        {
            DriveRig rig;
            // Crush is chosen so that bits and crushrate affect the sound while they hold the bad
            // value.
            rig.set ("mode", 3.0f);
            rig.drive.parameters.getParameter (id)->setValue (bad);
            // The bad value counts as an end of its range: the pedal keeps sounding meanwhile.
            const auto output = rig.render (steadyNoise (4800), 480);
            EXPECT_TRUE (tindertest::allChannelsFinite (output)) << id << " = " << bad;
            // Only the second half of the render is measured, which leaves the first 2400 samples
            // for settling.
            EXPECT_GT (tindertest::rms (std::span (output[0]).last (2400)), 1.0e-3) << id << " = " << bad;
            // A normal value is then put back, to show that the bad one did not stick in the audio
            // state.
            rig.drive.parameters.getParameter (id)->setValue (0.5f);
            expectHealthy (rig, id);
        }
}

TEST (DriveRobustness, RandomBytesIntoSetStateInformation)
{
    DriveRig rig;
    tindertest::feedRandomStates (rig.drive, 300, 1234, [] {});
    EXPECT_GE (rig.drive.getCurrentProgram(), 0);
    expectHealthy (rig, "after random state");
}

TEST (DriveRobustness, StateWithNonFiniteValuesIsHarmless)
{
    DriveRig rig;
    // 1e39 fits a double but not a float, so it covers a number that becomes infinite only when
    // narrowed.
    tindertest::setStateFromXml (
        rig.drive, R"(<PEDAL program="3">
            <PARAM id="mode" value="nan"/><PARAM id="drive" value="inf"/><PARAM id="tone" value="-inf"/>
            <PARAM id="mix" value="nan"/><PARAM id="bits" value="1e39"/><PARAM id="crushrate" value="nan"/>
            <PARAM id="level" value="nan"/><PARAM id="gate" value="nan"/><PARAM id="lowkeep" value="nan"/>
            <PARAM id="bias" value="nan"/></PEDAL>)");
    // The program number is still taken over: bad values do not make the whole state be refused.
    EXPECT_EQ (rig.drive.getCurrentProgram(), 3);
    const auto output = rig.render (steadyNoise (4800), 480);
    // Only finiteness is asked for, since ten parameters hold replaced values at once and no
    // particular loudness follows from that.
    EXPECT_TRUE (tindertest::allChannelsFinite (output));
}

TEST (DriveRobustness, OddPreparationNeitherHangsNorBreaks)
{
    tindertest::forEachOddPreparation<DriveRig> ([] (DriveRig& rig, const auto& c, const std::string& what) {
        // The latency must not depend on the rate or block size, however odd they are.
        EXPECT_EQ (rig.drive.getLatencySamples(), kLatency) << c.sampleRate << ", " << c.blockSize;
        expectHealthy (rig, what);
    });
}

TEST (DriveRobustness, ProcessesBeforeAnyPreparation)
{
    // The helper gets the processor type and not a DriveRig, because a rig comes already prepared.
    tindertest::expectPlaysBeforePreparation<DriveProcessor> (0.01);
}

TEST (DriveRobustness, ProcessBlockAllocatesNothing)
{
    using Path = DriveProcessor::OversamplingPath;
    // Each block case runs eight times: four modes on each of the two oversampling paths.
    for (const auto& c : tindertest::hostBlockCases())
        for (int mode = 0; mode < 4; ++mode)
            for (const auto path : { Path::polyphase, Path::juce })
            {
                const auto allocations = tindertest::allocationsForBlocks<DriveProcessor> (c, [mode, path] (auto& rig) {
                    rig.pedal.setOversamplingPath (path);
                    rig.set ("mode", static_cast<float> (mode));
                    // Low keep and the gate are off by default, so they are switched on to have
                    // their code counted too.
                    rig.set ("lowkeep", 100.0f);
                    rig.set ("gate", 0.5f);
                });
                // The audio thread has a deadline, and an allocation can wait on a lock, so even
                // one is too many.
                EXPECT_EQ (allocations, 0u) << c.what << ", mode " << mode << (path == Path::juce ? ", JUCE's oversampler" : "");
            }
}
