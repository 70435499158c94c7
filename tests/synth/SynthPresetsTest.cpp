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
struct ProgramCase
{
    const char* name;
    const char* category;
};

// Program order is what hosts store in their sessions, so it is pinned here.
const ProgramCase kPrograms[] = {
    { "Init", "Init" },
    { "Thick Bass", "Bass" },
    { "Lead", "Lead" },
    { "Brass", "Pad & Brass" },
    { "Pluck", "Pluck & Keys" },
    { "Sub", "Bass" },
    { "Squelch", "Bass" },
    { "Warm Pad", "Pad & Brass" },
    { "Techno Arp", "Pluck & Keys" },
    { "Filter Whistle", "Lead" },
    { "Deep Ladder", "Bass" },
    { "Sub Pressure", "Bass" },
    { "Rubber Bass", "Bass" },
    { "Rolling 16ths", "Bass" },
    { "Funk Bass", "Bass" },
    { "Clear Lead", "Lead" },
    { "Singing Lead", "Lead" },
    { "Square Lead", "Lead" },
    { "Soft Sine Lead", "Lead" },
    { "Deep Pluck Lead", "Lead" },
    { "Glass Pluck", "Pluck & Keys" },
    { "Marimba", "Pluck & Keys" },
    { "Short Pluck", "Pluck & Keys" },
    { "Bell Pluck", "Pluck & Keys" },
    { "Felt Keys", "Pluck & Keys" },
    { "Analog Strings", "Pad & Brass" },
    { "Wind Noise", "FX" },
    { "Laser Zap", "FX" },
};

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
    std::map<std::string, float> expected;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            expected[ranged->getParameterID().toStdString()] = ranged->convertFrom0to1 (ranged->getDefaultValue());
    for (const auto& [id, value] : preset.values)
    {
        auto* ranged = processor.parameters.getParameter (id);
        expected[id] = ranged->getNormalisableRange().snapToLegalValue (value);
    }
    return expected;
}

void expectHolds (TindervaleProcessor& processor, const std::map<std::string, float>& expected)
{
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (plainOf (processor, id.c_str()), value, std::max (1.0e-5f, std::abs (value) * 1.0e-5f)) << id;
}

// Records every value change of every parameter.
struct ChangeLog final : juce::AudioProcessorParameter::Listener
{
    explicit ChangeLog (TindervaleProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }
    ~ChangeLog() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }
    void parameterValueChanged (int index, float value) override { changes[index].push_back (value); }
    void parameterGestureChanged (int, bool) override {}

    TindervaleProcessor& processor;
    std::map<int, std::vector<float>> changes;
};

int indexOf (const char* id)
{
    for (std::size_t i = 0; i < kSynthParameterIds.size(); ++i)
        if (std::strcmp (kSynthParameterIds[i], id) == 0)
            return static_cast<int> (i);
    return -1;
}
} // namespace

TEST (SynthPresets, ProgramsHaveTheirNamesAndCategories)
{
    TindervaleProcessor processor;
    ASSERT_EQ (processor.getNumPrograms(), static_cast<int> (std::size (kPrograms)));
    ASSERT_EQ (synth::getPresets().size(), std::size (kPrograms));
    for (int i = 0; i < processor.getNumPrograms(); ++i)
    {
        EXPECT_EQ (processor.getProgramName (i), kPrograms[i].name) << i;
        EXPECT_EQ (synth::getPresetCategory (i), kPrograms[i].category) << i;
    }

    for (int outside : { -1, 28, 1000 })
    {
        EXPECT_EQ (processor.getProgramName (outside), "") << outside;
        EXPECT_EQ (synth::getPresetCategory (outside), "Other") << outside;
    }
}

TEST (SynthPresets, EveryPresetNamesExistingParametersWithValuesInRange)
{
    TindervaleProcessor processor;
    std::set<std::string> names;
    for (const auto& preset : synth::getPresets())
    {
        SCOPED_TRACE (preset.name);
        EXPECT_TRUE (names.insert (preset.name).second) << "name used twice";
        std::set<std::string> seen;
        for (const auto& [id, value] : preset.values)
        {
            auto* p = processor.parameters.getParameter (id);
            ASSERT_NE (p, nullptr) << id;
            EXPECT_TRUE (seen.insert (id).second) << id << " listed twice";
            const auto& range = p->getNormalisableRange();
            EXPECT_GE (value, range.start) << id;
            EXPECT_LE (value, range.end) << id;
            if (dynamic_cast<juce::AudioParameterFloat*> (p) == nullptr)
            {
                EXPECT_EQ (value, std::floor (value)) << id << " must be an index";
            }
        }
    }
}

TEST (SynthPresets, RecallLeavesThePresetOverTheDefaultsWhateverCameBefore)
{
    TindervaleProcessor processor;
    const auto& presets = synth::getPresets();
    // Every preset after the one before it, then back to "Init"; a knob turned in between must
    // not survive a recall.
    std::vector<int> order;
    for (int i = 1; i < static_cast<int> (presets.size()); ++i)
        order.push_back (i);
    order.push_back (0);

    for (int index : order)
    {
        SCOPED_TRACE (presets[static_cast<std::size_t> (index)].name);
        setPlain (processor, "cutoff", 12345.0f);
        setPlain (processor, "bendRange", 11.0f);
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), index);
        expectHolds (processor, expectedValues (processor, presets[static_cast<std::size_t> (index)]));
    }
}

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
    EXPECT_FLOAT_EQ (plainOf (processor, "osc1Wave"), 2.0f);
    EXPECT_FLOAT_EQ (plainOf (processor, "osc1Range"), 1.0f);
    EXPECT_NEAR (plainOf (processor, "cutoff"), 260.0f, 0.01f);
    EXPECT_FLOAT_EQ (plainOf (processor, "volume"), -9.0f);
}

TEST (SynthPresets, RecallSetsEachParameterOnceAndOnlyWhenItChanges)
{
    Rig rig;
    auto& processor = rig.processor;
    processor.setCurrentProgram (programIndex ("Pluck"));
    rig.processOne (256, { { noteOn (60), 0 }, { noteOn (64), 0 }, { noteOn (67), 0 } });
    ASSERT_EQ (processor.activeVoices.load(), 3);

    ChangeLog log (processor);
    processor.setCurrentProgram (programIndex ("Warm Pad"));

    // Both presets are polyphonic: the voice mode is never touched, so the engine never sees
    // "Mono" in between and the held notes go on sounding.
    EXPECT_EQ (log.changes.count (indexOf ("voiceMode")), 0u);
    EXPECT_EQ (log.changes.count (indexOf ("rvbOn")), 0u);
    EXPECT_EQ (log.changes.count (indexOf ("bendRange")), 0u); // default in both
    EXPECT_EQ (log.changes[indexOf ("cutoff")].size(), 1u);
    for (const auto& [index, values] : log.changes)
        EXPECT_EQ (values.size(), 1u) << kSynthParameterIds[static_cast<std::size_t> (index)];

    rig.processOne (256);
    EXPECT_EQ (processor.activeVoices.load(), 3);
}

TEST (SynthPresets, RecallsThatChangeNothing)
{
    struct Case
    {
        const char* what;
        int first;  // recalled before the knob is turned; -1 for none
        int second; // recalled after
    };
    const Case cases[] = {
        { "Init right after start-up", -1, 0 },
        { "the same preset again", 4, 4 },
        { "a negative index", 4, -1 },
        { "an index past the list", 4, 28 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TindervaleProcessor processor;
        if (c.first >= 0)
            processor.setCurrentProgram (c.first);
        const int programBefore = processor.getCurrentProgram();
        setPlain (processor, "cutoff", 3000.0f);
        processor.setCurrentProgram (c.second);
        EXPECT_NEAR (plainOf (processor, "cutoff"), 3000.0f, 0.1f);
        EXPECT_EQ (processor.getCurrentProgram(), programBefore);
    }
}

TEST (SynthPresets, HostIsToldWhenARecallChangesTheProgram)
{
    TindervaleProcessor processor;
    ProgramChangeCounter counter;
    processor.addListener (&counter);

    processor.setCurrentProgram (7);
    EXPECT_EQ (counter.programChanges, 1);
    processor.setCurrentProgram (7);
    processor.setCurrentProgram (99);
    EXPECT_EQ (counter.programChanges, 1);

    processor.removeListener (&counter);
}
