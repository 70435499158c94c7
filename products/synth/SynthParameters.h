#pragma once
// The synthesizer's 50 host parameters: their stable IDs, choice lists, ranges and value texts.
// The IDs are what hosts automate and what saved sessions store, so they never change.

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <string_view>

// The builders and texts below carry generic names that other products use too, so they live in
// the product's namespace: several products link into one test program.
namespace synth
{
// Choice lists.
const juce::StringArray& rangeChoices();      // oscillator footage, "32'" .. "2'"
const juce::StringArray& waveChoices();       // oscillator waveforms
const juce::StringArray& delaySyncChoices();  // "Free" and the tempo-synced echo times
const juce::StringArray& noiseColorChoices(); // "White", "Pink"
const juce::StringArray& lfoWaveChoices();    // "Triangle", "Square", "Sample & Hold"
const juce::StringArray& voiceModeChoices();  // "Mono", "Poly"

// Length in beats of each entry of delaySyncChoices (the "Free" entry is not used).
inline constexpr std::array<double, 9> syncBeats { 0.0, 0.25, 1.0 / 3.0, 0.5, 0.75, 2.0 / 3.0, 1.0, 1.5, 2.0 };

// Value texts; the maximum length is ignored, the text is never shortened.
juce::String semitoneText (float value, int maximumStringLength);
juce::String frequencyText (float value, int maximumStringLength);
juce::String scaleText (float value, int maximumStringLength);
juce::String durationText (float value, int maximumStringLength);
juce::String gainText (float value, int maximumStringLength);
juce::String feedbackText (float value, int maximumStringLength);

using ValueTextFunction = juce::String (*) (float, int);

// A range skewed so that centre sits at mid travel.
juce::NormalisableRange<float> makeRange (float minimum, float maximum, float centre);

void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* parameterId,
                        const juce::String& name, juce::NormalisableRange<float> range, float defaultValue,
                        ValueTextFunction text);
void addChoiceParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* parameterId,
                         const juce::String& name, const juce::StringArray& choices, int defaultIndex);
void addBoolParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* parameterId,
                       const juce::String& name, bool defaultValue);

// Adds the parameters of kParameterTable in its order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// One host parameter as the layout builds it.
struct ParameterSpec
{
    enum Kind
    {
        floatKind,
        choiceKind,
        boolKind,
        intKind
    };

    const char* id;
    const char* name;
    Kind kind;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float centre = 0.0f; // the value at mid travel of a skewed range; 0: a linear range
    float defaultValue = 0.0f; // a choice's index, a bool's 0 or 1
    ValueTextFunction text = nullptr;
    const juce::StringArray& (*choices)() = nullptr;
};

// The parameters in host order: the one list from which the layout, the IDs and their indices
// come. The names are what hosts show; the IDs what they automate and sessions store.
inline constexpr std::array<ParameterSpec, 50> kParameterTable { {
    { "osc1Range", "Osc 1 Range", ParameterSpec::choiceKind, 0, 0, 0, 2, nullptr, rangeChoices },
    { "osc1Wave", "Osc 1 Wave", ParameterSpec::choiceKind, 0, 0, 0, 2, nullptr, waveChoices },
    { "osc1Level", "Osc 1 Level", ParameterSpec::floatKind, 0.0f, 1.0f, 0.0f, 0.8f, scaleText },
    { "osc2Range", "Osc 2 Range", ParameterSpec::choiceKind, 0, 0, 0, 2, nullptr, rangeChoices },
    { "osc2Wave", "Osc 2 Wave", ParameterSpec::choiceKind, 0, 0, 0, 2, nullptr, waveChoices },
    { "osc2Tune", "Osc 2 Frequency", ParameterSpec::floatKind, -7.0f, 7.0f, 0.0f, 0.02f, semitoneText },
    { "osc2Level", "Osc 2 Level", ParameterSpec::floatKind, 0.0f, 1.0f, 0.0f, 0.6f, scaleText },
    { "osc3Range", "Osc 3 Range", ParameterSpec::choiceKind, 0, 0, 0, 1, nullptr, rangeChoices },
    { "osc3Wave", "Osc 3 Wave", ParameterSpec::choiceKind, 0, 0, 0, 2, nullptr, waveChoices },
    { "osc3Tune", "Osc 3 Frequency", ParameterSpec::floatKind, -7.0f, 7.0f, 0.0f, 0.0f, semitoneText },
    { "osc3Level", "Osc 3 Level", ParameterSpec::floatKind, 0.0f, 1.0f, 0.0f, 0.0f, scaleText },
    { "tune", "Master Tune", ParameterSpec::floatKind, -2.0f, 2.0f, 0.0f, 0.0f, semitoneText },
    { "noise", "Noise Level", ParameterSpec::floatKind, 0.0f, 1.0f, 0.0f, 0.0f, scaleText },
    { "noiseColor", "Noise Color", ParameterSpec::choiceKind, 0, 0, 0, 0, nullptr, noiseColorChoices },
    { "drive", "Drive", ParameterSpec::floatKind, 0.0f, 1.0f, 0.0f, 0.25f, scaleText },
    { "cutoff", "Cutoff", ParameterSpec::floatKind, 20.0f, 18000.0f, 900.0f, 1500.0f, frequencyText },
    { "emphasis", "Emphasis", ParameterSpec::floatKind, 0.0f, 1.0f, 0.0f, 0.25f, scaleText },
    { "contour", "Contour Amount", ParameterSpec::floatKind, 0.0f, 1.0f, 0.0f, 0.45f, scaleText },
    { "keyTrack", "Key Tracking", ParameterSpec::floatKind, 0.0f, 1.0f, 0.0f, 0.5f, scaleText },
    { "fAttack", "Filter Attack", ParameterSpec::floatKind, 0.001f, 10.0f, 0.4f, 0.005f, durationText },
    { "fDecay", "Filter Decay", ParameterSpec::floatKind, 0.005f, 10.0f, 0.6f, 0.45f, durationText },
    { "fSustain", "Filter Sustain", ParameterSpec::floatKind, 0.0f, 1.0f, 0.0f, 0.25f, scaleText },
    { "fRelease", "Filter Release", ParameterSpec::floatKind, 0.005f, 10.0f, 0.6f, 0.25f, durationText },
    { "aAttack", "Loudness Attack", ParameterSpec::floatKind, 0.001f, 10.0f, 0.4f, 0.003f, durationText },
    { "aDecay", "Loudness Decay", ParameterSpec::floatKind, 0.005f, 10.0f, 0.6f, 0.5f, durationText },
    { "aSustain", "Loudness Sustain", ParameterSpec::floatKind, 0.0f, 1.0f, 0.0f, 0.85f, scaleText },
    { "aRelease", "Loudness Release", ParameterSpec::floatKind, 0.005f, 10.0f, 0.6f, 0.2f, durationText },
    { "glide", "Glide", ParameterSpec::floatKind, 0.0f, 2.0f, 0.25f, 0.0f, durationText },
    { "lfoRate", "LFO Rate", ParameterSpec::floatKind, 0.05f, 30.0f, 4.0f, 5.0f, frequencyText },
    { "lfoWave", "LFO Wave", ParameterSpec::choiceKind, 0, 0, 0, 0, nullptr, lfoWaveChoices },
    { "modAmount", "Mod Amount", ParameterSpec::floatKind, 0.0f, 1.0f, 0.0f, 0.0f, scaleText },
    { "modPitch", "Mod > Pitch", ParameterSpec::floatKind, 0.0f, 1.0f, 0.0f, 0.15f, scaleText },
    { "modFilter", "Mod > Filter", ParameterSpec::floatKind, 0.0f, 1.0f, 0.0f, 0.3f, scaleText },
    { "drift", "Drift", ParameterSpec::floatKind, 0.0f, 1.0f, 0.0f, 0.3f, scaleText },
    { "voiceMode", "Voice Mode", ParameterSpec::choiceKind, 0, 0, 0, 0, nullptr, voiceModeChoices },
    { "legato", "Legato", ParameterSpec::boolKind, 0, 1, 0, 1 },
    { "velocity", "Velocity Sens", ParameterSpec::floatKind, 0.0f, 1.0f, 0.0f, 0.25f, scaleText },
    { "volume", "Volume", ParameterSpec::floatKind, -36.0f, 6.0f, 0.0f, -8.0f, gainText },
    { "bendRange", "Bend Range", ParameterSpec::intKind, 1, 12, 0, 2 },
    { "dlyOn", "Delay On", ParameterSpec::boolKind, 0, 1, 0, 0 },
    { "dlyTime", "Delay Time", ParameterSpec::floatKind, 0.02f, 2.0f, 0.35f, 0.375f, durationText },
    { "dlySync", "Delay Sync", ParameterSpec::choiceKind, 0, 0, 0, 4, nullptr, delaySyncChoices },
    { "dlyFeedback", "Delay Feedback", ParameterSpec::floatKind, 0.0f, 1.1f, 0.0f, 0.45f, feedbackText },
    { "dlyTone", "Delay Tone", ParameterSpec::floatKind, 0.0f, 1.0f, 0.0f, 0.5f, scaleText },
    { "dlyWow", "Delay Wow", ParameterSpec::floatKind, 0.0f, 1.0f, 0.0f, 0.15f, scaleText },
    { "dlyMix", "Delay Mix", ParameterSpec::floatKind, 0.0f, 1.0f, 0.0f, 0.3f, scaleText },
    { "rvbOn", "Spring On", ParameterSpec::boolKind, 0, 1, 0, 0 },
    { "rvbDecay", "Spring Decay", ParameterSpec::floatKind, 0.0f, 1.0f, 0.0f, 0.5f, scaleText },
    { "rvbTone", "Spring Tone", ParameterSpec::floatKind, 0.0f, 1.0f, 0.0f, 0.5f, scaleText },
    { "rvbMix", "Spring Mix", ParameterSpec::floatKind, 0.0f, 1.0f, 0.0f, 0.25f, scaleText },
} };
} // namespace synth

// Host order of the parameters; the index of an ID here is its index in the processor's
// parameter list.
inline constexpr int kNumSynthParameters = static_cast<int> (synth::kParameterTable.size());
inline constexpr std::array<const char*, synth::kParameterTable.size()> kSynthParameterIds = [] {
    std::array<const char*, synth::kParameterTable.size()> ids {};
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = synth::kParameterTable[i].id;
    return ids;
}();

// Index of a parameter ID, resolved while compiling: the audio thread reads its snapshot by index
// and a misspelt ID is a compile error instead of a silent lookup failure.
consteval int synthParameterIndex (std::string_view parameterId)
{
    for (int i = 0; i < kNumSynthParameters; ++i)
        if (parameterId == kSynthParameterIds[static_cast<std::size_t> (i)])
            return i;
    throw "unknown synthesizer parameter ID";
}
