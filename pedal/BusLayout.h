#pragma once
// The bus rule of the pedals and Echo: a stereo output takes a mono or stereo input, a mono output
// only a mono input. Everything else (a disabled bus, more than two channels) is refused.

#include <juce_audio_processors/juce_audio_processors.h>

namespace pedal
{
bool isSupportedLayout (const juce::AudioProcessor::BusesLayout& layout);

// The two channels a block is processed in place on.
struct BlockChannels
{
    float* left = nullptr;  // null for a buffer without channels
    float* right = nullptr; // null on a mono output, or a buffer of one channel
};

// Readies a block under the bus rule: with no input the buffer is silenced, a mono input into a
// stereo output is copied to the second channel. The layout says how many channels there should
// be, but only the buffer says how many there are.
BlockChannels prepareChannels (juce::AudioBuffer<float>& buffer, int inputChannels, int outputChannels);
} // namespace pedal
