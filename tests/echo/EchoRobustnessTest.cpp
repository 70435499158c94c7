// The Echo under conditions a host or a session file can create: bad input samples, bad
// parameter values, bad saved state, odd preparation, and the allocation-free audio path.
#include "EchoRig.h"

#include "FakePlayHead.h"
#include "Signals.h"
#include "HostAbuse.h"

#include <gtest/gtest.h>

#include <limits>
#include <span>

using echotest::Channels;
using echotest::EchoRig;
using tindertest::steadyNoise;

namespace
{
// NaN compares false with everything, so a clamp built from comparisons can hand it on, while
// infinities are caught by one. The tests below therefore try both kinds.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// After whatever was done to it, the Echo must give a finite output with audible echoes.
void expectHealthy (EchoRig& rig, const std::string& what)
{
    // These five are set here because the calling test may have left them at extreme values. At 48
    // kHz, 50 ms is 2400 samples, so the first echoes arrive well inside the 9600 rendered.
    rig.set ("time", 50.0f);
    rig.set ("sync", 0.0f);
    rig.set ("mix", 1.0f); // wet only: what comes out is echo
    rig.set ("bypass", 0.0f);
    rig.set ("hold", 0.0f);
    const auto output = rig.render (steadyNoise (9600), 480);
    for (std::size_t ch = 0; ch < 2; ++ch)
    {
        EXPECT_TRUE (tindertest::allFinite (output[ch])) << what << ", channel " << ch;
        // Silence is finite too, so the check above would pass an Echo that had gone dead. Only
        // the last 4800 samples are measured, which leaves the first half for the delay to fill
        // and settle.
        EXPECT_GT (tindertest::rms (std::span (output[ch]).last (4800)), 0.01) << what << ", channel " << ch;
    }
}
} // namespace

// A fresh rig for each value and mode keeps one poisoned loop from affecting the next case.
// Feedback of 1.05 is above unity, so whatever stays in the loop does not die away by itself.
TEST (EchoRobustness, RecoversFromNonFiniteInput)
{
    const float bad[] = { kNaN, kInf, -kInf };
    for (float value : bad)
        for (int mode = 0; mode < 4; ++mode)
        {
            EchoRig rig;
            rig.set ("mode", static_cast<float> (mode));
            rig.set ("feedback", 1.05f);
            auto poisoned = steadyNoise (4096);
            // The channels are hit in different blocks: with blocks of 512, sample 100 lies in the
            // first and sample 2000 in the fourth (1536 to 2047). Each channel is thus poisoned
            // while the other one's input is still good.
            poisoned[0][100] = value;
            poisoned[1][2000] = value;
            // The output of this render and the next is not checked. What counts is the state they
            // leave behind for expectHealthy.
            rig.render (poisoned, 512);
            rig.render (steadyNoise (48000), 512); // the poison comes round in the loop
            expectHealthy (rig, std::to_string (value) + ", mode " + std::to_string (mode));
        }
}

TEST (EchoRobustness, NonFiniteParameterValuesAreHarmless)
{
    // Hosts can send anything through setValue, and the parameter's own clamp lets NaN through.
    for (const char* id : { "mode", "sync", "time", "feedback", "tone", "wow", "width", "mix", "output", "hold", "bypass" })
        for (float bad : { kNaN, kInf, -kInf })
        {
            EchoRig rig;
            // setValue takes the normalised 0 to 1 value, so this bypasses the conversion from
            // plain values that the rig's set offers.
            rig.pedal.parameters.getParameter (id)->setValue (bad);
            const auto output = rig.render (steadyNoise (4800), 480);
            EXPECT_TRUE (tindertest::allChannelsFinite (output)) << id << " = " << bad;
            // The delay length needs its own check, because a finite output can hide a broken one:
            // a read that answers a NaN position with silence, as readHermite does, still sounds
            // finite.
            EXPECT_TRUE (std::isfinite (rig.pedal.getEngine().getDelaySamples())) << id << " = " << bad;
            // Puts the parameter back in range before the health check. expectHealthy sets only
            // time, sync, mix, bypass and hold, so an id such as "feedback" would otherwise keep
            // its bad value.
            rig.pedal.parameters.getParameter (id)->setValue (0.5f);
            expectHealthy (rig, id);
        }
}

TEST (EchoRobustness, HostTransportExtremesAreHarmless)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Six cases vary the tempo in 4/4, then three keep 120 and vary the time signature. 0/0 would
    // divide by zero, and the int limits would overflow if a bar's length were worked out in int.
    const tindertest::FakePlayHead::Transport cases[] = {
        { nan, 4, 4, true, 0.0 },     { inf, 4, 4, true, 0.0 },     { -inf, 4, 4, true, 0.0 },  { 0.0, 4, 4, true, 0.0 },
        { -1.0e300, 4, 4, true, 0.0 }, { 1.0e300, 4, 4, true, 0.0 }, { 120.0, 0, 0, true, 0.0 },
        { 120.0, std::numeric_limits<int>::max(), 1, true, 0.0 }, { 120.0, std::numeric_limits<int>::min(), 1, true, 0.0 },
    };
    // Sync 0 is Free and ignores the tempo, so it is left out. Choice 9 is 1/4 and 12 is one bar,
    // where the time signature matters; 13 is the last choice.
    for (const auto& c : cases)
        for (int sync : { 1, 9, 12, 13 })
        {
            EchoRig rig;
            tindertest::FakePlayHead head (c);
            rig.pedal.setPlayHead (&head);
            rig.set ("sync", static_cast<float> (sync));
            const auto output = rig.render (steadyNoise (4800), 480);
            EXPECT_TRUE (tindertest::allChannelsFinite (output));
            const double delay = rig.pedal.getEngine().getDelaySamples();
            // At 48 kHz these limits are 5 ms (240 samples) and 2.5 s (120000 samples). NaN fails
            // both comparisons, so no separate finite check is needed.
            EXPECT_GE (delay, 240.0);
            EXPECT_LE (delay, 120000.0);
            // The head is declared after the rig and so is destroyed first. Detaching it keeps the
            // processor from holding a dangling pointer.
            rig.pedal.setPlayHead (nullptr);
        }
}

TEST (EchoRobustness, RandomBytesIntoSetStateInformation)
{
    EchoRig rig;
    // One rig takes the whole series, so damage from one state can add to the next. The callback
    // accepts programs 0 to 7.
    tindertest::feedRandomStates (rig.pedal, 300, 4321, [&rig]
                                  { EXPECT_TRUE (juce::isPositiveAndBelow (rig.pedal.getCurrentProgram(), 8)); });
    expectHealthy (rig, "after random state");
}

TEST (EchoRobustness, StateWithNonFiniteValuesIsHarmless)
{
    EchoRig rig;
    // The program is the largest int, far past the eight presets, and has to come back as 0. The
    // value 1e39 is finite as a double but beyond float's range of about 3.4e38.
    tindertest::setStateFromXml (
        rig.pedal, R"(<ECHO program="2147483647">
            <PARAM id="mode" value="nan"/><PARAM id="sync" value="inf"/><PARAM id="time" value="-inf"/>
            <PARAM id="feedback" value="nan"/><PARAM id="tone" value="1e39"/><PARAM id="wow" value="nan"/>
            <PARAM id="width" value="nan"/><PARAM id="mix" value="nan"/><PARAM id="output" value="nan"/>
            <PARAM id="hold" value="nan"/></ECHO>)");
    EXPECT_EQ (rig.pedal.getCurrentProgram(), 0);
    const auto output = rig.render (steadyNoise (4800), 480);
    EXPECT_TRUE (tindertest::allChannelsFinite (output));
}

TEST (EchoRobustness, OddPreparationNeitherHangsNorBreaks)
{
    tindertest::forEachOddPreparation<EchoRig> ([] (EchoRig& rig, const auto& c, const std::string& what) {
        // Rates from 1 Hz up to, but not including, 2 MHz are kept; the engine falls back to 48000
        // for others. A NaN rate fails both comparisons and so counts as unusable.
        const bool usable = c.sampleRate >= 1.0 && c.sampleRate < 2.0e6;
        EXPECT_EQ (rig.pedal.getEngine().getSampleRate(), usable ? static_cast<float> (c.sampleRate) : 48000.0f) << c.sampleRate;
        expectHealthy (rig, what);
    });
}

TEST (EchoRobustness, ProcessesBeforeAnyPreparation)
{
    // A bare processor is used because the rig would already have prepared it.
    EchoProcessor echo;
    auto* mix = echo.parameters.getParameter ("mix");
    // Fully wet, so the level measured at the end comes from echoes and not from the input passing
    // through.
    mix->setValueNotifyingHost (mix->convertTo0to1 (1.0f));
    juce::AudioBuffer<float> buffer (2, 9600);
    const auto input = tindertest::noise (9600, 3, 0.3f);
    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, input.data(), 9600);
    juce::MidiBuffer midi;
    echo.processBlock (buffer, midi);
    EXPECT_TRUE (tindertest::allFinite (std::span (buffer.getReadPointer (0), 9600)));
    EXPECT_GT (tindertest::rms (std::span (buffer.getReadPointer (0) + 4800, 4800)), 0.01) << "the echo of Slapback";
}

TEST (EchoRobustness, OddBlocksAreHarmless)
{
    // One rig goes through all nine shapes, so a state upset by an empty block would show in a
    // later one or in the final health check.
    EchoRig rig;
    juce::MidiBuffer midi;
    for (int channels : { 0, 1, 2 })
        for (int samples : { 0, 1, 65536 })
        {
            juce::AudioBuffer<float> buffer (channels, samples);
            buffer.clear();
            rig.pedal.processBlock (buffer, midi);
            // Channel 0 can be read only if the buffer has one, and an empty block has no samples
            // to check.
            if (channels > 0 && samples > 0)
            {
                EXPECT_TRUE (tindertest::allFinite (std::span (buffer.getReadPointer (0), static_cast<std::size_t> (samples))));
            }
        }
    expectHealthy (rig, "after odd blocks");
}

TEST (EchoRobustness, ProcessBlockAllocatesNothing)
{
    for (int program = 0; program < 8; ++program)
        for (const bool monoIn : { false, true })
            for (const int block : { 512, 17, 8192 })
            {
                EchoRig rig;
                // This prepares again for blocks of 512, so it has to come before the warm-up call
                // below. The 8192 block is then larger than the size announced to the processor.
                if (monoIn)
                    echotest::useMonoInput (rig);
                rig.pedal.setCurrentProgram (program);
                // Hold and bypass are each switched on for one program only, which covers both
                // paths without multiplying the 48 combinations. They are set after the program so
                // that its recall cannot override them.
                rig.set ("hold", program == 5 ? 1.0f : 0.0f);
                rig.set ("bypass", program == 6 ? 1.0f : 0.0f);
                const auto head = tindertest::FakePlayHead::playing (133.0, 4.0, 7, 8);
                rig.pedal.setPlayHead (const_cast<tindertest::FakePlayHead*> (&head));
                juce::AudioBuffer<float> buffer (2, block);
                const auto input = tindertest::noise (static_cast<std::size_t> (block), 5, 0.4f);
                juce::MidiBuffer midi;
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom (ch, 0, input.data(), block);
                rig.pedal.processBlock (buffer, midi); // anything lazily made is made now

                EXPECT_EQ (tindertest::allocationsWhileProcessing (rig.pedal, buffer, false, 4), 0u)
                    << "program " << program << (monoIn ? ", mono in" : "") << ", block " << block;

                // Silencing a poisoned loop allocates nothing either.
                buffer.setSample (0, block / 2, kNaN);
                EXPECT_EQ (tindertest::allocationsWhileProcessing (rig.pedal, buffer, false, 4), 0u)
                    << "poisoned, program " << program << ", block " << block;
                // The head lives only for this pass of the loop, so the processor must let go of
                // it first.
                rig.pedal.setPlayHead (nullptr);
            }
}
