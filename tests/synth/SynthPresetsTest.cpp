// The compiled-in presets: their names, categories and integrity, and how recalling one sets
// the parameters.
#include "SynthRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>

using namespace synthtest;

namespace
{
// One pinned preset. Its position in the table is its program number, and its values are kept as
// text which the last test of the file parses.
struct ProgramCase
{
    const char* name;
    // Compared word for word with the category the product reports for the same index.
    const char* category;
    // What the preset sets over the defaults: "id value" pairs, choices by index, switches 0/1.
    const char* values;
};

// Program order is what hosts store in their sessions, and each preset's sound is what users
// chose it for, so both are pinned here, independent of the product's own list.
const ProgramCase kPrograms[] = {
    { "Init", "Init", "" },
    { "Thick Bass", "Bass", "osc1Range 1, osc2Range 1, osc2Wave 3, osc2Tune -0.02, osc2Level 0.7, osc3Range 0, osc3Level 0.6, cutoff 260, emphasis 0.35, contour 0.55, fDecay 0.35, fSustain 0.1, drive 0.5, aSustain 1, glide 0.04, volume -9" },
    { "Lead", "Lead", "osc2Tune 0.03, osc3Range 3, osc3Wave 3, osc3Level 0.3, cutoff 900, emphasis 0.45, contour 0.6, fAttack 0.01, fDecay 0.8, fSustain 0.5, glide 0.08, drift 0.15, dlyOn 1, dlySync 4, dlyMix 0.25, volume -9" },
    { "Brass", "Pad & Brass", "osc2Tune 0.04, osc3Range 2, osc3Tune -0.04, osc3Level 0.6, cutoff 500, emphasis 0.15, contour 0.65, fAttack 0.08, fDecay 0.6, fSustain 0.55, aAttack 0.04, aSustain 0.9, volume -10" },
    { "Pluck", "Pluck & Keys", "voiceMode 1, osc1Wave 4, osc2Range 3, osc2Tune 0, osc2Level 0.4, cutoff 400, emphasis 0.5, contour 0.7, fAttack 0.001, fDecay 0.25, fSustain 0, aDecay 0.6, aSustain 0, aRelease 0.4, velocity 0.6, rvbOn 1, rvbMix 0.3, volume 1" },
    { "Sub", "Bass", "osc1Range 1, osc1Wave 0, osc2Level 0, cutoff 600, emphasis 0, contour 0.1, aSustain 1, volume -4" },
    { "Squelch", "Bass", "osc1Range 1, osc1Level 1, osc2Level 0, cutoff 180, emphasis 0.8, contour 0.75, fDecay 0.22, fSustain 0, drive 0.6, glide 0.06, volume -6" },
    { "Warm Pad", "Pad & Brass", "voiceMode 1, osc2Tune 0.05, osc3Range 1, osc3Wave 0, osc3Level 0.5, cutoff 700, emphasis 0.2, contour 0.3, fAttack 1.2, fDecay 2, fSustain 0.6, fRelease 1.5, aAttack 0.8, aDecay 1, aSustain 0.9, aRelease 1.6, drift 0.6, modAmount 0.2, modFilter 0.15, lfoRate 0.3, rvbOn 1, rvbDecay 0.7, rvbMix 0.35, volume -14" },
    { "Techno Arp", "Pluck & Keys", "osc1Wave 2, osc2Wave 3, osc2Range 3, osc2Tune 0.02, osc2Level 0.35, cutoff 520, emphasis 0.5, contour 0.55, fDecay 0.18, fSustain 0.05, aDecay 0.3, aSustain 0.5, glide 0.03, dlyOn 1, dlySync 4, dlyFeedback 0.55, dlyTone 0.35, dlyMix 0.35, rvbOn 1, rvbMix 0.2, volume -6" },
    { "Filter Whistle", "Lead", "osc1Level 0, osc2Level 0, emphasis 1, keyTrack 1, cutoff 440, contour 0, aSustain 1, volume -5" },
    { "Deep Ladder", "Bass", "osc1Range 1, osc2Range 1, osc2Wave 3, osc2Tune 0, osc2Level 0.55, osc3Range 0, osc3Wave 0, osc3Level 0.6, cutoff 380, emphasis 0.22, contour 0.35, keyTrack 0.4, fDecay 0.3, fSustain 0.2, drive 0.6, aSustain 1, aRelease 0.08, glide 0.03, drift 0.05, volume -11" },
    { "Sub Pressure", "Bass", "osc1Range 0, osc1Wave 0, osc1Level 1, osc2Range 1, osc2Wave 3, osc2Tune 0, osc2Level 0.3, cutoff 250, emphasis 0, contour 0.15, aSustain 1, aRelease 0.1, drift 0, drive 0.35, volume -2" },
    { "Rubber Bass", "Bass", "osc1Range 1, osc1Wave 3, osc2Range 1, osc2Wave 2, osc2Tune 0, osc2Level 0.4, cutoff 300, emphasis 0.55, contour 0.5, fDecay 0.12, fSustain 0, aDecay 0.3, aSustain 0.5, aRelease 0.06, drive 0.5, drift 0.05, velocity 0.5, volume -5" },
    { "Rolling 16ths", "Bass", "osc2Wave 3, osc2Tune 0, osc2Level 0.5, cutoff 450, emphasis 0.48, contour 0.42, keyTrack 0.35, fAttack 0.001, fDecay 0.085, fSustain 0.04, fRelease 0.05, aAttack 0.001, aDecay 0.14, aSustain 0.55, aRelease 0.04, drive 0.6, drift 0, velocity 0.6, volume -6" },
    { "Funk Bass", "Bass", "osc1Range 1, osc1Wave 4, osc2Level 0, cutoff 500, emphasis 0.35, contour 0.6, fDecay 0.18, fSustain 0, aDecay 0.35, aSustain 0, aRelease 0.08, velocity 0.6, drift 0.05, volume 1" },
    { "Clear Lead", "Lead", "osc2Level 0, osc3Range 1, osc3Wave 3, osc3Level 0.5, cutoff 1100, emphasis 0.4, contour 0.45, fAttack 0.001, fDecay 0.22, fSustain 0.12, aDecay 0.5, aSustain 0.25, aRelease 0.3, drive 0.55, drift 0, dlyOn 1, dlySync 4, dlyFeedback 0.48, dlyTone 0.32, dlyWow 0, dlyMix 0.3, volume -7" },
    { "Singing Lead", "Lead", "osc2Range 3, osc2Tune 0, osc2Level 0.3, cutoff 1800, emphasis 0.3, contour 0.3, fAttack 0.03, aSustain 0.9, aRelease 0.35, glide 0.06, legato 1, modAmount 0.12, modPitch 0.1, modFilter 0, lfoRate 5.2, drift 0.05, dlyOn 1, dlySync 4, dlyWow 0, dlyMix 0.22, volume -9" },
    { "Square Lead", "Lead", "osc1Wave 3, osc2Wave 5, osc2Tune 0, osc2Level 0.4, cutoff 2400, emphasis 0.2, contour 0.25, aSustain 0.8, glide 0.04, drift 0.05, rvbOn 1, rvbMix 0.2, volume -14" },
    { "Soft Sine Lead", "Lead", "osc1Wave 0, osc2Wave 0, osc2Range 3, osc2Tune 0, osc2Level 0.2, cutoff 2500, emphasis 0, contour 0.1, aAttack 0.02, aSustain 0.9, aRelease 0.4, glide 0.08, drift 0, dlyOn 1, dlySync 6, dlyWow 0, dlyMix 0.25, volume -12" },
    { "Deep Pluck Lead", "Lead", "osc2Level 0, osc3Range 1, osc3Wave 3, osc3Level 0.6, cutoff 700, emphasis 0.32, contour 0.5, drive 0.5, fAttack 0.001, fDecay 0.16, fSustain 0, fRelease 0.2, aAttack 0.002, aDecay 0.42, aSustain 0.08, aRelease 0.3, drift 0, dlyOn 1, dlySync 4, dlyFeedback 0.5, dlyTone 0.3, dlyWow 0, dlyMix 0.4, rvbOn 1, rvbMix 0.2, volume -5" },
    { "Glass Pluck", "Pluck & Keys", "voiceMode 1, osc1Wave 0, osc2Range 3, osc2Wave 5, osc2Tune 0, osc2Level 0.3, cutoff 1500, emphasis 0.15, contour 0.55, fDecay 0.1, fSustain 0, aDecay 0.4, aSustain 0, aRelease 0.4, drift 0, rvbOn 1, rvbMix 0.25, dlyOn 1, dlySync 4, dlyWow 0, dlyMix 0.22, volume 3" },
    { "Marimba", "Pluck & Keys", "voiceMode 1, osc1Wave 0, osc2Range 4, osc2Wave 0, osc2Tune 0, osc2Level 0.25, cutoff 2000, emphasis 0.1, contour 0.3, fDecay 0.08, fSustain 0, aAttack 0.001, aDecay 0.25, aSustain 0, aRelease 0.2, velocity 0.7, drift 0, rvbOn 1, rvbMix 0.15, volume 6" },
    { "Short Pluck", "Pluck & Keys", "voiceMode 1, osc2Wave 3, osc2Tune 0, osc2Level 0.45, cutoff 300, emphasis 0.45, contour 0.7, fAttack 0.001, fDecay 0.07, fSustain 0, aAttack 0.001, aDecay 0.18, aSustain 0, aRelease 0.12, velocity 0.5, drift 0, dlyOn 1, dlySync 4, dlyFeedback 0.35, dlyWow 0, dlyMix 0.2, volume 6" },
    { "Bell Pluck", "Pluck & Keys", "voiceMode 1, osc1Wave 0, osc2Range 4, osc2Wave 3, osc2Tune 0, osc2Level 0.2, cutoff 3000, emphasis 0.15, contour 0.2, aAttack 0.001, aDecay 1.2, aSustain 0, aRelease 1, drift 0, rvbOn 1, rvbDecay 0.6, rvbMix 0.3, volume 2" },
    { "Felt Keys", "Pluck & Keys", "voiceMode 1, osc1Wave 0, osc1Level 0.85, osc2Range 3, osc2Wave 0, osc2Tune 0, osc2Level 0.18, osc3Range 2, osc3Wave 1, osc3Level 0.15, cutoff 1300, emphasis 0.05, contour 0.35, keyTrack 0.6, fAttack 0.001, fDecay 0.6, fSustain 0, fRelease 0.6, aAttack 0.002, aDecay 1.6, aSustain 0, aRelease 1, velocity 0.8, drift 0, dlyOn 1, dlySync 4, dlyFeedback 0.35, dlyTone 0.25, dlyWow 0, dlyMix 0.2, volume 0" },
    { "Analog Strings", "Pad & Brass", "voiceMode 1, osc2Range 3, osc2Wave 1, osc2Tune 0, osc2Level 0.3, cutoff 1200, emphasis 0.1, contour 0.25, fAttack 0.6, fDecay 1.5, fSustain 0.5, aAttack 0.5, aSustain 0.9, aRelease 1.2, modAmount 0.2, modPitch 0.04, modFilter 0, lfoRate 4.5, drift 0.1, rvbOn 1, rvbMix 0.2, volume -13" },
    { "Wind Noise", "FX", "osc1Level 0, osc2Level 0, noise 0.8, noiseColor 1, cutoff 800, emphasis 0.7, contour 0, keyTrack 1, modAmount 0.6, modFilter 0.5, modPitch 0, lfoRate 0.2, aAttack 1, aSustain 1, aRelease 2, volume -3" },
    { "Laser Zap", "FX", "osc2Level 0, cutoff 200, emphasis 0.8, contour 1, fAttack 0.001, fDecay 0.08, fSustain 0, aDecay 0.25, aSustain 0, aRelease 0.1, drift 0, dlyOn 1, dlySync 3, dlyFeedback 0.55, dlyWow 0, dlyMix 0.35, volume 6" },
};

// Lets tests name a preset instead of relying on its number. An unknown name gives -1, which
// setCurrentProgram ignores, so after a rename the checks that follow a recall would see the
// earlier values.
int programIndex (const char* name)
{
    for (int i = 0; i < static_cast<int> (std::size (kPrograms)); ++i)
        if (std::strcmp (kPrograms[i].name, name) == 0)
            return i;
    return -1;
}

// What every parameter should hold after recalling a preset: its listed value, limited to the
// range, or else its default.
std::map<std::string, float> expectedValues (TindervaleProcessor& processor, const Preset& preset)
{
    // Defaults for all ranged parameters go in first and the preset's own values then overwrite
    // them. Only defaults and ranges are read from the processor, so its current values don't
    // affect the result and this can be called before or after a recall.
    std::map<std::string, float> expected;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            expected[ranged->getParameterID().toStdString()] = ranged->convertFrom0to1 (ranged->getDefaultValue());
    for (const auto& [id, value] : preset.values)
    {
        auto* ranged = processor.parameters.getParameter (id);
        // Snapping limits the value to the range and rounds it to a legal step, so a volume of 7
        // would be expected as 6. The ID has to exist, because the pointer is used directly; a
        // separate test asserts that for every preset.
        expected[id] = ranged->getNormalisableRange().snapToLegalValue (value);
    }
    return expected;
}

// Compares plain values with a relative tolerance of 0.00001, never less than 0.00001 in total.
// For a cutoff of 260 that leaves 0.0026, enough for the trip through the normalised scale. A
// failure names the parameter but doesn't end the test.
void expectHolds (TindervaleProcessor& processor, const std::map<std::string, float>& expected)
{
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (plainOf (processor, id.c_str()), value, std::max (1.0e-5f, std::abs (value) * 1.0e-5f)) << id;
}

// Records every value change of every parameter.
struct ChangeLog final : juce::AudioProcessorParameter::Listener
{
    // Listens to every parameter from construction on, so anything set earlier is not in the log.
    // Creating it after the first recall therefore isolates the second one.
    explicit ChangeLog (TindervaleProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }
    // The parameters keep plain pointers to their listeners, so the log must remove itself, and it
    // must be destroyed before the processor. Declaring it after the processor ensures that order.
    ~ChangeLog() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }
    // The index is the parameter's place in the processor's list and the value is normalised. Each
    // call adds an entry instead of replacing the last one, so a parameter set twice shows up with
    // two values.
    void parameterValueChanged (int index, float value) override { changes[index].push_back (value); }
    // Must be overridden because it is pure virtual in the interface; gestures have no bearing on
    // what a recall sets.
    void parameterGestureChanged (int, bool) override {}

    TindervaleProcessor& processor;
    std::map<int, std::vector<float>> changes;
};

// Gives the key under which ChangeLog files a parameter, relying on the ID list having the same
// order as the processor's parameters. Pass only existing IDs: an unknown one gives -1, which is
// never logged and would look like a parameter that didn't change.
int indexOf (const char* id)
{
    for (std::size_t i = 0; i < kSynthParameterIds.size(); ++i)
        if (std::strcmp (kSynthParameterIds[i], id) == 0)
            return static_cast<int> (i);
    return -1;
}
} // namespace

// Checks the product's list against the pinned one, position by position, so a preset that was
// moved fails as surely as one that was renamed.
TEST (SynthPresets, ProgramsHaveTheirNamesAndCategories)
{
    TindervaleProcessor processor;
    // Both sizes are fatal checks because the loop indexes the pinned table by the processor's
    // program count.
    ASSERT_EQ (processor.getNumPrograms(), static_cast<int> (std::size (kPrograms)));
    ASSERT_EQ (synth::getPresets().size(), std::size (kPrograms));
    for (int i = 0; i < processor.getNumPrograms(); ++i)
    {
        EXPECT_EQ (processor.getProgramName (i), kPrograms[i].name) << i;
        EXPECT_EQ (synth::getPresetCategory (i), kPrograms[i].category) << i;
    }

    // The table has 28 presets, numbered 0 to 27, so 28 is the first index past the end. When a
    // preset is added this number has to move with it. Indices outside the list give an empty name
    // and the category "Other".
    for (int outside : { -1, 28, 1000 })
    {
        EXPECT_EQ (processor.getProgramName (outside), "") << outside;
        EXPECT_EQ (synth::getPresetCategory (outside), "Other") << outside;
    }
}

// Checks the product's own data rather than its behaviour. The recall tests build on it, since
// they look up preset IDs without testing for null.
TEST (SynthPresets, EveryPresetNamesExistingParametersWithValuesInRange)
{
    TindervaleProcessor processor;
    std::set<std::string> names;
    for (const auto& preset : synth::getPresets())
    {
        SCOPED_TRACE (preset.name);
        // insert reports false in second when the name is already in the set, which is how a
        // repeated name is found. The set lives outside the loop so that it spans all presets.
        EXPECT_TRUE (names.insert (preset.name).second) << "name used twice";
        // A new set for each preset: the same parameter may appear in many presets but only once
        // in each.
        std::set<std::string> seen;
        for (const auto& [id, value] : preset.values)
        {
            auto* p = processor.parameters.getParameter (id);
            // Fatal because the range is read through this pointer just below.
            ASSERT_NE (p, nullptr) << id;
            EXPECT_TRUE (seen.insert (id).second) << id << " listed twice";
            const auto& range = p->getNormalisableRange();
            // With every value inside its range, the limiting done in expectedValues leaves preset
            // values as they are.
            EXPECT_GE (value, range.start) << id;
            EXPECT_LE (value, range.end) << id;
            // Choices, switches and integers hold whole numbers, so a value such as 2.5 would be
            // rounded silently on recall. Floating parameters are exempt.
            if (dynamic_cast<juce::AudioParameterFloat*> (p) == nullptr)
            {
                EXPECT_EQ (value, std::floor (value)) << id << " must be an index";
            }
        }
    }
}

// One processor goes through the whole list, so each preset starts from what the previous one left
// behind. Anything a recall failed to reset would show in the next comparison.
TEST (SynthPresets, RecallLeavesThePresetOverTheDefaultsWhateverCameBefore)
{
    TindervaleProcessor processor;
    const auto& presets = synth::getPresets();
    // Every preset after the one before it, then back to "Init"; a knob turned in between must
    // not survive a recall.
    std::vector<int> order;
    // Starts at 1 because a new processor is already on program 0, and recalling the current
    // program changes nothing. Program 0 goes last, when it is a real change.
    for (int i = 1; i < static_cast<int> (presets.size()); ++i)
        order.push_back (i);
    order.push_back (0);

    for (int index : order)
    {
        SCOPED_TRACE (presets[static_cast<std::size_t> (index)].name);
        // No preset lists this cutoff, so finding it after the recall would mean the knob had
        // survived.
        setPlain (processor, "cutoff", 12345.0f);
        // No pinned preset lists the bend range, so only the reset to defaults can bring it from
        // 11 back to 2.
        setPlain (processor, "bendRange", 11.0f);
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), index);
        // The expected values come from the product's own preset data, so this tests the recall
        // and not the sounds. The last test compares them with the pinned table.
        expectHolds (processor, expectedValues (processor, presets[static_cast<std::size_t> (index)]));
    }
}

// A concrete pair in which the second preset doesn't mention settings the first one changed. Pluck
// sets poly mode, the spring and wave 4; Thick Bass lists none of them, so they must go back to 0,
// 0 and 2.
TEST (SynthPresets, PluckThenThickBassSwitchesModeAndSpringBack)
{
    TindervaleProcessor processor;
    processor.setCurrentProgram (programIndex ("Pluck"));
    EXPECT_EQ (plainOf (processor, "voiceMode"), 1.0f);
    EXPECT_EQ (plainOf (processor, "rvbOn"), 1.0f);
    EXPECT_FLOAT_EQ (plainOf (processor, "osc1Wave"), 4.0f);

    processor.setCurrentProgram (programIndex ("Thick Bass"));
    EXPECT_EQ (plainOf (processor, "voiceMode"), 0.0f);
    EXPECT_EQ (plainOf (processor, "rvbOn"), 0.0f);
    // Sawtooth, the default, because Thick Bass has no entry for the first oscillator's wave. The
    // range, cutoff and volume below are values it does list.
    EXPECT_FLOAT_EQ (plainOf (processor, "osc1Wave"), 2.0f);
    EXPECT_FLOAT_EQ (plainOf (processor, "osc1Range"), 1.0f);
    // The cutoff range is skewed, so the value may come back from the normalised scale with a
    // small error.
    EXPECT_NEAR (plainOf (processor, "cutoff"), 260.0f, 0.01f);
    EXPECT_FLOAT_EQ (plainOf (processor, "volume"), -9.0f);
}

// Looks at how a recall gets to its result and not only at where it ends. Resetting everything to
// defaults first and then applying the preset would end at the same values, but would send
// needless changes to the host and the engine on the way.
TEST (SynthPresets, RecallSetsEachParameterOnceAndOnlyWhenItChanges)
{
    Rig rig;
    auto& processor = rig.processor;
    processor.setCurrentProgram (programIndex ("Pluck"));
    // Pluck is polyphonic, so the three notes take a voice each. In mono mode the count checked
    // next could not be 3.
    rig.processOne (256, { { noteOn (60), 0 }, { noteOn (64), 0 }, { noteOn (67), 0 } });
    ASSERT_EQ (processor.activeVoices.load(), 3);

    // Created only now, so the changes made by recalling Pluck are not counted.
    ChangeLog log (processor);
    processor.setCurrentProgram (programIndex ("Warm Pad"));

    // Both presets are polyphonic: the voice mode is never touched, so the engine never sees
    // "Mono" in between and the held notes go on sounding.
    EXPECT_EQ (log.changes.count (indexOf ("voiceMode")), 0u);
    // The spring is on in both presets. A reset to the default in between would have logged an off
    // and an on.
    EXPECT_EQ (log.changes.count (indexOf ("rvbOn")), 0u);
    EXPECT_EQ (log.changes.count (indexOf ("bendRange")), 0u); // default in both
    // The cutoff goes straight from 400 to 700. Passing through the default of 1500 would have
    // made two entries.
    EXPECT_EQ (log.changes[indexOf ("cutoff")].size(), 1u);
    // Covers the parameters not named above. Those that didn't change have no entry at all, so one
    // entry for each logged parameter is the full rule.
    for (const auto& [index, values] : log.changes)
        EXPECT_EQ (values.size(), 1u) << kSynthParameterIds[static_cast<std::size_t> (index)];

    // Another block is needed for the engine to take in the new settings; only then does the voice
    // count show whether the held notes survived the recall.
    rig.processOne (256);
    EXPECT_EQ (processor.activeVoices.load(), 3);
}

// A recall does nothing when the index is already the current program or lies outside the list.
// The knob turned beforehand shows this: a recall that did take effect would overwrite it.
TEST (SynthPresets, RecallsThatChangeNothing)
{
    struct Case
    {
        const char* what;
        int first;  // recalled before the knob is turned; -1 for none
        int second; // recalled after
    };
    // Index 4 is Pluck, whose cutoff is 400, and Init leaves the cutoff at 1500. Both are far from
    // the 3000 set below, so a recall that went through could not be missed. The 28 is the size of
    // the list and must follow it when presets are added.
    const Case cases[] = {
        { "Init right after start-up", -1, 0 },
        { "the same preset again", 4, 4 },
        { "a negative index", 4, -1 },
        { "an index past the list", 4, 28 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new processor for each case, since the first one depends on no program having been
        // recalled yet.
        TindervaleProcessor processor;
        if (c.first >= 0)
            processor.setCurrentProgram (c.first);
        // Read after the first recall, so it is the program that the second recall must leave in
        // place.
        const int programBefore = processor.getCurrentProgram();
        setPlain (processor, "cutoff", 3000.0f);
        processor.setCurrentProgram (c.second);
        EXPECT_NEAR (plainOf (processor, "cutoff"), 3000.0f, 0.1f);
        EXPECT_EQ (processor.getCurrentProgram(), programBefore);
    }
}

// The host must hear of a program change exactly once, and not when the recall is ignored.
// Repeated notices could make a host refresh for nothing.
TEST (SynthPresets, HostIsToldWhenARecallChangesTheProgram)
{
    TindervaleProcessor processor;
    ProgramChangeCounter counter;
    processor.addListener (&counter);

    // 7 is a valid program other than the initial 0, so this recall takes effect and is reported.
    processor.setCurrentProgram (7);
    EXPECT_EQ (counter.programChanges, 1);
    processor.setCurrentProgram (7);
    // Neither the repeat of 7 nor the index past the list changes the program, so the count below
    // must still be 1.
    processor.setCurrentProgram (99);
    EXPECT_EQ (counter.programChanges, 1);

    // The processor keeps only a pointer to the counter, which is destroyed first, so it is
    // removed here.
    processor.removeListener (&counter);
}

// Recalls each preset and compares the result with the pinned table, which doesn't come from the
// product's data. An edited preset value therefore fails here even though the recall itself works.
TEST (SynthPresets, EveryPresetSetsItsListedValuesOverTheDefaults)
{
    for (int index = 0; index < static_cast<int> (std::size (kPrograms)); ++index)
    {
        const auto& pinned = kPrograms[index];
        SCOPED_TRACE (pinned.name);
        std::map<std::string, float> listed;
        juce::StringArray pairs;
        // Splits the text into pairs at the commas. The quote characters are empty, so nothing in
        // the text is treated as quoted.
        pairs.addTokens (pinned.values, ",", "");
        // Each pair after the first begins with the space that followed the comma. Left in, it
        // would produce an empty first word and fail the check for two words.
        pairs.trim();
        // Init has no values, so it must end up with no pairs at all; every parameter is then
        // expected at its default.
        pairs.removeEmptyStrings();
        for (const auto& pair : pairs)
        {
            juce::StringArray words;
            words.addTokens (pair, " ", "");
            // Catches a slip in the table, such as a missing comma or value, before the second
            // word is read.
            ASSERT_EQ (words.size(), 2) << pair;
            listed[words[0].toStdString()] = words[1].getFloatValue();
        }

        // From another preset, so that both the reset to defaults and the listed values show.
        TindervaleProcessor processor;
        // Recalling the current program does nothing, so the starting preset must differ from the
        // one under test. That is program 7, Warm Pad, which changes many parameters, or program 8
        // when 7 itself is tested.
        processor.setCurrentProgram (index == 7 ? 8 : 7);
        processor.setCurrentProgram (index);
        // Goes through all IDs and not just the listed ones, so a parameter the preset changes
        // without the table saying so is found as well.
        for (const auto* id : kSynthParameterIds)
        {
            auto* parameter = processor.parameters.getParameter (id);
            const auto it = listed.find (id);
            // A listed value is used as written and is not limited to the range, so the table has
            // to hold legal values. A parameter that isn't listed is expected at its default.
            const float expected = it != listed.end() ? it->second
                                                      : parameter->convertFrom0to1 (parameter->getDefaultValue());
            // The tolerance is 0.0001 up to a value of 1 and grows in proportion above, so a
            // cutoff of 3000 may be off by 0.3.
            EXPECT_NEAR (plainOf (processor, id), expected, 1.0e-4f * std::max (1.0f, std::abs (expected))) << id;
        }
        // The loop above looks up only IDs the product knows, so a misspelled ID in the table
        // would go unnoticed there. This finds it.
        for (const auto& [id, value] : listed)
            EXPECT_NE (processor.parameters.getParameter (id), nullptr) << id;
    }
}
