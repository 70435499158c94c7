#pragma once
// The Drums machine's audio processor: parameter tree, saved state with the pattern, and the
// per-block work: hits from MIDI notes, from the step sequencer and from the editor's auditions,
// merged in time order and rendered sample-accurately by the voices.

#include "DrumEngine.h"
#include "DrumParameters.h"
#include "DrumPatterns.h"
#include "StepSequencer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class DrumProcessor final : public juce::AudioProcessor
{
public:
    static constexpr double kTailSeconds = 2.0;
    // Room for the sequencer's hits of one block, reserved up front: 16 steps of 8 tracks four
    // times over, far more than any sane block holds.
    static constexpr int kEventCapacity = 512;
    static constexpr float kAuditionVelocity = 0.9f;
    static constexpr double kDefaultTempoBpm = 120.0;
    static constexpr double kMinTempoBpm = 20.0;
    static constexpr double kMaxTempoBpm = 400.0;

    DrumProcessor();
    ~DrumProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The General MIDI drum note's voice, or -1 for a note the kit does not play.
    static int voiceForNote (int noteNumber) noexcept;

    // Copies a preset pattern into the grid and remembers its index (message thread).
    void loadPattern (int index);
    std::uint8_t getStep (int track, int step) const noexcept;

    // The parameters as the next block reads them: every field from its raw value, a value that
    // is not finite replaced by the parameter's default and the rest held to its range.
    KitSettings readKitSettings() const noexcept;

    // Audio-thread data, for tests on that thread.
    const DrumEngine& getEngine() const noexcept { return engine; }

    juce::AudioProcessorValueTreeState parameters;
    std::atomic<int> currentStep { -1 };  // the step played last, -1 while the sequencer is not running
    std::atomic<int> patternIndex { 0 };  // the preset pattern loaded last
    std::array<std::atomic<float>, kNumDrumVoices> activity {};
    PatternGrid grid {};
    std::atomic<std::uint32_t> pendingAuditions { 0 }; // bit i asks for one hit of voice i

private:
    struct SnapshotParameter
    {
        std::atomic<float>* raw = nullptr;
        float minimum = 0.0f;
        float maximum = 1.0f;
        float fallback = 0.0f;
    };

    float snapshotValue (int index) const noexcept;
    StepTransport readTransport (int numSamples) const;
    void render (float* left, float* right, int from, int to) noexcept;

    std::array<SnapshotParameter, kNumDrumParameters> snapshotParameters;
    DrumEngine engine;
    SequencerState sequencer;
    std::vector<DrumEvent> stepEvents;
    double sampleRate = 48000.0;
    // Where a buffer without channels is rendered to: the voices still move on in time.
    std::array<float, 256> discard {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumProcessor)
};
