#pragma once
// The audio processor of every pedal. It owns what a host sees apart from the sound: buses, the
// parameter tree (state type "PEDAL"), bypass, programs, saved state and the transport. A pedal
// derives from it and supplies its layout, presets and PedalInfo to the constructor, its tail
// length, and the two hooks prepare and process.

#include "PedalInfo.h"
#include "TransportInfo.h"
#include "kit/Preset.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace pedal
{
class Processor : public juce::AudioProcessor
{
public:
    Processor (const PedalInfo& info, juce::AudioProcessorValueTreeState::ParameterLayout layout,
               std::vector<Preset> presets);
    ~Processor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // Hosts that bypass through this call still get the latency-compensated dry signal the
    // pedal gives with its own bypass engaged.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    // Called from prepareToPlay with the same values.
    virtual void prepare (double sampleRate, int maximumBlockSize) = 0;
    // Processes a block in place; right is null on a mono output. Stores the indicator level into
    // lightLevel once per block.
    virtual void process (float* left, float* right, int numSamples, const TransportInfo& transport) = 0;

    const PedalInfo& getInfo() const noexcept { return *info; }

    juce::AudioProcessorValueTreeState parameters;
    std::atomic<float> lightLevel { 0.0f };

protected:
    // True while the pedal should pass its dry signal: "bypass" on, or the host bypassing through
    // processBlockBypassed. Audio thread only.
    bool isBypassed() const noexcept;

private:
    const PedalInfo* info;
    std::vector<Preset> presets;
    std::atomic<int> currentProgram { 0 };
    juce::AudioProcessorParameter* bypassParameter = nullptr;
    std::atomic<float>* bypassValue = nullptr;
    bool hostBypassing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};
} // namespace pedal
