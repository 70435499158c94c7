#pragma once
// Saved state as every product reads it back: the parameter tree stored as binary XML under the
// tree's state type, with whatever extra properties the product keeps on the root.

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace tinder
{
// The tree held in a blob of binary XML, when its root tag is the state type compared without
// regard to case (as XmlElement::hasTagName compares, without its debug assertion on the matches
// accepted here). The tree takes the state type's own spelling, so a blob accepted under another
// case is saved again under the tag the product always writes. Anything else gives no tree.
std::optional<juce::ValueTree> readStateTree (const void* data, int size, const juce::Identifier& stateType);

// Replaces the parameter tree with a restored one, then brings every parameter's own value in line
// with the tree. The tree holds each value snapped to its parameter's range; a parameter can hold
// something else: a bool keeps the raw value a host last sent (0.887 for "on"). Restoring the
// snapped value then looks like no change to the tree's adapter, the parameter keeps the stale raw
// value, and a host reading it after the restore shows, stores and automates from the wrong one.
void restoreParameterTree (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& tree);
} // namespace tinder
