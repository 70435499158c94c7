// What a host sees of the Spring: identity, parameters and their texts, presets and panel record.
#include "SpringParameters.h"
#include "SpringRig.h"

#include "pedal/PedalInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using springtest::SpringRig;

namespace
{
using Values = std::map<std::string, float>;

// Every parameter but "bypass" at its default.
const Values kDefaults { { "type", 0.0f },  { "decay", 2.5f },  { "predelay", 0.0f }, { "tone", 0.5f },
                         { "mod", 0.3f },   { "lowcut", 80.0f }, { "width", 1.0f },    { "mix", 0.3f },
                         { "output", 0.0f }, { "freeze", 0.0f } };

// Gives a full expectation from a partial list: the copy of kDefaults keeps its value for each id
// that is not listed, so a comparison also proves that the unlisted parameters stand at their
// defaults. With only decay 0.4 listed, mix is still expected at 0.3. Ids must be real parameter
// ids, because an unknown one is added as a further entry and expectValues then dereferences the
// null that getRawParameterValue returns for it.
Values defaultsWith (const Values& listed)
{
    auto all = kDefaults;
    for (const auto& [id, value] : listed)
        all[id] = value;
    return all;
}

// Compares plain values, not normalised ones. The tolerance is relative above 1 and absolute below
// it, since a value stored through a normalised range comes back with float rounding in proportion
// to its size: a low cut of 250 may be off by 0.025, a mix of 0.4 by 0.0001. Negative values get
// the absolute tolerance.
void expectValues (SpringProcessor& spring, const Values& expected, const std::string& what)
{
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (spring.parameters.getRawParameterValue (id)->load(), value, 1.0e-4f * std::max (1.0f, value))
            << what << ": " << id;
}
} // namespace

TEST (SpringProcessor, NewInstanceIsSurfSpring)
{
    SpringProcessor spring;
    // Tone, mix and low cut differ here from the parameter defaults of 0.5, 0.3 and 80, so this
    // fails if construction merely reports program 0 without applying its values.
    expectValues (spring, defaultsWith ({ { "type", 0 }, { "decay", 2.5f }, { "tone", 0.75f }, { "mix", 0.4f }, { "lowcut", 150 } }),
                  "new instance");
    // Bypass is missing from kDefaults, so expectValues does not cover it.
    EXPECT_EQ (spring.parameters.getRawParameterValue ("bypass")->load(), 0.0f);
    EXPECT_EQ (spring.getCurrentProgram(), 0);
    EXPECT_EQ (spring.getProgramName (0), "Surf Spring");
    EXPECT_EQ (spring.getName(), "Tindervale Spring");
    // The same figure as the top of the decay range.
    EXPECT_EQ (spring.getTailLengthSeconds(), 20.0);
    EXPECT_EQ (spring.getLatencySamples(), 0);
    // Compares addresses: the host must be handed the very parameter object that is registered
    // under "bypass".
    EXPECT_EQ (spring.getBypassParameter(), spring.parameters.getParameter ("bypass"));
}

TEST (SpringProcessor, ParametersInHostOrderWithTheirRangesAndDefaults)
{
    SpringProcessor spring;
    // The order matters as much as the names, because a host may address parameters by index; one
    // inserted in the middle would shift those after it.
    const char* ids[] = { "type", "decay", "predelay", "tone", "mod", "lowcut", "width", "mix", "output", "freeze", "bypass" };
    const auto& list = spring.getParameters();
    // Has to stop the test on a mismatch, as the loop below indexes ids by the list's length.
    ASSERT_EQ (list.size(), static_cast<int> (std::size (ids)));
    for (int i = 0; i < list.size(); ++i)
        EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (list[i])->paramID, ids[i]);

    struct Range
    {
        const char* id;
        // midTravel is the plain value expected at normalised 0.5. For a linear range it is the
        // middle: output gives (-24 + 6) / 2 = -9.
        float minimum, maximum, defaultValue, midTravel;
    };
    // Decay and low cut put their centre at mid-travel; the rest are linear.
    const Range ranges[] = {
        { "decay", 0.2f, 20.0f, 2.5f, 2.5f },    { "predelay", 0.0f, 250.0f, 0.0f, 125.0f },
        { "tone", 0.0f, 1.0f, 0.5f, 0.5f },      { "mod", 0.0f, 1.0f, 0.3f, 0.5f },
        { "lowcut", 20.0f, 600.0f, 80.0f, 120.0f }, { "width", 0.0f, 1.5f, 1.0f, 0.75f },
        { "mix", 0.0f, 1.0f, 0.3f, 0.5f },       { "output", -24.0f, 6.0f, 0.0f, -9.0f },
    };
    for (const auto& r : ranges)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (spring.parameters.getParameter (r.id));
        ASSERT_NE (p, nullptr) << r.id;
        const auto& range = p->getNormalisableRange();
        EXPECT_EQ (range.start, r.minimum) << r.id;
        EXPECT_EQ (range.end, r.maximum) << r.id;
        // An interval of zero means the range does not snap to steps.
        EXPECT_EQ (range.interval, 0.0f) << r.id;
        // getDefaultValue is normalised, so it goes through the range to be compared in plain
        // units.
        EXPECT_NEAR (range.convertFrom0to1 (p->getDefaultValue()), r.defaultValue, 1.0e-4f) << r.id;
        EXPECT_NEAR (range.convertFrom0to1 (0.5f), r.midTravel, 1.0e-3f * std::max (1.0f, std::abs (r.midTravel))) << r.id;
    }
    // The skew that puts a centre at mid-travel is ln 0.5 / ln ((centre - start) / (end - start)).
    // For decay that is ln 0.5 / ln (2.3 / 19.8) = 0.32198, and for low cut ln 0.5 / ln (100 /
    // 580) = 0.39431.
    EXPECT_NEAR (spring.parameters.getParameter ("decay")->getNormalisableRange().skew, 0.32198f, 1.0e-5f);
    EXPECT_NEAR (spring.parameters.getParameter ("lowcut")->getNormalisableRange().skew, 0.39431f, 1.0e-5f);

    auto* type = dynamic_cast<juce::AudioParameterChoice*> (spring.parameters.getParameter ("type"));
    ASSERT_NE (type, nullptr);
    // The position in this list is the value of "type" used throughout the tests, so reordering it
    // would change what a stored 3 means.
    EXPECT_EQ (type->choices, juce::StringArray ({ "Spring", "Plate", "Hall", "Shimmer" }));
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (spring.parameters.getParameter ("freeze")), nullptr);
    EXPECT_EQ (spring.parameters.getParameter ("predelay")->getName (100), "Pre-delay");
    EXPECT_EQ (spring.parameters.getParameter ("mod")->getName (100), "Modulation");
    EXPECT_EQ (spring.parameters.getParameter ("lowcut")->getName (100), "Low cut");
}

TEST (SpringProcessor, ValueTexts)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // The less obvious cases: decay has two decimals at 9.99 and one at 12; pre-delay ties go to
    // the even number, 2.5 to 2 and 3.5 to 4; output carries a plus sign at +6 but none at zero.
    const Case cases[] = {
        { "decay", 2.5f, "2.50 s" },    { "decay", 0.2f, "0.20 s" },   { "decay", 9.99f, "9.99 s" },
        { "decay", 12.0f, "12.0 s" },   { "decay", 20.0f, "20.0 s" },  { "predelay", 0.0f, "0 ms" },
        { "predelay", 2.0f, "2 ms" },   { "predelay", 2.5f, "2 ms" },  { "predelay", 3.5f, "4 ms" },
        { "predelay", 250.0f, "250 ms" }, { "lowcut", 120.0f, "120 Hz" }, { "lowcut", 20.0f, "20 Hz" },
        { "tone", 0.5f, "50 %" },       { "mod", 0.3f, "30 %" },       { "width", 1.5f, "150 %" },
        { "mix", 0.4f, "40 %" },        { "output", 0.0f, "0.0 dB" },  { "output", -24.0f, "-24.0 dB" },
        { "output", 6.0f, "+6.0 dB" },  { "type", 3.0f, "Shimmer" },
    };
    SpringProcessor spring;
    for (const auto& c : cases)
    {
        auto* parameter = spring.parameters.getParameter (c.id);
        // getText expects a normalised value, hence the conversion from the plain one in the
        // table.
        EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (c.value), 0), c.text) << c.id << " " << c.value;
    }
    // The maximum length is ignored: a shortened text would read as another value.
    EXPECT_EQ (spring::secondsText (12.0f, 2), "12.0 s");
    EXPECT_EQ (spring::hertzText (600.0f, 1), "600 Hz");
    EXPECT_EQ (spring::millisecondsText (40.0f, 1), "40 ms");
}

TEST (SpringProcessor, PresetsSetTheirValuesDefaultTheRestKeepBypassAndSwitchFreezeOff)
{
    struct Expected
    {
        const char* name;
        Values listed;
    };
    // Parameters a preset does not list are expected at their defaults: Cave names no mod, so 0.3
    // is checked for it.
    const Expected presets[] = {
        { "Surf Spring", { { "type", 0 }, { "decay", 2.5f }, { "tone", 0.75f }, { "mix", 0.4f }, { "lowcut", 150 } } },
        { "Studio Plate", { { "type", 1 }, { "decay", 1.8f }, { "predelay", 30 }, { "tone", 0.6f }, { "mix", 0.3f }, { "lowcut", 120 } } },
        { "Small Room", { { "type", 2 }, { "decay", 0.6f }, { "lowcut", 250 }, { "tone", 0.55f }, { "mix", 0.25f }, { "mod", 0.15f } } },
        { "Big Hall", { { "type", 2 }, { "decay", 4.5f }, { "predelay", 40 }, { "mod", 0.3f }, { "tone", 0.5f }, { "mix", 0.35f } } },
        { "Shimmer Up",
          { { "type", 3 }, { "decay", 8 }, { "tone", 0.7f }, { "mod", 0.4f }, { "mix", 0.4f }, { "lowcut", 200 }, { "width", 1.3f } } },
        { "Frozen Pad", { { "type", 2 }, { "decay", 20 }, { "tone", 0.45f }, { "mod", 0.5f }, { "mix", 0.5f }, { "width", 1.3f } } },
        { "Cave", { { "type", 2 }, { "decay", 9 }, { "tone", 0.15f }, { "lowcut", 20 }, { "mix", 0.4f }, { "predelay", 60 } } },
        { "Gated 80s", { { "type", 1 }, { "decay", 0.4f }, { "tone", 0.85f }, { "lowcut", 200 }, { "mix", 0.45f } } },
    };
    // One rig serves all the recalls, so whatever a preset fails to reset is carried into the next
    // check.
    SpringRig rig;
    ASSERT_EQ (rig.spring.getNumPrograms(), 8);
    rig.set ("bypass", 1.0f);
    for (int round = 0; round < 2; ++round) // the second round recalls each after a different one
        for (int i = 0; i < 8; ++i)
        {
            // Up through 0 to 7, then down from 7 to 0: preset 3 is recalled first after 2 and
            // later after 4, which exposes values left over from either neighbour.
            const int index = round == 0 ? i : 7 - i;
            const auto& p = presets[index];
            // Away from the defaults first, freeze on: the recall must put all of it back.
            rig.set ("output", -12.0f);
            rig.set ("freeze", 1.0f);
            // Neither the default width of 1 nor the 1.3 that two presets list, so a recall that
            // leaves width alone is noticed.
            rig.set ("width", 0.2f);
            rig.spring.setCurrentProgram (index);
            EXPECT_EQ (rig.spring.getProgramName (index), p.name);
            EXPECT_EQ (rig.spring.getCurrentProgram(), index);
            // Read straight after the recall, so the values must be in place when
            // setCurrentProgram returns.
            expectValues (rig.spring, defaultsWith (p.listed), p.name);
            EXPECT_EQ (rig.value ("bypass"), 1.0f) << p.name << " switched the bypass off";
        }

    // Pair order as stored, which hosts see through the preset list.
    const auto list = spring::createPresets();
    ASSERT_EQ (list.size(), 8u);
    // Needs a vector: Values is a map sorted by id, so the comparisons above cannot see the stored
    // order.
    const std::vector<std::string> shimmerOrder { "type", "decay", "tone", "mod", "mix", "lowcut", "width" };
    std::vector<std::string> order;
    for (const auto& [id, value] : list[4].values)
        order.push_back (id);
    EXPECT_EQ (order, shimmerOrder);
}

TEST (SpringProcessor, PanelRecord)
{
    SpringProcessor spring;
    const auto& info = spring.getInfo();
    // Same address, not just equal content: the processor hands out the shared record itself.
    EXPECT_EQ (&info, &spring::pedalInfo());
    EXPECT_STREQ (info.title, "TINDERVALE SPRING");
    EXPECT_STREQ (info.subtitle, "SPRING  /  PLATE  /  HALL  /  SHIMMER REVERB");
    EXPECT_EQ (pedal::designWidth (info), 650);
    EXPECT_EQ (info.comboParameterId, nullptr);
    EXPECT_EQ (info.comboTooltip, nullptr);
    EXPECT_STREQ (info.lightLabel, "TAIL");
    EXPECT_TRUE (info.conditions.empty());
    ASSERT_EQ (info.toggles.size(), 1u);
    EXPECT_STREQ (info.toggles[0].parameterId, "freeze");
    EXPECT_STREQ (info.toggles[0].text, "FREEZE");

    struct Knob
    {
        const char* id;
        const char* label;
        int style;
    };
    const Knob expected[] = {
        { "decay", "Decay", 4 }, { "predelay", "Pre-delay", 4 }, { "tone", "Tone", 0 }, { "mix", "Mix", 0 },
        { "type", "Type", 2 },   { "mod", "Mod", 0 },            { "lowcut", "Low cut", 4 }, { "width", "Width", 0 },
    };
    // Guards the indexing below, where k from 4 to 7 reads extraKnobs[0] to extraKnobs[3].
    ASSERT_EQ (info.extraKnobs.size(), 4u);
    for (std::size_t k = 0; k < 8; ++k)
    {
        const auto& knob = k < 4 ? info.mainKnobs[k] : info.extraKnobs[k - 4];
        EXPECT_STREQ (knob.parameterId, expected[k].id);
        EXPECT_STREQ (knob.label, expected[k].label);
        EXPECT_EQ (knob.style, expected[k].style) << knob.parameterId;
        EXPECT_NE (knob.help, nullptr) << knob.parameterId;
        // Ties the panel to the processor: a knob whose id matches no parameter would have nothing
        // to control.
        EXPECT_NE (spring.parameters.getParameter (knob.parameterId), nullptr) << knob.parameterId;
    }
    // The first extra knob is "type". Its short labels must stay in the order of the parameter's
    // choices, so that SHIM stands for index 3, Shimmer.
    EXPECT_EQ (info.extraKnobs[0].choiceLabels, juce::StringArray ({ "SPRG", "PLATE", "HALL", "SHIM" }));
}
