#pragma once
// The Spring's parameters, presets and panel description, and the value texts of its own units.

#include "state/Preset.h"
#include "pedal/PedalInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace spring
{
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
std::vector<Preset> createPresets();
const pedal::PedalInfo& pedalInfo();

// "120 Hz": rounded to the nearest integer.
juce::String hertzText (float value, int maximumStringLength);
// "40 ms": rounded to the nearest integer.
juce::String millisecondsText (float value, int maximumStringLength);
// "2.50 s" below 10 seconds, "12.0 s" from there on.
juce::String secondsText (float value, int maximumStringLength);
} // namespace spring
