#pragma once
// A processor that is nothing but a parameter tree: what controls bind to in tests and benchmarks
// of the UI kit, without a product behind them.

#include <juce_audio_processors/juce_audio_processors.h>

namespace tindertest
{
class TreeProcessor : public juce::AudioProcessor
{
public:
    TreeProcessor (const juce::Identifier& stateType, juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : state (*this, nullptr, stateType, std::move (layout))
    {
    }

    const juce::String getName() const override { return "Tree"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState state;
};
} // namespace tindertest
