#pragma once
// The float-parameter builder the pedals share (Echo's layout is built the same way), next to
// the bypass parameter every pedal layout ends with.

#include "Bypass.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace pedal
{
using ValueToText = std::function<juce::String (float value, int maximumStringLength)>;

// Appends a float parameter (version hint 1) whose value text comes from valueToText.
void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* id,
                        const char* name, juce::NormalisableRange<float> range, float defaultValue,
                        ValueToText valueToText);
} // namespace pedal
