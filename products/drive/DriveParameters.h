#pragma once
// The Drive's parameters, presets and panel description, and the value texts of its own units.

#include "kit/Preset.h"
#include "pedal/PedalInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace drive
{
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
std::vector<Preset> createPresets();
const pedal::PedalInfo& pedalInfo();

// "Off" below 0.01, else the threshold the gate opens at: 50 * value - 80, as "-55 dB".
juce::String gateText (float value, int maximumStringLength);
// "Off" below 20 Hz, else "120 Hz".
juce::String lowKeepText (float value, int maximumStringLength);
// "8 bit".
juce::String bitsText (float value, int maximumStringLength);
// "12.0 kHz".
juce::String kilohertzText (float value, int maximumStringLength);
} // namespace drive
