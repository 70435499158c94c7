/*
 * Defines the parameters with their ranges and defaults, and supplies the name lists behind the
 * choices. A choice parameter stores only an index, so the order of a list is part of its meaning:
 * the processor uses that index as a semitone, a table position or an enum value. Scale and
 * progression names are taken from the musical tables, which keeps names and table positions in
 * step. Each list is built at its first use and then returned by reference for the life of the
 * process.
 */
#include "PulseParameters.h"

#include "MusicalTables.h"
#include "kit/ValueText.h"
#include "pedal/Parameters.h"

namespace pulse
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

void addChoiceParameter (Layout& layout, const char* id, const char* name, const juce::StringArray& choices, int defaultIndex)
{
    // The 1 is the parameter ID's version hint, the same for choices and integers.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, defaultIndex));
}

// JUCE's integer parameter calls itself continuous, so a VST3 host would offer every value between
// two steps, send one, and go on showing it while the parameter holds the step it snapped to.
// Announced as stepped, the host moves in whole steps as the parameter does.
class SteppedIntParameter final : public juce::AudioParameterInt
{
public:
    using AudioParameterInt::AudioParameterInt;
    bool isDiscrete() const override { return true; }
};

// Both limits belong to the range, and the default is given in the parameter's own units, not as 0
// to 1.
void addIntParameter (Layout& layout, const char* id, const char* name, int minimum, int maximum, int defaultValue)
{
    layout.add (std::make_unique<SteppedIntParameter> (juce::ParameterID { id, 1 }, name, minimum, maximum, defaultValue));
}

void addFloatParameter (Layout& layout, const char* id, const char* name, float minimum, float maximum, float defaultValue)
{
    pedal::addFloatParameter (layout, id, name, juce::NormalisableRange<float> (minimum, maximum), defaultValue,
                              tinderui::percentText);
}

// Works for a table of any type whose entries have a name; the table's order becomes the choice
// order.
template <typename Table>
juce::StringArray namesOf (const Table& table)
{
    juce::StringArray names;
    for (const auto& entry : table)
        names.add (entry.name);
    return names;
}
} // namespace

// The index is the number of semitones above C, and the processor adds it to the root note as it
// is.
const juce::StringArray& keyNames()
{
    static const juce::StringArray names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names;
}

const juce::StringArray& noteNames()
{
    return keyNames();
}

const juce::StringArray& scaleNames()
{
    static const juce::StringArray names = namesOf (getScales());
    return names;
}

const juce::StringArray& progressionNames()
{
    static const juce::StringArray names = namesOf (getProgressions());
    return names;
}

// The processor looks up the step length in pulse::kRateBeats by this index, so the two must keep
// the same order.
const juce::StringArray& rateChoices()
{
    static const juce::StringArray names { "1/8", "1/16", "1/16T", "1/32" };
    return names;
}

// The defaults give key 9 (A) in octave 2, which the processor turns into MIDI note (2 + 1) * 12 +
// 9 = 45, at rate 1, which is 1/16.
Layout createParameterLayout()
{
    Layout layout;
    addChoiceParameter (layout, "key", "Key", keyNames(), 9);
    addChoiceParameter (layout, "scale", "Scale", scaleNames(), 0);
    addIntParameter (layout, "octave", "Octave", 0, 6, 2);
    addIntParameter (layout, "range", "Range", 1, 3, 2);
    addChoiceParameter (layout, "progression", "Progression", progressionNames(), 1);
    addIntParameter (layout, "steps", "Steps", 4, 32, 16);
    addChoiceParameter (layout, "rate", "Rate", rateChoices(), 1);
    addFloatParameter (layout, "gate", "Gate", 0.05f, 1.0f, 0.5f);
    addFloatParameter (layout, "swing", "Swing", 0.0f, 1.0f, 0.0f);
    addIntParameter (layout, "velocity", "Velocity", 1, 127, 100);
    addFloatParameter (layout, "density", "Density", 0.0f, 1.0f, 0.65f);
    addFloatParameter (layout, "contour", "Contour", 0.0f, 1.0f, 0.35f);
    addFloatParameter (layout, "repetition", "Repetition", 0.0f, 1.0f, 0.6f);
    addFloatParameter (layout, "octaveJump", "Octave Jumps", 0.0f, 1.0f, 0.15f);
    addFloatParameter (layout, "ties", "Ties", 0.0f, 1.0f, 0.25f);
    addFloatParameter (layout, "slide", "Slide", 0.0f, 1.0f, 0.1f);
    addFloatParameter (layout, "accent", "Accent", 0.0f, 1.0f, 0.5f);
    addFloatParameter (layout, "mutate", "Mutate", 0.0f, 1.0f, 0.0f);
    // The same limits stand in the editor's kMinSeed and kMaxSeed and in the processor's setSeed;
    // change them together.
    addIntParameter (layout, "seed", "Seed", 1, 9999, 1);
    addChoiceParameter (layout, "follow", "MIDI Input", { "Off", "Transpose", "Hold to Play" }, 0);
    return layout;
}
} // namespace pulse
