/*
 * Decides which main bus layouts are accepted and turns a block's buffer into the left and right
 * pointers to process in place. Other buses are not looked at.
 */
#include "BusLayout.h"

namespace pedal
{
bool isSupportedLayout (const juce::AudioProcessor::BusesLayout& layout)
{
    const auto in = layout.getMainInputChannelSet();
    const auto out = layout.getMainOutputChannelSet();

    if (out == juce::AudioChannelSet::stereo())
        return in == juce::AudioChannelSet::stereo() || in == juce::AudioChannelSet::mono();
    if (out == juce::AudioChannelSet::mono())
        return in == juce::AudioChannelSet::mono();
    return false;
}

BlockChannels prepareChannels (juce::AudioBuffer<float>& buffer, int inputChannels, int outputChannels)
{
    const int numSamples = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    if (channels == 0)
        return {};

    if (inputChannels == 0)
        buffer.clear();
    else if (inputChannels == 1 && outputChannels > 1 && numSamples > 0 && channels > 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    // Both counts must allow a second channel: a stereo layout with a one-channel buffer yields a
    // null right pointer, which callers must check before use.
    return { buffer.getWritePointer (0), outputChannels >= 2 && channels >= 2 ? buffer.getWritePointer (1) : nullptr };
}
} // namespace pedal
