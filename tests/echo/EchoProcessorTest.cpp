// What a host and a player see of the Echo: identity, parameters and texts, programs, the sync
// table, tap tempo, saved state and the tempo flash.
#include "EchoParameters.h"
#include "EchoRig.h"

#include "FakePlayHead.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using echotest::EchoRig;

// A fresh instance holds the values of program 0, not the layout's defaults. Wow shows the
// difference: it is 0.1 here, while StateTable gets its default of 0.3 for a parameter the state
// lacks.
TEST (EchoProcessor, NewInstanceHoldsSlapback)
{
    EchoProcessor echo;
    struct Expected
    {
        const char* id;
        float value;
    };
    const Expected expected[] = {
        { "mode", 0.0f },  { "sync", 0.0f }, { "time", 95.0f }, { "feedback", 0.0f }, { "tone", 0.6f },  { "wow", 0.1f },
        { "width", 0.3f }, { "mix", 0.45f }, { "output", 0.0f }, { "hold", 0.0f },    { "bypass", 0.0f },
    };
    // The tolerance grows with values above 1: time may be off by 0.0095 at 95 ms, while values up
    // to 1 get 0.0001.
    for (const auto& e : expected)
        EXPECT_NEAR (echo.parameters.getRawParameterValue (e.id)->load(), e.value, 1.0e-4f * std::max (1.0f, e.value)) << e.id;

    EXPECT_EQ (echo.getCurrentProgram(), 0);
    EXPECT_EQ (echo.getProgramName (0), "Slapback");
    EXPECT_EQ (echo.getName(), "Tindervale Echo");
    EXPECT_EQ (echo.getTailLengthSeconds(), 12.0);
    EXPECT_FALSE (echo.acceptsMidi());
    EXPECT_FALSE (echo.producesMidi());
    EXPECT_EQ (echo.getBypassParameter(), echo.parameters.getParameter ("bypass"));
    // This type name is also the tag of the saved XML, which a restore checks, so changing it
    // would affect states that are already stored.
    EXPECT_EQ (echo.parameters.state.getType().toString(), "ECHO");
}

// The order is part of the contract, because a host may address a parameter by its index. A new
// parameter in the middle shifts all that follow it.
TEST (EchoProcessor, ParametersInHostOrderWithTheirRangesAndTexts)
{
    EchoProcessor echo;
    const char* ids[] = { "mode", "sync", "time", "feedback", "tone", "wow", "width", "mix", "output", "hold", "bypass" };
    const auto& list = echo.getParameters();
    // Stops the test here on a mismatch, since the loop below indexes ids by the size of the
    // processor's list.
    ASSERT_EQ (list.size(), static_cast<int> (std::size (ids)));
    // The list hands out base class pointers, and the ID exists only on
    // AudioProcessorParameterWithID, hence the cast.
    for (int i = 0; i < list.size(); ++i)
        EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (list[i])->paramID, ids[i]);

    struct Case
    {
        const char* id;
        float normalised;
        const char* text;
    };
    // Inputs are normalised positions from 0 to 1, not values. Time is skewed: its midpoint reads
    // 400 ms, whereas a linear range from 5 to 2500 ms would give about 1252 ms there.
    const Case cases[] = {
        { "time", 0.5f, "400 ms" },   { "time", 0.0f, "5 ms" },     { "time", 1.0f, "2.50 s" },
        { "feedback", 1.0f, "110 %" }, { "width", 1.0f, "150 %" },   { "output", 1.0f, "+6.0 dB" },
        { "output", 0.0f, "-24.0 dB" }, { "mode", 1.0f, "Ping-pong" }, { "sync", 0.0f, "Free" },
        { "sync", 1.0f, "2 bars" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (echo.parameters.getParameter (c.id)->getText (c.normalised, 0), c.text) << c.id << " " << c.normalised;

    // The lists are built once and handed out again.
    EXPECT_EQ (&echo::getSyncChoices(), &echo::getSyncChoices());
    // Compares addresses, not contents: a list rebuilt on each call and returned by value would
    // not even compile here.
    EXPECT_EQ (&echo::getPresets(), &echo::getPresets());
    // Fourteen choices give the indices 0 (Free) to 13 (2 bars), the same limits to which
    // syncIndexOf clamps in SyncTable.
    EXPECT_EQ (echo::getSyncChoices().size(), 14);
    EXPECT_EQ (echo::getPresets().size(), 8u);
}

// The unit is chosen before rounding: 999.6 is below 1000, so it stays in milliseconds and rounds
// to "1000 ms", while 1000.0 switches to seconds with two decimals. The tie at 94.5 goes to 94, so
// halves are not simply rounded up.
TEST (EchoProcessor, TimeText)
{
    struct Case
    {
        float value;
        const char* text;
    };
    const Case cases[] = { { 375.0f, "375 ms" }, { 999.0f, "999 ms" }, { 999.6f, "1000 ms" }, { 1000.0f, "1.00 s" },
                           { 1250.0f, "1.25 s" }, { 2500.0f, "2.50 s" }, { 5.0f, "5 ms" }, { 94.5f, "94 ms" } };
    // The second argument does not cut the text: with 3 passed, "375 ms" still comes back whole.
    for (const auto& c : cases)
        EXPECT_EQ (echo::timeText (c.value, 3), c.text) << c.value;
}

// Recalls every program in turn and checks each value its preset lists against the live parameter.
// Parameters a preset leaves out are not checked here; RecallsLeaveBypassAloneAndResetTheRest
// covers those.
TEST (EchoProcessor, PresetsNameOnlyParametersOfTheLayout)
{
    EchoProcessor echo;
    const auto& presets = echo::getPresets();
    const char* names[] = { "Slapback",       "Dub Echo",  "Clean Quarter", "Ping-Pong Eighths",
                            "Triplet Groove", "Tape Wash", "Runaway",       "Doubler" };
    ASSERT_EQ (echo.getNumPrograms(), 8);
    for (int i = 0; i < 8; ++i)
    {
        const auto& preset = presets[static_cast<std::size_t> (i)];
        EXPECT_EQ (echo.getProgramName (i), names[i]);
        echo.setCurrentProgram (i);
        EXPECT_EQ (echo.getCurrentProgram(), i);
        for (const auto& [id, value] : preset.values)
        {
            // Must come before the next check, as getRawParameterValue returns null for an unknown
            // ID and the result is dereferenced there.
            ASSERT_NE (echo.parameters.getParameter (id), nullptr) << preset.name << ": " << id;
            // The magnitude is used for the tolerance because values can be negative, such as
            // Runaway's output of -3 dB.
            EXPECT_NEAR (echo.parameters.getRawParameterValue (id)->load(), value, 1.0e-3f * std::max (1.0f, std::abs (value)))
                << preset.name << ": " << id;
        }
    }
    // Asking for a name outside 0 to 7 gives an empty text, at both ends of the list.
    EXPECT_EQ (echo.getProgramName (8), "");
    EXPECT_EQ (echo.getProgramName (-1), "");
}

// A recall first has to bring back defaults for what the preset does not list, otherwise settings
// of the previous program would leak into the next. Bypass is the exception: switching programs
// must not switch the effect back on.
TEST (EchoProcessor, RecallsLeaveBypassAloneAndResetTheRest)
{
    EchoRig rig;
    rig.set ("bypass", 1.0f);
    rig.set ("hold", 1.0f);
    rig.pedal.setCurrentProgram (6); // "Runaway": output -3 dB
    EXPECT_FLOAT_EQ (rig.value ("output"), -3.0f);
    // Raised again so that the next recall has a hold to clear, whatever the recall of program 6
    // did with it.
    rig.set ("hold", 1.0f);
    rig.pedal.setCurrentProgram (2); // lists no output: back to its default
    EXPECT_FLOAT_EQ (rig.value ("output"), 0.0f);
    EXPECT_FLOAT_EQ (rig.value ("hold"), 0.0f);
    EXPECT_FLOAT_EQ (rig.value ("bypass"), 1.0f);
    // Choice 9 is the quarter note, as SyncTable shows.
    EXPECT_FLOAT_EQ (rig.value ("sync"), 9.0f);

    // The current program recalled again restores its values.
    rig.set ("feedback", 1.0f);
    // The index is unchanged here, so a shortcut that skips recalling the current program would
    // leave feedback at 1.0 and fail.
    rig.pedal.setCurrentProgram (2);
    EXPECT_NEAR (rig.value ("feedback"), 0.35f, 1.0e-4f);
}

// An index outside 0 to 7 is ignored rather than clamped: clamping would turn 8 into 7 and -1 into
// 0. The feedback edited beforehand shows that program 3 is not recalled again either.
TEST (EchoProcessor, ProgramsOutsideTheListAreIgnored)
{
    EchoRig rig;
    rig.pedal.setCurrentProgram (3);
    rig.set ("feedback", 0.9f);
    // The integer limits catch range checks that add to or subtract from the index and overflow.
    for (int index : { -1, 8, 9, std::numeric_limits<int>::max(), std::numeric_limits<int>::min() })
    {
        rig.pedal.setCurrentProgram (index);
        EXPECT_EQ (rig.pedal.getCurrentProgram(), 3) << index;
        EXPECT_NEAR (rig.value ("feedback"), 0.9f, 1.0e-4f) << index;
    }
}

// Checks the conversion from a sync choice to milliseconds on its own, without a processor or a
// play head.
TEST (EchoProcessor, SyncTable)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        int sync;
        double bpm;
        int numerator, denominator;
        double ms;
    };
    // A quarter lasts 60000 / bpm and a bar lasts 4 * numerator / denominator quarters. At 120 in
    // 6/8 that is 500 * 4 * 6 / 8 = 1500 ms. Dotted notes take 1.5 times the plain length (250 to
    // 375 ms), triplets two thirds of it. Positive tempos are limited to 20 to 400, while zero,
    // negative and NaN fall back to 120. Results are not capped to the knob's range: two bars give
    // 4000 ms.
    const Case cases[] = {
        { "Free: the time knob", 0, 120.0, 4, 4, 333.0 },
        { "1/4 at 120", 9, 120.0, 4, 4, 500.0 },
        { "1 bar in 6/8", 12, 120.0, 6, 8, 1500.0 },
        { "1/8D at the default tempo", 7, 120.0, 4, 4, 375.0 },
        { "2 bars in 4/4", 13, 120.0, 4, 4, 4000.0 },
        { "1/32 at 90", 1, 90.0, 4, 4, 1000.0 / 12.0 },
        { "1/16T at 120", 2, 120.0, 4, 4, 500.0 / 6.0 },
        { "1/4T at 120", 8, 120.0, 4, 4, 1000.0 / 3.0 },
        { "tempo 10 plays as 20", 9, 10.0, 4, 4, 3000.0 },
        { "tempo 999 plays as 400", 9, 999.0, 4, 4, 150.0 },
        { "NaN tempo plays as 120", 9, nan, 4, 4, 500.0 },
        { "tempo 0 plays as 120", 9, 0.0, 4, 4, 500.0 },
        { "negative tempo plays as 120", 9, -60.0, 4, 4, 500.0 },
        { "denominator 0 counts as 1", 12, 120.0, 3, 0, 6000.0 },
        { "beyond the list: the last choice", 20, 120.0, 4, 4, 4000.0 },
        { "below the list: Free", -3, 120.0, 4, 4, 333.0 },
    };
    // The 333 passed as the knob's time should come back only for Free, so it shows at once if a
    // synced choice falls through.
    for (const auto& c : cases)
        EXPECT_NEAR (echo::syncedTimeMs (c.sync, 333.0f, c.bpm, c.numerator, c.denominator), c.ms, 1.0e-9) << c.what;

    struct Raw
    {
        float raw;
        int index;
    };
    // Fractions are cut off, not rounded: 7.9 gives 7. The range has to be applied before
    // converting to int, since converting NaN, infinity or 1e30 directly is undefined behaviour in
    // C++.
    const Raw raws[] = { { 20.0f, 13 }, { -3.0f, 0 }, { 7.9f, 7 }, { 13.0f, 13 }, { std::numeric_limits<float>::quiet_NaN(), 0 },
                         { 1.0e30f, 13 }, { -std::numeric_limits<float>::infinity(), 0 } };
    for (const auto& r : raws)
        EXPECT_EQ (echo::syncIndexOf (r.raw), r.index) << r.raw;
}

// Follows the same conversion through a processed block, from the play head to the engine's delay
// in samples.
TEST (EchoProcessor, SyncedTimesReachTheEngineFromTheHostTransport)
{
    struct Case
    {
        const char* what;
        bool hasPlayHead;
        tindertest::FakePlayHead::Transport host;
        int sync;
        double delaySamples;
    };
    // At 48 samples per millisecond, 500 ms become 24000 samples. Two bars would need 192000 but
    // stop at 120000, which is 2.5 s. A position without tempo still supplies its metre: the tempo
    // falls back to 120, yet 3/4 is kept, so a bar is 1500 ms or 72000 samples.
    const Case cases[] = {
        { "1/4 at 120", true, { 120.0, 4, 4, true, 0.0 }, 9, 24000.0 },
        { "1/8D without a play head", false, {}, 7, 18000.0 },
        { "1 bar in 6/8", true, { 120.0, 6, 8, false, 0.0 }, 12, 72000.0 },
        { "2 bars in 4/4 play as 2.5 s", true, { 120.0, 4, 4, false, 0.0 }, 13, 120000.0 },
        { "NaN tempo", true, { std::numeric_limits<double>::quiet_NaN(), 4, 4, true, 0.0 }, 9, 24000.0 },
        { "tempo 0", true, { 0.0, 4, 4, true, 0.0 }, 9, 24000.0 },
        { "position without tempo", true, { std::nullopt, 3, 4, true, 0.0 }, 12, 72000.0 },
    };
    for (const auto& c : cases)
    {
        EchoRig rig;
        tindertest::FakePlayHead head (c.host);
        rig.pedal.setPlayHead (c.hasPlayHead ? &head : nullptr);
        rig.set ("sync", static_cast<float> (c.sync));
        // The host's tempo and the sync choice reach the engine while a block is processed, so at
        // least one block must run before the delay is read.
        echotest::processSilence (rig.pedal, 64);
        EXPECT_DOUBLE_EQ (rig.pedal.getEngine().getDelaySamples(), c.delaySamples) << c.what;
        // The play head is declared after the rig and is destroyed first, so the processor must
        // let go of the pointer before the loop body ends.
        rig.pedal.setPlayHead (nullptr);
    }
}

// Passing the tap times in keeps the test independent of a real clock. The times are in
// milliseconds.
TEST (EchoProcessor, TapTempoWithAClock)
{
    struct Case
    {
        const char* what;
        std::vector<double> taps;
        bool setsTime;
        float ms;
    };
    // At most five taps count, that is four intervals. In the slow-start case the last five span
    // 1000 to 2600, so 1600 / 4 = 400 ms; including the first interval would average 520. A 2550
    // ms interval still counts and is limited to 2500, whereas one of 2700 starts a new sequence,
    // leaving 3700 - 3000 = 700 ms.
    const Case cases[] = {
        { "one tap", { 1000.0 }, false, 0.0f },
        { "two taps 500 ms apart", { 1000.0, 1500.0 }, true, 500.0f },
        { "six taps 400 ms apart: the last five", { 0.0, 400.0, 800.0, 1200.0, 1600.0, 2000.0 }, true, 400.0f },
        { "a slow first interval falls out of the last five", { 0.0, 1000.0, 1400.0, 1800.0, 2200.0, 2600.0 }, true, 400.0f },
        { "taps 3000 ms apart never give a time", { 0.0, 3000.0, 6000.0, 9000.0 }, false, 0.0f },
        { "a gap restarts the sequence", { 0.0, 300.0, 3000.0, 3700.0 }, true, 700.0f },
        { "too fast: 5 ms", { 0.0, 4.0 }, true, 5.0f },
        { "too slow but within the timeout: 2.5 s", { 0.0, 2550.0 }, true, 2500.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EchoRig rig;
        // Starts synced, because a time set by tapping has no effect until sync is Free. A
        // successful tap therefore changes both parameters, and a lone tap changes neither.
        rig.set ("sync", 9.0f);
        rig.set ("time", 95.0f);
        for (double t : c.taps)
            rig.pedal.tapTempoAt (t);
        EXPECT_FLOAT_EQ (rig.value ("sync"), c.setsTime ? 0.0f : 9.0f);
        EXPECT_NEAR (rig.value ("time"), c.setsTime ? c.ms : 95.0f, 0.01f);
    }
}

// Covers a full round trip first, then handwritten states, then data that is no state at all.
TEST (EchoProcessor, StateTable)
{
    auto blobOf = [] (const juce::String& xml)
    {
        juce::MemoryBlock blob;
        // Wraps the XML in JUCE's own binary form, the one getXmlFromBinary reads. The parsed
        // document is a temporary that lives until the end of this statement, long enough to be
        // copied.
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), blob);
        return blob;
    };

    {
        SCOPED_TRACE ("round trip");
        EchoRig rig;
        rig.pedal.setCurrentProgram (5);
        // Edits on top of program 5 prove that the state carries the actual values and not just
        // the program number.
        rig.set ("feedback", 0.9f);
        rig.set ("hold", 1.0f);
        rig.set ("bypass", 1.0f);
        juce::MemoryBlock saved;
        rig.pedal.getStateInformation (saved);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "ECHO");
        EXPECT_EQ (xml->getIntAttribute ("program"), 5);

        EchoRig other;
        other.pedal.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        EXPECT_EQ (other.pedal.getCurrentProgram(), 5);
        // Compares every parameter exactly, in normalised form, including hold and bypass, which
        // the round trip must keep although a program recall treats them specially.
        for (auto* p : rig.pedal.getParameters())
            EXPECT_EQ (p->getValue(), other.pedal.getParameters()[p->getParameterIndex()]->getValue()) << p->getName (20);
    }

    struct Case
    {
        const char* what;
        juce::String xml; // empty: raw bytes below
        bool accepted;
        int program;
    };
    // The tag is compared without regard to case. A missing or out-of-range program becomes 0, but
    // the parameters of that state are still taken over. A foreign tag refuses the whole state.
    const Case cases[] = {
        { "lower-case tag", R"(<echo program="3"><PARAM id="feedback" value="0.2"/></echo>)", true, 3 },
        { "missing program", R"(<ECHO><PARAM id="feedback" value="0.2"/></ECHO>)", true, 0 },
        { "program beyond the list", R"(<ECHO program="12"><PARAM id="feedback" value="0.2"/></ECHO>)", true, 0 },
        { "negative program", R"(<ECHO program="-4"><PARAM id="feedback" value="0.2"/></ECHO>)", true, 0 },
        { "another product", R"(<PEDAL program="2"><PARAM id="feedback" value="0.2"/></PEDAL>)", false, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EchoRig rig;
        // Starting from program 1 separates the outcomes: a fallback gives 0, a refusal leaves 1
        // along with its feedback of 0.75 and wow of 0.4.
        rig.pedal.setCurrentProgram (1);
        const auto blob = blobOf (c.xml);
        rig.pedal.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        EXPECT_EQ (rig.pedal.getCurrentProgram(), c.program);
        // Restoring does not recall the program: the values are the state's.
        EXPECT_NEAR (rig.value ("feedback"), c.accepted ? 0.2f : 0.75f, 1.0e-4f);
        // A parameter an accepted state lacks goes back to its default (the tree's replaceState
        // gives it a fresh entry); a refused state leaves it.
        EXPECT_NEAR (rig.value ("wow"), c.accepted ? 0.3f : 0.4f, 1.0e-4f);
    }

    // Data that cannot be read as a state must leave both the program and its values as they were.
    for (const auto* garbage : { "", "not a state", "VC2!\x05\x00\x00\x00xyz" })
    {
        EchoRig rig;
        rig.pedal.setCurrentProgram (1);
        rig.pedal.setStateInformation (garbage, static_cast<int> (std::strlen (garbage)));
        EXPECT_EQ (rig.pedal.getCurrentProgram(), 1) << garbage;
        EXPECT_NEAR (rig.value ("feedback"), 0.75f, 1.0e-4f) << garbage;
    }
    EchoRig rig;
    rig.pedal.setStateInformation (nullptr, 0);
    EXPECT_EQ (rig.pedal.getCurrentProgram(), 0);
}

TEST (EchoProcessor, EachKnobReachesTheEngineAsItself)
{
    // Every setting away from its default and from the others, so a knob that reaches the wrong
    // field, or none, changes the sound against an engine given the values directly.
    EchoRig rig;
    rig.set ("mode", 1.0f);
    rig.set ("sync", 0.0f);
    rig.set ("time", 230.0f);
    rig.set ("feedback", 0.7f);
    rig.set ("tone", 0.2f);
    rig.set ("wow", 0.9f);
    rig.set ("width", 0.4f);
    rig.set ("mix", 0.8f);
    rig.set ("output", -5.0f);
    // Reads back what the parameters actually hold, since a trip through the normalised range can
    // alter the last bits of a float and the outputs are compared exactly.
    const auto raw = [&rig] (const char* id) { return rig.pedal.parameters.getRawParameterValue (id)->load(); };
    EchoParams p;
    p.mode = static_cast<int> (raw ("mode"));
    p.timeMs = raw ("time");
    p.feedback = raw ("feedback");
    p.tone = raw ("tone");
    p.wow = raw ("wow");
    p.width = raw ("width");
    p.mix = raw ("mix");
    p.outputDb = raw ("output");
    // The mode is stored as a float and truncated to int, so this confirms it did not end up as 0.
    ASSERT_EQ (p.mode, 1);

    const auto input = tindertest::steadyNoise (24000);
    const auto output = rig.render (input, 480);
    EchoEngine engine;
    engine.prepare (echotest::kRate);
    // The engine works in place, so it gets a copy and the input stays intact.
    auto expected = input;
    // Uses the same block size as the rig, so both engines receive their parameters at the same
    // sample positions. 24000 is exactly 50 blocks of 480, leaving no partial block.
    for (std::size_t start = 0; start < expected[0].size(); start += 480)
        engine.process (expected[0].data() + start, expected[1].data() + start, 480, p);
    EXPECT_EQ (output, expected);
}

TEST (EchoProcessor, TempoFlashEveryDelayPeriodAlsoWhileBypassed)
{
    for (const bool bypassed : { false, true })
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "engaged");
        EchoRig rig;
        rig.set ("time", 100.0f); // 4800 samples: ten blocks of 480
        rig.set ("bypass", bypassed ? 1.0f : 0.0f);
        std::vector<int> flashes;
        // Counts blocks from 1, so a flash raised in the block that completes 4800 samples is
        // recorded as 10.
        for (int block = 1; block <= 50; ++block)
        {
            echotest::processSilence (rig.pedal, 480);
            // Reading and clearing in one step takes each flash once; with a plain load the value
            // would remain and count again in the next block.
            if (rig.pedal.tempoFlash.exchange (0.0f) == 1.0f)
                flashes.push_back (block);
        }
        EXPECT_EQ (flashes, (std::vector<int> { 10, 20, 30, 40, 50 }));
    }
}

TEST (EchoProcessor, MonoInputPlaysLikeStereoWithEqualChannels)
{
    EchoRig mono, stereo;
    echotest::useMonoInput (mono);
    for (auto* rig : { &mono, &stereo })
    {
        rig->pedal.setCurrentProgram (1);
        // A wide setting drives the two sides apart, so a mix-up between channels would show.
        rig->set ("width", 1.5f);
    }
    const auto signal = tindertest::noise (48000, 21, 0.4f);
    // The mono host buffer still has two channels: the processor copies the input to the right.
    const auto fromMono = mono.render ({ signal, std::vector<float> (signal.size(), 0.0f) }, 512);
    const auto fromStereo = stereo.render ({ signal, signal }, 512);
    // Asserts rather than expects, so the first difference ends the test instead of reporting up
    // to 96000 of them.
    for (std::size_t ch = 0; ch < 2; ++ch)
        for (std::size_t i = 0; i < signal.size(); ++i)
            ASSERT_EQ (fromMono[ch][i], fromStereo[ch][i]) << "channel " << ch << ", sample " << i;
    EXPECT_NE (fromStereo[0], fromStereo[1]) << "the width and the right line's offset tell the sides apart";
}

// Mono or stereo may go in and the output may be wider than the input, but never narrower: stereo
// to mono is refused, as is a surround input.
TEST (EchoProcessor, BusLayouts)
{
    EchoProcessor echo;
    auto layout = [] (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    EXPECT_TRUE (echo.checkBusesLayoutSupported (layout (stereo, stereo)));
    EXPECT_TRUE (echo.checkBusesLayoutSupported (layout (mono, stereo)));
    EXPECT_TRUE (echo.checkBusesLayoutSupported (layout (mono, mono)));
    EXPECT_FALSE (echo.checkBusesLayoutSupported (layout (stereo, mono)));
    EXPECT_FALSE (echo.checkBusesLayoutSupported (layout (juce::AudioChannelSet::create5point1(), stereo)));
}

TEST (EchoProcessor, BypassedTheEchoesRingOutAndThenTheInputPassesUntouched)
{
    EchoRig rig;
    // Slapback itself has no feedback and would give a single echo, too little to test a tail.
    rig.set ("feedback", 0.5f); // Slapback with repeats
    rig.render ({ tindertest::noise (48000, 1, 0.5f), tindertest::noise (48000, 2, 0.5f) }, 512);
    rig.set ("bypass", 1.0f);

    const auto tail = rig.render ({ std::vector<float> (24000, 0.0f), std::vector<float> (24000, 0.0f) }, 512);
    // The first 4800 samples last 100 ms, just longer than the 95 ms delay, so they hold the echo
    // of the last noise played before bypass.
    EXPECT_GT (tindertest::rms (std::span (tail[0]).first (4800)), 0.01) << "the echoes ring out";

    const auto input = tindertest::noise (48000, 3, 0.5f);
    // With the tail above this makes 2.5 s of silence, about 26 repeats at half feedback, so the
    // echoes have faded before the next check asks for exact equality.
    rig.render ({ std::vector<float> (96000, 0.0f), std::vector<float> (96000, 0.0f) }, 512);
    const auto passed = rig.render ({ input, input }, 512);
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ (passed[0][i], input[i]) << "sample " << i;
}

TEST (EchoProcessor, RunawayKeepsRingingWhileBypassedAndStaysBounded)
{
    // Feedback above 1 grows until the saturator holds it; bypass stops the input, not the loop.
    EchoRig rig;
    rig.pedal.setCurrentProgram (6);
    rig.render ({ tindertest::noise (48000, 4, 0.5f), tindertest::noise (48000, 5, 0.5f) }, 512);
    rig.set ("bypass", 1.0f);
    // Ten seconds of silent input at 48 kHz: whatever still sounds at the end can only come from
    // the loop.
    const auto later = rig.render ({ std::vector<float> (480000, 0.0f), std::vector<float> (480000, 0.0f) }, 512);
    for (std::size_t ch = 0; ch < 2; ++ch)
    {
        EXPECT_TRUE (tindertest::allFinite (later[ch]));
        // The band around 440 Hz, where the loop's filters pass most, gains a little on every
        // repeat; the rest dies away.
        EXPECT_GT (tindertest::rms (std::span (later[ch]).last (48000)), 0.01) << "still ringing after 10 s";
        // The limit lies above full scale because the saturator bounds the growth of the loop
        // without holding the output below 1.
        EXPECT_LT (tindertest::peak (later[ch]), 2.0f);
    }
}
