#pragma once
// The audio processor of every pedal. It owns what a host sees apart from the sound: buses, the
// parameter tree (state type "PEDAL"), bypass, programs, saved state and the transport, and it
// shields the pedal from what hosts get wrong: unusable sample rates and block sizes, blocks longer
// than announced, a fault that leaves non-finite numbers in a filter. A pedal derives from it and
// supplies its name, layout, presets and PedalInfo to the constructor, its tail length, and the
// hooks prepare and process (and, where it keeps filter state, resetIfNotFinite).

#include "PedalInfo.h"
#include "TransportInfo.h"
#include "state/Preset.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace pedal
{
class Processor : public juce::AudioProcessor
{
public:
    // Until a host prepares the pedal with usable values it runs at these. A pedal's constructor
    // leaves it ready for them (prepared, its latency set), so it works and reports its latency
    // from construction on.
    static constexpr double kInitialSampleRate = 48000.0;
    static constexpr int kInitialBlockSize = 512;
    // The longest piece of a block process is handed, whatever the host announces: an announced
    // size in the millions would otherwise size the pedal's buffers for it.
    static constexpr int kMaxChunkSamples = 8192;

    // productName is what hosts show ("Tindervale Drive"); the deliverable's name, not the panel's.
    Processor (juce::String productName, const PedalInfo& info,
               juce::AudioProcessorValueTreeState::ParameterLayout layout, std::vector<Preset> presets);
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

    // Called from prepareToPlay with a usable rate (1 Hz to 1.536 MHz) and a block size of 1 to
    // kMaxChunkSamples: a host value outside that leaves the last usable one in force.
    virtual void prepare (double sampleRate, int maximumBlockSize) = 0;
    // Processes one piece of a block in place; right is null on a mono output. numSamples never
    // exceeds the maximumBlockSize of the last prepare (a zero-length block comes as one call with
    // 0). The transport is the block's, its position moved on to the piece's first sample. Stores
    // the indicator level into lightLevel.
    virtual void process (float* left, float* right, int numSamples, const TransportInfo& transport) = 0;
    // Called once after every piece. A pedal whose state a fault has made non-finite (NaN or Inf
    // from the input, a parameter or the play head) resets it and returns true; that piece's
    // output, spoiled by the state, is then silenced. Must not allocate.
    virtual bool resetIfNotFinite() noexcept { return false; }

    const PedalInfo& getInfo() const noexcept { return *info; }
    double getPreparedSampleRate() const noexcept { return preparedSampleRate; }
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }

    juce::AudioProcessorValueTreeState parameters;
    std::atomic<float> lightLevel { 0.0f };

protected:
    // Whether the pedal plays its effect in the current block: false while "bypass" is on and
    // while the host bypasses through processBlockBypassed. Decided once per block, before
    // process, so the two ways of bypassing cannot disagree. Audio thread only.
    bool isEngaged() const noexcept { return engaged; }

private:
    const juce::String name;
    const PedalInfo* info;
    std::vector<Preset> presets;
    std::atomic<int> currentProgram { 0 };
    juce::AudioProcessorParameter* bypassParameter = nullptr;
    std::atomic<float>* bypassValue = nullptr;
    bool hostBypassing = false;
    bool engaged = true;
    double preparedSampleRate = kInitialSampleRate;
    int preparedBlockSize = kInitialBlockSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};
} // namespace pedal
