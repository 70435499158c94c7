// What a host sees of the Sweep: identity, parameters and their texts, presets, panel record, and
// how the sync choice turns the host's tempo and position into the LFO's rate and phase.
#include "SweepParameters.h"
#include "SweepRig.h"

#include "pedal/PedalInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using sweeptest::SweepRig;

namespace
{
// A parameter id with its value in the parameter's own units, not in the 0 to 1 the host uses.
struct Expected
{
    const char* id;
    float value;
};

// The values every preset starts from before it sets its own.
const Expected kDefaults[] = {
    { "mode", 0.0f },  { "cutoff", 800.0f }, { "resonance", 0.3f }, { "envelope", 0.0f }, { "sens", 0.5f },
    { "sync", 0.0f },  { "rate", 0.5f },     { "depth", 0.0f },     { "shape", 0.0f },    { "drive", 0.1f },
    { "mix", 1.0f },   { "output", 0.0f },   { "bypass", 0.0f },
};

// Checks every parameter in kDefaults, not just those the preset names: the default is expected
// unless the preset has an entry with that id. If the preset lists an id twice the last entry
// wins. An id that is not in kDefaults goes unnoticed here, so callers have to check the preset's
// ids themselves.
void expectValues (SweepProcessor& sweep, const Preset& preset)
{
    for (const auto& d : kDefaults)
    {
        float expected = d.value;
        for (const auto& [id, value] : preset.values)
            if (juce::String (id) == d.id)
                expected = value;
        // The tolerance is absolute up to 1 and relative above it: 0.0001 for a mix of 1, but
        // 0.045 for a cutoff of 450 Hz. Negative values get the absolute one.
        EXPECT_NEAR (sweep.parameters.getRawParameterValue (d.id)->load(), expected, 1.0e-4f * std::max (1.0f, expected))
            << preset.name << ": " << d.id;
    }
}

// Builds the host's side of a sync case. The position counts quarter notes whatever the time
// signature, so one bar of 6/8 moves it by 3.
pedal::TransportInfo transport (double bpm, bool playing = false, double ppq = 0.0, int numerator = 4, int denominator = 4)
{
    pedal::TransportInfo t;
    t.bpm = bpm;
    t.isPlaying = playing;
    t.ppqPosition = ppq;
    t.numerator = numerator;
    t.denominator = denominator;
    return t;
}
} // namespace

TEST (SweepProcessor, NewInstanceHoldsFunkQuack)
{
    SweepProcessor sweep;
    expectValues (sweep, sweep::createPresets().front());
    EXPECT_EQ (sweep.getCurrentProgram(), 0);
    EXPECT_EQ (sweep.getProgramName (0), "Funk Quack");
    // Written out as numbers too, because expectValues takes its expectations from createPresets()
    // and would follow a change made there.
    EXPECT_NEAR (sweep.parameters.getRawParameterValue ("mode")->load(), 1.0f, 0.0f);
    EXPECT_NEAR (sweep.parameters.getRawParameterValue ("cutoff")->load(), 450.0f, 0.01f);
    EXPECT_EQ (sweep.getName(), "Tindervale Sweep");
    EXPECT_EQ (sweep.getTailLengthSeconds(), 0.1);
    EXPECT_EQ (sweep.getLatencySamples(), 0);
    EXPECT_EQ (sweep.getBypassParameter(), sweep.parameters.getParameter ("bypass"));
}

TEST (SweepProcessor, ParametersInHostOrderWithTheirNamesAndRanges)
{
    SweepProcessor sweep;
    struct Row
    {
        const char* id;
        const char* name;
        float low, high;
    };
    // For the choice parameters the range is that of the index, so the 13 sync choices run from 0
    // to 12.
    const Row rows[] = {
        { "mode", "Mode", 0, 2 },          { "cutoff", "Cutoff", 20, 18000 },   { "resonance", "Resonance", 0, 1 },
        { "envelope", "Envelope", -1, 1 }, { "sens", "Speed", 0, 1 },           { "sync", "Sync", 0, 12 },
        { "rate", "Rate", 0.05f, 20 },     { "depth", "Depth", 0, 1 },          { "shape", "Shape", 0, 3 },
        { "drive", "Drive", 0, 1 },        { "mix", "Mix", 0, 1 },              { "output", "Output", -24, 6 },
        { "bypass", "Bypass", 0, 1 },
    };
    const auto& list = sweep.getParameters();
    ASSERT_EQ (list.size(), static_cast<int> (std::size (rows)));
    // Compared by index, so a parameter that is moved or inserted fails here even if its id and
    // range are right.
    for (int i = 0; i < list.size(); ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (p, nullptr);
        const auto& row = rows[i];
        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getVersionHint(), 1) << row.id;
        EXPECT_FLOAT_EQ (p->getNormalisableRange().start, row.low) << row.id;
        EXPECT_FLOAT_EQ (p->getNormalisableRange().end, row.high) << row.id;
    }

    // The two frequency knobs put 800 Hz and 1 Hz at mid-travel.
    const auto& cutoff = sweep.parameters.getParameter ("cutoff")->getNormalisableRange();
    EXPECT_NEAR (cutoff.convertFrom0to1 (0.5f), 800.0f, 0.05f);
    // JUCE maps knob position p to low + span * p^(1/skew). Putting 800 Hz at p = 0.5 therefore
    // needs skew = log (0.5) / log ((800 - 20) / (18000 - 20)), about 0.221. The rate below works
    // the same way with (1 - 0.05) / (20 - 0.05), about 0.228.
    EXPECT_NEAR (cutoff.skew, std::log (0.5) / std::log (780.0 / 17980.0), 1.0e-6);
    const auto& rate = sweep.parameters.getParameter ("rate")->getNormalisableRange();
    EXPECT_NEAR (rate.convertFrom0to1 (0.5f), 1.0f, 1.0e-4f);
    EXPECT_NEAR (rate.skew, std::log (0.5) / std::log (0.95 / 19.95), 1.0e-6);

    auto choices = [&sweep] (const char* id) { return dynamic_cast<juce::AudioParameterChoice*> (sweep.parameters.getParameter (id))->choices; };
    EXPECT_EQ (choices ("mode"), juce::StringArray ({ "Low-pass", "Band-pass", "High-pass" }));
    EXPECT_EQ (choices ("shape"), juce::StringArray ({ "Sine", "Triangle", "Square", "Random" }));
    // The place in this list is the parameter's value: "1/4" is 6 in the presets' terms and in the
    // timing cases below. Reordering it would change what a stored number means.
    EXPECT_EQ (choices ("sync"), juce::StringArray ({ "Free", "4 bars", "2 bars", "1 bar", "1/2", "1/4D", "1/4", "1/4T",
                                                      "1/8D", "1/8", "1/8T", "1/16", "1/16T" }));
    // Equal addresses show that each call refers to the same list rather than building a new one.
    EXPECT_EQ (&sweep::getSyncChoices(), &sweep::getSyncChoices());
}

TEST (SweepProcessor, ValueTexts)
{
    struct Case
    {
        float value;
        const char* text;
    };
    // The values sit on the edges of the format: two decimals below 10 Hz, only the decimals
    // needed from 10 Hz up to 1000, then kHz with two decimals.
    const Case frequencies[] = {
        { 5.0f, "5.00 Hz" },      { 0.05f, "0.05 Hz" },      { 9.99f, "9.99 Hz" },   { 10.0f, "10 Hz" },
        { 800.0f, "800 Hz" },     { 123.456f, "123.456 Hz" }, { 999.9f, "999.9 Hz" }, { 1000.0f, "1.00 kHz" },
        { 1500.0f, "1.50 kHz" },  { 18000.0f, "18.00 kHz" },
    };
    for (const auto& c : frequencies)
        EXPECT_EQ (sweep::frequencyText (c.value, 0), c.text) << c.value;
    // The maximum length is ignored: a shortened text would read as another value.
    EXPECT_EQ (sweep::frequencyText (1500.0f, 2), "1.50 kHz");

    struct ParameterCase
    {
        const char* id;
        float value;
        const char* text;
    };
    const ParameterCase cases[] = {
        { "cutoff", 450.0f, "450 Hz" },  { "rate", 0.5f, "0.50 Hz" },    { "rate", 20.0f, "20 Hz" },
        { "resonance", 0.55f, "55 %" },  { "envelope", 0.7f, "+70 %" },  { "envelope", -1.0f, "-100 %" },
        { "sens", 0.85f, "85 %" },       { "depth", 0.0f, "0 %" },       { "drive", 0.1f, "10 %" },
        { "mix", 1.0f, "100 %" },        { "output", -24.0f, "-24.0 dB" }, { "output", 6.0f, "+6.0 dB" },
        { "mode", 1.0f, "Band-pass" },   { "sync", 6.0f, "1/4" },        { "shape", 3.0f, "Random" },
    };
    SweepProcessor sweep;
    for (const auto& c : cases)
    {
        auto* parameter = sweep.parameters.getParameter (c.id);
        // getText takes the 0 to 1 value, so 450 Hz goes to a knob position and back before it
        // becomes text.
        EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (c.value), 0), c.text) << c.id << " " << c.value;
    }
}

TEST (SweepProcessor, PresetsSetTheirValuesDefaultTheRestAndKeepBypass)
{
    SweepRig rig;
    const auto presets = sweep::createPresets();
    const char* const names[] = { "Funk Quack", "Acid Squelch", "Slow Sweep", "Tempo Chop",
                                  "Telephone",  "Dub Siren Lowpass", "Random Steps", "Thin Riser" };
    ASSERT_EQ (presets.size(), std::size (names));
    ASSERT_EQ (rig.sweep.getNumPrograms(), 8);
    // Stays on through the whole loop, so a preset that touched the bypass would be caught.
    rig.set ("bypass", 1.0f);
    // Walking backwards, so each preset starts from another's values.
    for (int i = 7; i >= 0; --i)
    {
        EXPECT_EQ (rig.sweep.getProgramName (i), names[i]);
        // expectValues only looks up the ids in kDefaults, so a misspelt id in a preset has to be
        // caught here.
        for (const auto& [id, value] : presets[static_cast<std::size_t> (i)].values)
            ASSERT_NE (rig.sweep.parameters.getParameter (id), nullptr) << names[i] << ": " << id;
        // Both have a default of 0. A preset that wrote only its own values and left the rest
        // alone would leave 0.9 and -10 standing.
        rig.set ("depth", 0.9f);
        rig.set ("output", -10.0f);
        rig.sweep.setCurrentProgram (i);
        EXPECT_EQ (rig.sweep.getCurrentProgram(), i);
        auto preset = presets[static_cast<std::size_t> (i)];
        // Added to a copy of the preset, this replaces the default of 0 that expectValues would
        // otherwise want for the bypass.
        preset.values.push_back ({ "bypass", 1.0f });
        expectValues (rig.sweep, preset);
    }
}

TEST (SweepProcessor, PanelRecordDescribesTheSweep)
{
    SweepProcessor sweep;
    const auto& info = sweep.getInfo();
    EXPECT_EQ (&info, &sweep::pedalInfo());
    EXPECT_STREQ (info.title, "TINDERVALE SWEEP");
    EXPECT_STREQ (info.subtitle, "LADDER FILTER  /  ENVELOPE  /  LFO");
    EXPECT_EQ (pedal::designWidth (info), 830);
    EXPECT_STREQ (info.comboParameterId, "sync");
    EXPECT_STREQ (info.comboTooltip, "Free: the Rate knob sets the LFO speed. A note value: the LFO locks to the song.");
    EXPECT_STREQ (info.lightLabel, "LFO SYNC");
    EXPECT_TRUE (info.toggles.empty());
    EXPECT_TRUE (pedal::hasRightColumn (info));

    struct Knob
    {
        const char* id;
        const char* label;
        int style;
    };
    const Knob main[] = { { "cutoff", "Cutoff", 4 }, { "resonance", "Resonance", 0 }, { "envelope", "Envelope", 1 }, { "mix", "Mix", 0 } };
    const Knob extra[] = { { "mode", "Mode", 2 }, { "sens", "Speed", 0 }, { "rate", "Rate", 4 },
                           { "depth", "Depth", 0 }, { "shape", "Shape", 2 }, { "drive", "Drive", 0 } };
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_STREQ (info.mainKnobs[i].parameterId, main[i].id);
        EXPECT_STREQ (info.mainKnobs[i].label, main[i].label);
        EXPECT_EQ (info.mainKnobs[i].style, main[i].style) << main[i].id;
        EXPECT_NE (info.mainKnobs[i].help, nullptr);
        EXPECT_NE (sweep.parameters.getParameter (main[i].id), nullptr);
    }
    // Must stop the test on a mismatch, as the loop below would read past the end of a shorter
    // list.
    ASSERT_EQ (info.extraKnobs.size(), std::size (extra));
    for (std::size_t i = 0; i < std::size (extra); ++i)
    {
        EXPECT_STREQ (info.extraKnobs[i].parameterId, extra[i].id);
        EXPECT_STREQ (info.extraKnobs[i].label, extra[i].label);
        EXPECT_EQ (info.extraKnobs[i].style, extra[i].style) << extra[i].id;
        EXPECT_NE (sweep.parameters.getParameter (extra[i].id), nullptr);
    }
    // Knobs 0 and 4 are mode and shape. Their short labels stand in the same order as the
    // parameters' choices, "LP" for "Low-pass" and so on.
    EXPECT_EQ (info.extraKnobs[0].choiceLabels, juce::StringArray ({ "LP", "BP", "HP" }));
    EXPECT_EQ (info.extraKnobs[4].choiceLabels, juce::StringArray ({ "SIN", "TRI", "SQR", "RND" }));
    EXPECT_STREQ (info.extraKnobs[2].help, "LFO speed in Hz. Dimmed while Sync follows the song tempo.");
}

TEST (SweepProcessor, RateIsDimmedWhileSyncFollowsTheSong)
{
    SweepRig rig;
    const auto& info = rig.sweep.getInfo();
    ASSERT_EQ (info.conditions.size(), 1u);
    EXPECT_STREQ (info.conditions[0].knobId, "rate");
    for (int sync = 0; sync < sweep::kNumSyncChoices; ++sync)
    {
        rig.set ("sync", static_cast<float> (sync));
        // Compared exactly, unlike in the editor test, because this is the computed alpha before a
        // component stores it.
        EXPECT_EQ (pedal::conditionAlpha (info.conditions[0], rig.sweep.parameters), sync == 0 ? 1.0f : pedal::kDimmedKnobAlpha)
            << "sync " << sync;
    }
}

// The expected values follow from the length of a cycle in quarter notes: the rate is bpm / 60
// divided by that length, and the phase is the fractional part of the position divided by it. A
// bar is numerator * 4 / denominator quarters, a dotted note 1.5 times its plain length and a
// triplet 2/3 of it.
TEST (SweepProcessor, SyncTurnsTempoAndPositionIntoRateAndPhase)
{
    struct Case
    {
        const char* what;
        // A float because it is the raw parameter value, which may lie between steps, outside the
        // list or be NaN.
        float sync;
        pedal::TransportInfo transport;
        float expectedRate;
        // -1 marks an LFO that runs free. Other negative values come from a position before the
        // song's start, and the engine ignores those as well.
        double expectedPhase; // negative: free-running
    };
    // Traced for 4 bars in 6/8: a bar is 6 * 4 / 8 = 3 quarters, so a cycle is 12. 120 bpm is 2
    // quarters a second, giving 2 / 12 = 1/6 Hz, and position 15 is 1.25 cycles, phase 0.25. For
    // 1/16T a cycle is 1/6 quarter, so 400 bpm gives 6.667 * 6 = 40 Hz, the top of the engine's
    // LFO range. The raw values at the end are cut down to a whole index and held within 0 to 12.
    const Case cases[] = {
        { "Free takes the Rate knob", 0.0f, transport (120.0, true, 10.3), 0.5f, -1.0 },
        { "1/4 at 120 bpm, playing at 10.3", 6.0f, transport (120.0, true, 10.3), 2.0f, 0.3 },
        { "4 bars in 6/8 at 120", 1.0f, transport (120.0, true, 0.0, 6, 8), 1.0f / 6.0f, 0.0 },
        { "4 bars in 6/8: 12 quarters a cycle", 1.0f, transport (120.0, true, 15.0, 6, 8), 1.0f / 6.0f, 0.25 },
        { "1/16T at 400 bpm is the fastest", 12.0f, transport (400.0, true, 0.25), 40.0f, 0.5 },
        { "1 bar in 7/8 at 120", 3.0f, transport (120.0, true, 1.75, 7, 8), 4.0f / 7.0f, 0.5 },
        { "1/2 at 90", 4.0f, transport (90.0, true, 3.0), 0.75f, 0.5 },
        { "1/4D at 120", 5.0f, transport (120.0, true, 2.25), 4.0f / 3.0f, 0.5 },
        { "1/4T at 120", 7.0f, transport (120.0, true, 1.0), 3.0f, 0.5 },
        { "1/8D at 120", 8.0f, transport (120.0, true, 0.0), 8.0f / 3.0f, 0.0 },
        { "1/8 at 120", 9.0f, transport (120.0, true, 0.0), 4.0f, 0.0 },
        { "1/8T at 120", 10.0f, transport (120.0, true, 0.0), 6.0f, 0.0 },
        { "1/16 at 120", 11.0f, transport (120.0, true, 0.0), 8.0f, 0.0 },
        { "2 bars in 4/4 at 120", 2.0f, transport (120.0, true, 6.0), 0.25f, 0.75 },
        { "stopped: the song's rate, running free", 6.0f, transport (120.0, false, 10.3), 2.0f, -1.0 },
        { "pre-roll: a negative phase, ignored", 6.0f, transport (120.0, true, -0.75), 2.0f, -0.75 },
        { "a raw value between steps counts as the lower", 6.7f, transport (120.0, true, 0.0), 2.0f, 0.0 },
        { "just below the first note value is Free", 0.99f, transport (120.0, true, 0.0), 0.5f, -1.0 },
        { "beyond the list counts as its last", 40.0f, transport (400.0, true, 0.0), 40.0f, 0.0 },
        { "negative counts as Free", -3.0f, transport (120.0, true, 0.0), 0.5f, -1.0 },
        { "NaN counts as Free", std::numeric_limits<float>::quiet_NaN(), transport (120.0, true, 0.0), 0.5f, -1.0 },
    };
    for (const auto& c : cases)
    {
        // 0.5 stands for the Rate knob, so a row expecting 0.5 with phase -1 is one where the
        // knob, not the song, sets the speed.
        const auto timing = sweep::lfoTiming (c.sync, 0.5f, c.transport);
        EXPECT_FLOAT_EQ (timing.rate, c.expectedRate) << c.what;
        // The marker has to be exactly -1, while a computed phase, -0.75 in the pre-roll row
        // included, is allowed rounding error.
        if (c.expectedPhase == -1.0)
            EXPECT_EQ (timing.syncPhase, -1.0) << c.what;
        else
            EXPECT_NEAR (timing.syncPhase, c.expectedPhase, 1.0e-12) << c.what;
    }
}
