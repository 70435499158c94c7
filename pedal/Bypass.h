#pragma once
// The pedals' bypass switch, shared with Echo. "bypass" is an ordinary parameter that the host
// also sees as its bypass control, so automation, the footswitch and the host's bypass button are
// one and the same.

#include <juce_audio_processors/juce_audio_processors.h>

namespace pedal
{
inline constexpr const char* kBypassParameterId = "bypass";

// Appends the "bypass" bool parameter (off by default); layouts end with it.
void addBypassParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout);

// The tree's "bypass" parameter, or null when the layout has none.
juce::AudioProcessorParameter* findBypassParameter (juce::AudioProcessorValueTreeState& parameters);
} // namespace pedal
