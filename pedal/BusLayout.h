#pragma once
// The bus rule of the pedals and Echo: a stereo output takes a mono or stereo input, a mono output
// only a mono input. Everything else (a disabled bus, more than two channels) is refused.

#include <juce_audio_processors/juce_audio_processors.h>

namespace pedal
{
bool isSupportedLayout (const juce::AudioProcessor::BusesLayout& layout);
} // namespace pedal
