// What a host sees of the Drive: identity, parameters and their texts, presets, panel record and
// latency.
#include "DriveParameters.h"
#include "DriveRig.h"

#include "pedal/PedalInfo.h"

#include <gtest/gtest.h>

using drivetest::DriveRig;

// Values are read in each parameter's own unit, not as the host's 0 to 1, so the table states them
// as a user would read them.
TEST (DriveProcessor, NewInstanceHoldsWarmTape)
{
    DriveProcessor drive;
    struct Expected
    {
        const char* id;
        float value;
    };
    const Expected expected[] = {
        { "mode", 0.0f },  { "drive", 12.0f },  { "tone", 0.45f }, { "level", 0.0f },
        { "mix", 1.0f },   { "bias", 0.0f },    { "lowkeep", 0.0f }, { "gate", 0.0f },
        { "bits", 8.0f },  { "crushrate", 12000.0f }, { "autolevel", 1.0f }, { "bypass", 0.0f },
    };
    // The tolerance grows with the value because a float keeps relative precision: 12000 Hz may be
    // off by 0.12, 0.45 by only 0.00001.
    for (const auto& e : expected)
        EXPECT_NEAR (drive.parameters.getRawParameterValue (e.id)->load(), e.value, 1.0e-5f * std::max (1.0f, e.value)) << e.id;

    EXPECT_EQ (drive.getCurrentProgram(), 0);
    EXPECT_EQ (drive.getProgramName (0), "Warm Tape");
    EXPECT_EQ (drive.getName(), "Tindervale Drive");
    EXPECT_EQ (drive.getTailLengthSeconds(), 0.05);
    // Both sides must be the same object, so the host's own bypass switch and the pedal's
    // parameter can't drift apart.
    EXPECT_EQ (drive.getBypassParameter(), drive.parameters.getParameter ("bypass"));
}

// A host may address parameters by position, so inserting or moving one would shift the automation
// of those behind it.
TEST (DriveProcessor, ParametersInHostOrder)
{
    DriveProcessor drive;
    const char* ids[] = { "mode", "drive", "tone", "level", "mix", "bias",
                          "lowkeep", "gate", "bits", "crushrate", "autolevel", "bypass" };
    const auto& list = drive.getParameters();
    // The loop below indexes ids by the size of the list, so a differing count has to stop the
    // test here.
    ASSERT_EQ (list.size(), static_cast<int> (std::size (ids)));
    for (int i = 0; i < list.size(); ++i)
        EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (list[i])->paramID, ids[i]);

    // The crush-rate knob puts 8 kHz at mid-travel.
    const auto& crush = drive.parameters.getParameter ("crushrate")->getNormalisableRange();
    // Mid-travel goes through the range's skew, computed in floating point, hence the half hertz
    // of slack.
    EXPECT_NEAR (crush.convertFrom0to1 (0.5f), 8000.0f, 0.5f);
}

// Each value goes through the parameter's range to 0 to 1 and back before it becomes text, so a
// wrong range fails here as well as a wrong format.
TEST (DriveProcessor, ValueTexts)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // The gate rows follow -80 + 50 * value: 0.02 gives -79, 0.5 gives -55 and 1.0 gives -30. At
    // 0.005 the text is Off, not a threshold, just as Low keep reads Off just under 20 Hz.
    const Case cases[] = {
        { "gate", 0.0f, "Off" },          { "gate", 0.005f, "Off" },       { "gate", 0.02f, "-79 dB" },
        { "gate", 0.5f, "-55 dB" },       { "gate", 1.0f, "-30 dB" },      { "lowkeep", 19.9f, "Off" },
        { "lowkeep", 20.0f, "20 Hz" },    { "lowkeep", 120.0f, "120 Hz" }, { "bits", 8.0f, "8 bit" },
        { "crushrate", 12000.0f, "12.0 kHz" }, { "crushrate", 11025.0f, "11.0 kHz" },
        { "drive", 18.0f, "+18.0 dB" },   { "level", -24.0f, "-24.0 dB" }, { "tone", 0.45f, "45 %" },
        { "bias", 0.1f, "+10 %" },        { "bias", -0.5f, "-50 %" },      { "mix", 1.0f, "100 %" },
    };
    DriveProcessor drive;
    for (const auto& c : cases)
    {
        auto* parameter = drive.parameters.getParameter (c.id);
        EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (c.value), 0), c.text) << c.id << " " << c.value;
    }

    // The maximum length is ignored: a shortened text would read as another value.
    EXPECT_EQ (drive::gateText (0.02f, 2), "-79 dB");
    // Cut to three characters this would read "48.", and the gate text above cut to two would read
    // "-7".
    EXPECT_EQ (drive::kilohertzText (48000.0f, 3), "48.0 kHz");
}

TEST (DriveProcessor, PresetsNameOnlyParametersOfTheLayout)
{
    // A misspelt ID in a preset would be skipped without a word on recall.
    DriveProcessor drive;
    const auto presets = drive::createPresets();
    ASSERT_EQ (presets.size(), 8u);
    ASSERT_EQ (drive.getNumPrograms(), 8);
    for (std::size_t i = 0; i < presets.size(); ++i)
    {
        EXPECT_EQ (drive.getProgramName (static_cast<int> (i)), presets[i].name);
        // Nothing is reset between presets, so each recall has to overwrite what the previous one
        // left behind.
        drive.setCurrentProgram (static_cast<int> (i));
        for (const auto& [id, value] : presets[i].values)
        {
            // This must stop the test on an unknown ID: getRawParameterValue returns null for one,
            // and the next check dereferences it.
            ASSERT_NE (drive.parameters.getParameter (id), nullptr) << presets[i].name << ": " << id;
            // The slack is one percent of the value but at least 0.01: 0.12 for a value of 12, and
            // 0.01 for 0.45.
            EXPECT_NEAR (drive.parameters.getRawParameterValue (id)->load(), value, 0.01f * std::max (1.0f, std::abs (value)))
                << presets[i].name << ": " << id;
        }
    }
}

TEST (DriveProcessor, PanelRecordNamesOnlyParametersOfTheLayout)
{
    DriveProcessor drive;
    const auto& info = drive.getInfo();
    // Addresses are compared, not contents: the processor has to hand out the one shared record.
    EXPECT_EQ (&info, &drive::pedalInfo());
    EXPECT_STREQ (info.title, "TINDERVALE DRIVE");
    EXPECT_STREQ (info.subtitle, "TAPE  /  OVERDRIVE  /  FUZZ  /  BIT-CRUSH");
    EXPECT_EQ (pedal::designWidth (info), 830);
    EXPECT_EQ (info.comboParameterId, nullptr);
    ASSERT_EQ (info.toggles.size(), 1u);
    EXPECT_STREQ (info.toggles[0].text, "AUTO LEVEL");

    std::vector<const char*> ids;
    for (const auto& k : info.mainKnobs)
        ids.push_back (k.parameterId);
    for (const auto& k : info.extraKnobs)
        ids.push_back (k.parameterId);
    for (const auto& t : info.toggles)
        ids.push_back (t.parameterId);
    for (const auto& c : info.conditions)
        ids.push_back (c.choiceParameterId);
    for (const auto* id : ids)
        EXPECT_NE (drive.parameters.getParameter (id), nullptr) << id;
    // Thirteen entries for a layout of twelve parameters: the list keeps repeats, so adding a
    // knob, a toggle or a condition changes this count.
    EXPECT_EQ (ids.size(), 13u);
    // The label order has to follow the mode values 0 to 3, since the label is all the user sees
    // of the choice.
    EXPECT_EQ (info.extraKnobs[0].choiceLabels, juce::StringArray ({ "TAPE", "OD", "FUZZ", "CRSH" }));
}

// Every condition on the panel is expected to light up in mode 3 alone, so a condition tied to
// another mode would need its own expectation here.
TEST (DriveProcessor, BitsAndRateAreDimmedOutsideCrush)
{
    DriveRig rig;
    const auto& info = rig.drive.getInfo();
    for (int mode = 0; mode < 4; ++mode)
    {
        rig.set ("mode", static_cast<float> (mode));
        for (const auto& condition : info.conditions)
            EXPECT_EQ (pedal::conditionAlpha (condition, rig.drive.parameters), mode == 3 ? 1.0f : pedal::kDimmedKnobAlpha)
                << condition.knobId << " in mode " << mode;
    }
}

TEST (DriveProcessor, ReportsTheOversamplerLatencyAtEveryRate)
{
    // Reported from construction on, so a host that asks before activating already knows it.
    EXPECT_EQ (DriveProcessor().getLatencySamples(), drivetest::kLatency);
    // Latency is counted in samples, so it stays 61 while its duration changes: about 1.27 ms at
    // 48 kHz and 0.32 ms at 192 kHz.
    for (double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
        for (int block : { 1, 64, 512, 4096 })
        {
            DriveRig rig (block, rate);
            EXPECT_EQ (rig.drive.getLatencySamples(), drivetest::kLatency) << rate << " Hz, " << block;
        }
}
