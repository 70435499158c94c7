// The 45 parameters as hosts see them: order, names, ranges, value texts and their parsers, and
// that each lands in its own field of the block's snapshot.
#include "DrumRig.h"

#include <gtest/gtest.h>

using namespace drumstest;

namespace
{
// The snapshot as 45 numbers in parameter order.
std::vector<float> flatten (const KitSettings& kit)
{
    // The order here has to follow kDrumParameterIds: five fields for each of eight voices, then
    // the five of the whole kit. The tests below use one index for both.
    std::vector<float> values;
    for (const auto& v : kit.voices)
        values.insert (values.end(), { v.tune, v.decay, v.tone, v.level, v.pan });
    // The switch becomes 1 or 0 so that it can be compared like the other fields.
    values.insert (values.end(), { kit.swing, kit.accent, kit.drive, kit.volume, kit.sequencerOn ? 1.0f : 0.0f });
    return values;
}
} // namespace

TEST (DrumParameters, FortyFiveInOrderWithTheirNames)
{
    DrumRig rig;
    const auto& all = rig.drums.getParameters();
    // A wrong count ends the test here, since the loop uses the same index in the table of ids.
    ASSERT_EQ (all.size(), 45);
    const char* suffixes[] { "Tune", "Decay", "Tone", "Level", "Pan" };
    for (int i = 0; i < all.size(); ++i)
    {
        // The base class pointer gives no access to the id, so the cast comes first, and a null
        // result stops the test before p is used.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), juce::String (kDrumParameterIds[static_cast<std::size_t> (i)]));
        EXPECT_EQ (p->getVersionHint(), 1);
        if (i < 40)
        {
            // The first 40 go voice by voice: index 17 gives voice 3 and suffix 2, so "v3Tone".
            const auto voice = i / 5;
            EXPECT_EQ (p->getParameterID(), "v" + juce::String (voice) + suffixes[i % 5]);
            EXPECT_EQ (p->getName (100), juce::String (kDrumVoiceNames[static_cast<std::size_t> (voice)]) + " " + suffixes[i % 5]);
        }
    }
    EXPECT_EQ (all[0]->getName (100), "Kick Tune");
    EXPECT_EQ (all[39]->getName (100), "Shaker Pan");
    EXPECT_EQ (all[44]->getName (100), "Sequencer");
    EXPECT_EQ (all[43]->getName (100), "Volume");

    // Ranges.
    auto range = [&] (const char* id) { return rig.drums.parameters.getParameter (id)->getNormalisableRange(); };
    EXPECT_EQ (range ("v2Tune").start, -12.0f);
    EXPECT_EQ (range ("v2Tune").end, 12.0f);
    EXPECT_EQ (range ("v5Pan").start, -1.0f);
    EXPECT_EQ (range ("volume").start, -36.0f);
    EXPECT_EQ (range ("volume").end, 6.0f);
    EXPECT_EQ (range ("accent").end, 1.0f);
}

TEST (DrumParameters, FreshInstanceShowsTheKitDefaults)
{
    DrumRig rig;
    struct Case
    {
        const char* id;
        const char* text;
    };
    // Level, decay, tone and accent are shown on a scale of 0 to 10, so 0.95 reads "9.5". Pan is
    // shown in percent with its side, so -0.25 reads "L25".
    for (const auto c : { Case { "v0Level", "9.5" }, Case { "v3Pan", "L25" }, Case { "v2Pan", "R5" }, Case { "v0Pan", "C" },
                          Case { "volume", "-6.0 dB" }, Case { "swing", "0 %" }, Case { "sequencer", "On" },
                          Case { "v0Tune", "0.0 st" }, Case { "v7Pan", "R35" }, Case { "accent", "5.0" } })
    {
        auto* p = rig.drums.parameters.getParameter (c.id);
        EXPECT_EQ (p->getCurrentValueAsText(), c.text) << c.id;
    }
    // The defaults exist in two places, in the parameters and in defaultKitSettings, and must
    // agree. The small tolerance is for rounding on the way through the 0..1 value.
    const auto kit = flatten (rig.drums.readKitSettings());
    const auto expected = flatten (defaultKitSettings());
    for (std::size_t i = 0; i < kit.size(); ++i)
        EXPECT_NEAR (kit[i], expected[i], 1e-6f) << kDrumParameterIds[i];
}

TEST (DrumParameters, ValueTextsAndTheirParsersAgree)
{
    DrumRig rig;
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    const Case cases[] {
        { "v1Pan", 0.0f, "C" }, { "v1Pan", 0.004f, "C" }, { "v1Pan", -0.005f, "C" }, { "v1Pan", 0.011f, "R1" },
        { "v1Pan", -0.25f, "L25" }, { "v1Pan", 1.0f, "R100" }, { "v1Pan", -1.0f, "L100" },
        { "v4Tune", 12.0f, "+12.0 st" }, { "v4Tune", 0.0f, "0.0 st" }, { "v4Tune", -2.5f, "-2.5 st" }, { "v4Tune", 3.0f, "+3.0 st" },
        { "swing", 0.33f, "33 %" }, { "swing", 0.0f, "0 %" },
        { "volume", -6.0f, "-6.0 dB" }, { "volume", 6.0f, "6.0 dB" },
        { "v0Decay", 0.5f, "5.0" }, { "v0Level", 0.95f, "9.5" }, { "drive", 1.0f, "10.0" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + c.text);
        auto* p = rig.drums.parameters.getParameter (c.id);
        // The value takes the host's route through 0..1, so the text is made from what comes back
        // after that rounding.
        const float normalised = p->convertTo0to1 (c.value);
        EXPECT_EQ (p->getText (normalised, 100), c.text);
        // What a host sends when the user types the text.
        const float parsed = p->convertFrom0to1 (p->getValueForText (c.text));
        // Pan and swing texts are whole percent: they read back to within half of one.
        const bool wholePercent = juce::String (c.id).endsWith ("Pan") || juce::String (c.id) == "swing";
        // Pan 0.004 shows as "C" and reads back as 0, off by 0.004, which the 0.0051 allows.
        // Elsewhere the tolerance grows with the value: 1e-4 up to 1, and 0.0012 at 12 semitones.
        const float tolerance = wholePercent ? 0.0051f : 1e-4f * std::max (1.0f, std::abs (c.value));
        EXPECT_NEAR (parsed, c.value, tolerance);
    }

    // 0.01 itself, which a trip through the host's 0..1 value turns into 0.0099999.
    EXPECT_EQ (drums::panText (0.01f, 0), "R1");
    EXPECT_EQ (drums::panText (-0.0099f, 0), "C");

    // Plain numbers and case: "l25" and "-25" read as L25, "  -12" as -12 dB.
    auto parse = [&] (const char* id, const char* text) {
        auto* p = rig.drums.parameters.getParameter (id);
        // Parsers return the 0..1 value, so it is turned back into the parameter's own units for
        // the comparisons below.
        return p->convertFrom0to1 (p->getValueForText (text));
    };
    EXPECT_NEAR (parse ("v1Pan", "l25"), -0.25f, 1e-6f);
    EXPECT_NEAR (parse ("v1Pan", "-25"), -0.25f, 1e-6f);
    EXPECT_NEAR (parse ("volume", "  -12"), -12.0f, 1e-5f);
    // The typed number is on the shown scale of 0 to 10, so 7 means 0.7.
    EXPECT_NEAR (parse ("v1Decay", "7"), 0.7f, 1e-6f);
    EXPECT_EQ (parse ("v1Pan", "R300"), 1.0f); // held to the range
    EXPECT_EQ (parse ("sequencer", "Off"), 0.0f);
}

TEST (DrumParameters, EachLandsInItsOwnSnapshotField)
{
    DrumRig rig;
    // One untouched instance gives the values that the other 44 fields must keep.
    const auto before = flatten (rig.drums.readKitSettings());
    for (int i = 0; i < kNumDrumParameters; ++i)
    {
        SCOPED_TRACE (kDrumParameterIds[static_cast<std::size_t> (i)]);
        // A new rig for each parameter, so that no earlier change is still in place and a single
        // field may differ.
        DrumRig moved;
        auto* p = moved.drums.parameters.getParameter (kDrumParameterIds[static_cast<std::size_t> (i)]);
        // A value no default has: 0.13 of the travel (the switch to Off).
        const float target = p->convertFrom0to1 (0.13f);
        p->setValueNotifyingHost (0.13f);
        const auto after = flatten (moved.drums.readKitSettings());
        for (int j = 0; j < kNumDrumParameters; ++j)
        {
            // The switch is the last index. 0.13 is in its lower half and reads as off, so its
            // field must be 0; the others must hold the converted target.
            const auto expected = j == i ? (i == kNumDrumParameters - 1 ? 0.0f : target) : before[static_cast<std::size_t> (j)];
            // Checking all 45 fields each time catches two swapped parameters as well as one that
            // writes into a second field.
            EXPECT_FLOAT_EQ (after[static_cast<std::size_t> (j)], expected) << "field " << j;
        }
    }
}
