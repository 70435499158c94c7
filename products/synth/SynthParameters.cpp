/*
 * Turns kParameterTable into the host's parameter layout and supplies the choice lists and value
 * texts its rows point to. createParameterLayout walks the table once and passes each row to the
 * builder for its kind, so a new parameter is a new row, not new code here. The text functions
 * share one signature because the table stores them as plain function pointers.
 */
#include "SynthParameters.h"

#include <cmath>
#include <memory>

namespace synth
{
const juce::StringArray& rangeChoices()
{
    static const juce::StringArray choices { "32'", "16'", "8'", "4'", "2'" };
    return choices;
}

const juce::StringArray& waveChoices()
{
    static const juce::StringArray choices { "Triangle", "Shark Tooth", "Sawtooth", "Square", "Wide Pulse", "Narrow Pulse" };
    return choices;
}

const juce::StringArray& delaySyncChoices()
{
    // Each entry is timed by the syncBeats value at the same index. The default, index 4, is 1/8D
    // at 0.75 beats: 0.375 s at 120 bpm, the same as the default free Delay Time.
    static const juce::StringArray choices { "Free", "1/16", "1/8T", "1/8", "1/8D", "1/4T", "1/4", "1/4D", "1/2" };
    return choices;
}

const juce::StringArray& noiseColorChoices()
{
    static const juce::StringArray choices { "White", "Pink" };
    return choices;
}

const juce::StringArray& lfoWaveChoices()
{
    static const juce::StringArray choices { "Triangle", "Square", "Sample & Hold" };
    return choices;
}

const juce::StringArray& voiceModeChoices()
{
    static const juce::StringArray choices { "Mono", "Poly" };
    return choices;
}

juce::String semitoneText (float value, int)
{
    // Only the plus sign has to be added, as a negative number brings its own: 0.02 reads "+0.02
    // st" and zero has no sign.
    return (value > 0.0f ? "+" : "") + juce::String (value, 2) + " st";
}

juce::String frequencyText (float value, int)
{
    if (value >= 1000.0f)
        return juce::String (value / 1000.0f, 2) + " kHz";
    // Zero decimal places is the framework's plain form, which keeps a fraction such as 999.5.
    return juce::String (value, value < 10.0f ? 2 : 0) + " Hz";
}

juce::String scaleText (float value, int)
{
    // Shows a 0 to 1 value on a 0 to 10 scale, so 0.25 reads "2.5".
    return juce::String (10.0f * value, 1);
}

juce::String durationText (float value, int)
{
    // The unit is chosen before rounding, so 0.375 reads "375 ms" and 0.9996 reads "1000 ms"
    // rather than "1.00 s".
    if (value < 1.0f)
        return juce::String (juce::roundToInt (1000.0f * value)) + " ms";
    return juce::String (value, 2) + " s";
}

juce::String gainText (float value, int)
{
    return juce::String (value, 1) + " dB";
}

juce::String feedbackText (float value, int)
{
    // Feedback may exceed unity: the table's maximum of 1.1 reads "110 %".
    return juce::String (juce::roundToInt (100.0f * value)) + " %";
}

juce::NormalisableRange<float> makeRange (float minimum, float maximum, float centre)
{
    // Solves proportion ^ skew = 0.5 for the centre's share of the range. For the cutoff, (900 -
    // 20) / (18000 - 20) is about 0.049, which gives a skew of about 0.23. The centre must lie
    // strictly between the limits, or a logarithm of zero or a division by zero results.
    const auto skew = std::log (0.5) / std::log (static_cast<double> (centre - minimum) / static_cast<double> (maximum - minimum));
    return { minimum, maximum, 0.0f, static_cast<float> (skew) };
}

void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* parameterId,
                        const juce::String& name, juce::NormalisableRange<float> range, float defaultValue,
                        ValueTextFunction text)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { parameterId, 1 }, name, range, defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (text)));
}

void addChoiceParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* parameterId,
                         const juce::String& name, const juce::StringArray& choices, int defaultIndex)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { parameterId, 1 }, name, choices, defaultIndex));
}

void addBoolParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* parameterId,
                       const juce::String& name, bool defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { parameterId, 1 }, name, defaultValue));
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& p : kParameterTable)
    {
        switch (p.kind)
        {
            // A centre of 0 marks a linear range, so a skewed range needs a centre above zero. The
            // tuning rows, which run from negative to positive, are therefore linear.
            case ParameterSpec::floatKind:
                addFloatParameter (layout, p.id, p.name,
                                   p.centre > 0.0f ? makeRange (p.minimum, p.maximum, p.centre)
                                                   : juce::NormalisableRange<float> (p.minimum, p.maximum),
                                   p.defaultValue, p.text);
                break;
            case ParameterSpec::choiceKind:
                // The list function is called only for this kind; the other rows leave that
                // pointer null. The default is an index stored as a float, hence the cast.
                addChoiceParameter (layout, p.id, p.name, p.choices(), static_cast<int> (p.defaultValue));
                break;
            case ParameterSpec::boolKind:
                // The table holds a bool's default as 0 or 1, and the threshold halfway turns it
                // back: Legato's 1 starts on.
                addBoolParameter (layout, p.id, p.name, p.defaultValue > 0.5f);
                break;
            case ParameterSpec::intKind:
                layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { p.id, 1 }, p.name,
                                                                       static_cast<int> (p.minimum), static_cast<int> (p.maximum),
                                                                       static_cast<int> (p.defaultValue)));
                break;
        }
    }
    return layout;
}
} // namespace synth
