#pragma once
// The Sweep's parameters, presets and panel description, its tempo-sync tables, and the value text
// of its frequencies.

#include "state/Preset.h"
#include "pedal/Parameters.h"
#include "pedal/PedalInfo.h"
#include "pedal/TransportInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <string_view>
#include <vector>

namespace sweep
{
// Host order of the parameters; the index of an ID here is its index in the processor's
// parameter list.
inline constexpr std::array<const char*, 13> kParameterIds {
    "mode", "cutoff", "resonance", "envelope", "sens", "sync", "rate", "depth", "shape", "drive", "mix", "output", "bypass"
};

consteval std::size_t parameterIndex (std::string_view parameterId)
{
    return pedal::parameterIndex (kParameterIds, parameterId);
}

// The parameters' defaults are those of a default SweepParams (sync: Free).
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
std::vector<Preset> createPresets();
const pedal::PedalInfo& pedalInfo();

// "5.00 Hz" below 10 Hz, "800 Hz" up to 1 kHz (fractions kept: "999.9 Hz"), then "1.50 kHz".
juce::String frequencyText (float value, int maximumStringLength);

// The names of the "sync" choices: "Free", then bars and note values.
const juce::StringArray& getSyncChoices();

inline constexpr int kNumSyncChoices = 13;
// Length of one LFO cycle per sync choice in quarter notes; a negative entry is a number of bars,
// whose length depends on the time signature. Entry 0 (Free) is not used.
inline constexpr std::array<double, kNumSyncChoices> syncBeats {
    0.0, -4.0, -2.0, -1.0, 2.0, 1.5, 1.0, 2.0 / 3.0, 0.75, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0,
};

struct LfoTiming
{
    float rate = 0.5f;       // Hz
    double syncPhase = -1.0; // phase the host position asks for; negative when the LFO runs free
};

// The LFO's rate and phase for one block. syncRaw is the raw value of "sync": Free takes
// freeRate and runs free; a note value follows the host's tempo and meter, and while the host
// plays, its position too.
LfoTiming lfoTiming (float syncRaw, float freeRate, const pedal::TransportInfo& transport) noexcept;
} // namespace sweep
