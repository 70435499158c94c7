#pragma once
// The synthesizer's compiled-in presets, which the host sees as programs.

#include "state/Preset.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace synth
{
// The presets in program order, built once and kept for the program's lifetime. Each lists only
// the values that differ from the parameter defaults.
const std::vector<Preset>& getPresets();

// "Init", "Bass", "Lead", "Pluck & Keys", "Pad & Brass" or "FX"; "Other" for an index outside the
// list.
juce::String getPresetCategory (int index);
} // namespace synth
