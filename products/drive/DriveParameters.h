#pragma once
// The Drive's parameters, presets and panel description, and the value texts of its own units.

#include "state/Preset.h"
#include "pedal/Parameters.h"
#include "pedal/PedalInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <string_view>
#include <vector>

namespace drive
{
// Host order of the parameters; the index of an ID here is its index in the processor's
// parameter list.
inline constexpr std::array<const char*, 12> kParameterIds {
    "mode", "drive", "tone", "level", "mix", "bias", "lowkeep", "gate", "bits", "crushrate", "autolevel", "bypass"
};

consteval std::size_t parameterIndex (std::string_view parameterId)
{
    return pedal::parameterIndex (kParameterIds, parameterId);
}

// The parameters' defaults are those of a default DriveParams.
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
