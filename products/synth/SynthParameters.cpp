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
    static const juce::StringArray choices { "Free", "1/16", "1/8T", "1/8", "1/8D", "1/4T", "1/4", "1/4D", "1/2" };
    return choices;
}

juce::String semitoneText (float value, int)
{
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
    return juce::String (10.0f * value, 1);
}

juce::String durationText (float value, int)
{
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
    return juce::String (juce::roundToInt (100.0f * value)) + " %";
}

juce::NormalisableRange<float> makeRange (float minimum, float maximum, float centre)
{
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

namespace
{
juce::NormalisableRange<float> linear (float minimum, float maximum)
{
    return { minimum, maximum };
}

void addOscillator (juce::AudioProcessorValueTreeState::ParameterLayout& layout, int number,
                    int defaultRange, float defaultTune, float defaultLevel)
{
    const auto id = "osc" + juce::String (number);
    const auto name = "Osc " + juce::String (number);
    addChoiceParameter (layout, (id + "Range").toRawUTF8(), name + " Range", rangeChoices(), defaultRange);
    addChoiceParameter (layout, (id + "Wave").toRawUTF8(), name + " Wave", waveChoices(), 2);
    // Oscillator 1 is the tuning reference and has no tune control of its own.
    if (number > 1)
        addFloatParameter (layout, (id + "Tune").toRawUTF8(), name + " Frequency", linear (-7.0f, 7.0f), defaultTune, semitoneText);
    addFloatParameter (layout, (id + "Level").toRawUTF8(), name + " Level", linear (0.0f, 1.0f), defaultLevel, scaleText);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    addOscillator (layout, 1, 2, 0.0f, 0.8f);
    addOscillator (layout, 2, 2, 0.02f, 0.6f);
    addOscillator (layout, 3, 1, 0.0f, 0.0f);

    addFloatParameter (layout, "tune", "Master Tune", linear (-2.0f, 2.0f), 0.0f, semitoneText);
    addFloatParameter (layout, "noise", "Noise Level", linear (0.0f, 1.0f), 0.0f, scaleText);
    addChoiceParameter (layout, "noiseColor", "Noise Color", { "White", "Pink" }, 0);
    addFloatParameter (layout, "drive", "Drive", linear (0.0f, 1.0f), 0.25f, scaleText);

    addFloatParameter (layout, "cutoff", "Cutoff", makeRange (20.0f, 18000.0f, 900.0f), 1500.0f, frequencyText);
    addFloatParameter (layout, "emphasis", "Emphasis", linear (0.0f, 1.0f), 0.25f, scaleText);
    addFloatParameter (layout, "contour", "Contour Amount", linear (0.0f, 1.0f), 0.45f, scaleText);
    addFloatParameter (layout, "keyTrack", "Key Tracking", linear (0.0f, 1.0f), 0.5f, scaleText);

    addFloatParameter (layout, "fAttack", "Filter Attack", makeRange (0.001f, 10.0f, 0.4f), 0.005f, durationText);
    addFloatParameter (layout, "fDecay", "Filter Decay", makeRange (0.005f, 10.0f, 0.6f), 0.45f, durationText);
    addFloatParameter (layout, "fSustain", "Filter Sustain", linear (0.0f, 1.0f), 0.25f, scaleText);
    addFloatParameter (layout, "fRelease", "Filter Release", makeRange (0.005f, 10.0f, 0.6f), 0.25f, durationText);

    addFloatParameter (layout, "aAttack", "Loudness Attack", makeRange (0.001f, 10.0f, 0.4f), 0.003f, durationText);
    addFloatParameter (layout, "aDecay", "Loudness Decay", makeRange (0.005f, 10.0f, 0.6f), 0.5f, durationText);
    addFloatParameter (layout, "aSustain", "Loudness Sustain", linear (0.0f, 1.0f), 0.85f, scaleText);
    addFloatParameter (layout, "aRelease", "Loudness Release", makeRange (0.005f, 10.0f, 0.6f), 0.2f, durationText);

    addFloatParameter (layout, "glide", "Glide", makeRange (0.0f, 2.0f, 0.25f), 0.0f, durationText);
    addFloatParameter (layout, "lfoRate", "LFO Rate", makeRange (0.05f, 30.0f, 4.0f), 5.0f, frequencyText);
    addChoiceParameter (layout, "lfoWave", "LFO Wave", { "Triangle", "Square", "Sample & Hold" }, 0);
    addFloatParameter (layout, "modAmount", "Mod Amount", linear (0.0f, 1.0f), 0.0f, scaleText);
    addFloatParameter (layout, "modPitch", "Mod > Pitch", linear (0.0f, 1.0f), 0.15f, scaleText);
    addFloatParameter (layout, "modFilter", "Mod > Filter", linear (0.0f, 1.0f), 0.3f, scaleText);
    addFloatParameter (layout, "drift", "Drift", linear (0.0f, 1.0f), 0.3f, scaleText);

    addChoiceParameter (layout, "voiceMode", "Voice Mode", { "Mono", "Poly" }, 0);
    addBoolParameter (layout, "legato", "Legato", true);
    addFloatParameter (layout, "velocity", "Velocity Sens", linear (0.0f, 1.0f), 0.25f, scaleText);
    addFloatParameter (layout, "volume", "Volume", linear (-36.0f, 6.0f), -8.0f, gainText);
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "bendRange", 1 }, "Bend Range", 1, 12, 2));

    addBoolParameter (layout, "dlyOn", "Delay On", false);
    addFloatParameter (layout, "dlyTime", "Delay Time", makeRange (0.02f, 2.0f, 0.35f), 0.375f, durationText);
    addChoiceParameter (layout, "dlySync", "Delay Sync", delaySyncChoices(), 4);
    addFloatParameter (layout, "dlyFeedback", "Delay Feedback", linear (0.0f, 1.1f), 0.45f, feedbackText);
    addFloatParameter (layout, "dlyTone", "Delay Tone", linear (0.0f, 1.0f), 0.5f, scaleText);
    addFloatParameter (layout, "dlyWow", "Delay Wow", linear (0.0f, 1.0f), 0.15f, scaleText);
    addFloatParameter (layout, "dlyMix", "Delay Mix", linear (0.0f, 1.0f), 0.3f, scaleText);

    addBoolParameter (layout, "rvbOn", "Spring On", false);
    addFloatParameter (layout, "rvbDecay", "Spring Decay", linear (0.0f, 1.0f), 0.5f, scaleText);
    addFloatParameter (layout, "rvbTone", "Spring Tone", linear (0.0f, 1.0f), 0.5f, scaleText);
    addFloatParameter (layout, "rvbMix", "Spring Mix", linear (0.0f, 1.0f), 0.25f, scaleText);

    return layout;
}
} // namespace synth
