#pragma once
// Programs and saved state as the pedals and Echo share them: compiled-in presets recalled over
// the parameter tree, and the tree saved as binary XML with the index of the last recalled preset.

#include "state/Preset.h"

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

// The previous or next program from current, wrapping in [0, count) for a count above 0. The
// current program may lie anywhere an int can (a processor may report a restored one as it is),
// so the sum cannot overflow; a current program below 0 may step to one below 0, which the
// processor ignores.
int steppedProgram (int current, int count, int delta) noexcept;

// The preset box's item id of a program (program + 1); one with no id (below 0, or the largest
// int) gives 0, which selects nothing.
int programItemId (int program) noexcept;
} // namespace pedal
