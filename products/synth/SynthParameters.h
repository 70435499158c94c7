#pragma once
// The synthesizer's 50 host parameters: their stable IDs, choice lists, ranges and value texts.
// The IDs are what hosts automate and what saved sessions store, so they never change.

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <string_view>

// Host order of the parameters; the index of an ID here is its index in the processor's
// parameter list.
inline constexpr std::array<const char*, 50> kSynthParameterIds {
    "osc1Range", "osc1Wave", "osc1Level",
    "osc2Range", "osc2Wave", "osc2Tune", "osc2Level",
    "osc3Range", "osc3Wave", "osc3Tune", "osc3Level",
    "tune", "noise", "noiseColor", "drive",
    "cutoff", "emphasis", "contour", "keyTrack",
    "fAttack", "fDecay", "fSustain", "fRelease",
    "aAttack", "aDecay", "aSustain", "aRelease",
    "glide", "lfoRate", "lfoWave", "modAmount", "modPitch", "modFilter", "drift",
    "voiceMode", "legato", "velocity", "volume", "bendRange",
    "dlyOn", "dlyTime", "dlySync", "dlyFeedback", "dlyTone", "dlyWow", "dlyMix",
    "rvbOn", "rvbDecay", "rvbTone", "rvbMix"
};

inline constexpr int kNumSynthParameters = static_cast<int> (kSynthParameterIds.size());

// Index of a parameter ID, resolved while compiling: the audio thread reads its snapshot by index
// and a misspelt ID is a compile error instead of a silent lookup failure.
consteval int synthParameterIndex (std::string_view parameterId)
{
    for (int i = 0; i < kNumSynthParameters; ++i)
        if (parameterId == kSynthParameterIds[static_cast<std::size_t> (i)])
            return i;
    throw "unknown synthesizer parameter ID";
}

// The builders and texts below carry generic names that other products use too, so they live in
// the product's namespace: several products link into one test program.
namespace synth
{
// Choice lists.
const juce::StringArray& rangeChoices();      // oscillator footage, "32'" .. "2'"
const juce::StringArray& waveChoices();       // oscillator waveforms
const juce::StringArray& delaySyncChoices();  // "Free" and the tempo-synced echo times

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

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace synth
