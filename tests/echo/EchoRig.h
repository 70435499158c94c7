#pragma once
// The Echo in the pedals' test rig (a prepared processor with plain-value parameter access and a
// block renderer), with the two things only the Echo's tests need.

#include "EchoProcessor.h"
#include "PedalRig.h"

namespace echotest
{
using Channels = tindertest::Channels;
using EchoRig = tindertest::PedalRig<EchoProcessor>;

inline constexpr double kRate = 48000.0;

// Re-prepares the rig's Echo with a mono input into its stereo output.
inline void useMonoInput (EchoRig& rig)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    rig.pedal.setBusesLayout (layout);
    rig.pedal.prepareToPlay (kRate, 512);
}

// One stereo block of silence, so the processor reads the transport and the parameters.
inline void processSilence (EchoProcessor& echo, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    juce::MidiBuffer midi;
    echo.processBlock (buffer, midi);
}
} // namespace echotest
