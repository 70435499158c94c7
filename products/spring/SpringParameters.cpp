/*
 * Holds the reverb pedal's controls as three tables tied together by string IDs: the parameter
 * layout with its ranges, defaults and value texts, the presets, and the panel description.
 * SpringProcessor's constructor hands all three to the framework, then looks the parameters up by
 * the same IDs. An ID changed in one table therefore has to change in the others and in that
 * constructor.
 */
#include "SpringParameters.h"

#include "kit/Knob.h"
#include "kit/ValueText.h"
#include "pedal/Parameters.h"

namespace spring
{
using Knob = tinderui::Knob;

// The second argument, a maximum length, is ignored here and in the two functions below, so a text
// can come out longer than asked.
juce::String hertzText (float value, int)
{
    return juce::String (juce::roundToInt (value)) + " Hz";
}

juce::String millisecondsText (float value, int)
{
    return juce::String (juce::roundToInt (value)) + " ms";
}

juce::String secondsText (float value, int)
{
    // The unrounded value picks the decimals, so 9.996 reads "10.00 s" while 10 reads "10.0 s".
    return juce::String (value, value < 10.0f ? 2 : 1) + " s";
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using Range = juce::NormalisableRange<float>;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The position in this list is the type number. SpringParams::type, the presets and the
    // panel's choice labels count in the same order, so a type inserted in the middle would shift
    // them all.
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "type", 1 }, "Type", juce::StringArray { "Spring", "Plate", "Hall", "Shimmer" }, 0));

    // Decay and low cut put their usual settings at mid-travel.
    Range decay (0.2f, 20.0f);
    // On a straight scale 2.5 s would sit at 2.3 / 19.8, about 12% of the travel, crowding the
    // short decays together.
    decay.setSkewForCentre (2.5f);
    Range lowCut (20.0f, 600.0f);
    // The 80 Hz default then lands a little below the middle, at about 41% of the travel.
    lowCut.setSkewForCentre (120.0f);

    pedal::addFloatParameter (layout, "decay", "Decay", decay, 2.5f, secondsText);
    pedal::addFloatParameter (layout, "predelay", "Pre-delay", Range (0.0f, 250.0f), 0.0f, millisecondsText);
    pedal::addFloatParameter (layout, "tone", "Tone", Range (0.0f, 1.0f), 0.5f, tinderui::percentText);
    pedal::addFloatParameter (layout, "mod", "Modulation", Range (0.0f, 1.0f), 0.3f, tinderui::percentText);
    pedal::addFloatParameter (layout, "lowcut", "Low cut", lowCut, 80.0f, hertzText);
    pedal::addFloatParameter (layout, "width", "Width", Range (0.0f, 1.5f), 1.0f, tinderui::percentText);
    pedal::addFloatParameter (layout, "mix", "Mix", Range (0.0f, 1.0f), 0.3f, tinderui::percentText);
    pedal::addFloatParameter (layout, "output", "Output", Range (-24.0f, 6.0f), 0.0f, tinderui::decibelText);

    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "freeze", 1 }, "Freeze", false));
    pedal::addBypassParameter (layout);
    return layout;
}

std::vector<Preset> createPresets()
{
    // Values are in the parameters' own units, not 0 to 1 positions: seconds, milliseconds, Hz,
    // and the list index for type. Keep them inside the layout's ranges; Frozen Pad's 20 s and
    // Cave's 20 Hz sit right on a limit.
    return {
        { "Surf Spring", { { "type", 0 }, { "decay", 2.5f }, { "tone", 0.75f }, { "mix", 0.4f }, { "lowcut", 150 } } },
        { "Studio Plate",
          { { "type", 1 }, { "decay", 1.8f }, { "predelay", 30 }, { "tone", 0.6f }, { "mix", 0.3f }, { "lowcut", 120 } } },
        { "Small Room",
          { { "type", 2 }, { "decay", 0.6f }, { "lowcut", 250 }, { "tone", 0.55f }, { "mix", 0.25f }, { "mod", 0.15f } } },
        { "Big Hall",
          { { "type", 2 }, { "decay", 4.5f }, { "predelay", 40 }, { "mod", 0.3f }, { "tone", 0.5f }, { "mix", 0.35f } } },
        { "Shimmer Up",
          { { "type", 3 }, { "decay", 8 }, { "tone", 0.7f }, { "mod", 0.4f }, { "mix", 0.4f }, { "lowcut", 200 }, { "width", 1.3f } } },
        // Freeze is left to the player: the preset only sets up a long, wide hall to freeze.
        { "Frozen Pad",
          { { "type", 2 }, { "decay", 20 }, { "tone", 0.45f }, { "mod", 0.5f }, { "mix", 0.5f }, { "width", 1.3f } } },
        { "Cave",
          { { "type", 2 }, { "decay", 9 }, { "tone", 0.15f }, { "lowcut", 20 }, { "mix", 0.4f }, { "predelay", 60 } } },
        { "Gated 80s", { { "type", 1 }, { "decay", 0.4f }, { "tone", 0.85f }, { "lowcut", 200 }, { "mix", 0.45f } } },
    };
}

const pedal::PedalInfo& pedalInfo()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // outlives the processor that asked for it.
    static const pedal::PedalInfo info = [] {
        pedal::PedalInfo i;
        i.title = "TINDERVALE SPRING";
        i.subtitle = "SPRING  /  PLATE  /  HALL  /  SHIMMER REVERB";
        i.mainKnobs = { {
            { "decay", "Decay", Knob::minMax, {}, "How long the tail rings, 0.2 to 20 seconds." },
            { "predelay", "Pre-delay", Knob::minMax, {}, "Gap before the reverb starts; keeps vocals and drums clear." },
            { "tone", "Tone", Knob::numbered, {}, "Dark to bright tail." },
            { "mix", "Mix", Knob::numbered, {},
              "Up to 5 adds reverb over the full dry signal; above 5 the dry fades out (10 = reverb only, for return tracks)." },
        } };
        i.extraKnobs = {
            { "type", "Type", Knob::choices, { "SPRG", "PLATE", "HALL", "SHIM" },
              "Spring, plate, hall, or shimmer (hall with an octave-up halo)." },
            { "mod", "Mod", Knob::numbered, {}, "Slow chorus in the tail, against metallic ringing." },
            { "lowcut", "Low cut", Knob::minMax, {}, "Keeps the low end out of the reverb." },
            { "width", "Width", Knob::numbered, {}, "Mono to extra wide." },
        };
        i.comboParameterId = nullptr;
        i.lightLabel = "TAIL";
        i.toggles = { { "freeze", "FREEZE" } };
        i.conditions = {};
        i.comboTooltip = nullptr;
        return i;
    }();
    return info;
}
} // namespace spring
