#pragma once
// Programs and saved state as the pedals and Echo share them: compiled-in presets recalled over
// the parameter tree, and the tree saved as binary XML with the index of the last recalled preset.

#include "kit/Preset.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace pedal
{
// Returns every parameter except "bypass" to its default, then sets the preset's pairs in order,
// each snapped to its parameter's range and steps. Pairs naming no parameter are skipped. Every
// change notifies the host.
void recallPreset (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters,
                   const Preset& preset);

// The tree (root tag = the tree's state type) with the property "program", as binary XML.
void writeState (juce::AudioProcessorValueTreeState& parameters, int program, juce::MemoryBlock& destination);

// Restores a blob written by writeState and returns its "program" as stored (0 when missing);
// whether it names a preset is the caller's to check. A blob that is not binary XML, or whose
// root tag is not the state type (compared without regard to case), changes nothing and gives no
// value.
std::optional<int> readState (juce::AudioProcessorValueTreeState& parameters, const void* data, int size);
} // namespace pedal
