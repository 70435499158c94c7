#pragma once
// The synthesizer's audio processor: parameter tree, programs, saved state, and the per-block
// work (parameter snapshot, MIDI split at each event's sample, voice engine, echo, spring).

#include "SynthParameters.h"
#include "SynthPresets.h"

#include "SpringReverb.h"
#include "SynthEngine.h"
#include "TapeEcho.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

class TindervaleProcessor final : public juce::AudioProcessor
{
public:
    static constexpr double kTailSeconds = 4.0;
    // Used until a block has read the host's tempo, and whenever the host gives none (or nonsense).
    static constexpr double kDefaultTempoBpm = 120.0;
    static constexpr double kMinTempoBpm = 20.0;
    static constexpr double kMaxTempoBpm = 400.0;

    TindervaleProcessor();
    ~TindervaleProcessor() override;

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

    // The plain value of a parameter (a choice's index, a bool's 0 or 1) exactly as the tree holds
    // it. For the message thread and tests; the audio thread reads its snapshot by index.
    float getParameterValue (const char* parameterId) const;

    // What the last snapshot handed to the engine and the effects; audio-thread data, for tests
    // on that thread.
    const EngineSettings& getEngineSettings() const noexcept { return engineSettings; }
    const EchoSettings& getEchoSettings() const noexcept { return echoSettings; }
    const SpringSettings& getSpringSettings() const noexcept { return springSettings; }

    juce::AudioProcessorValueTreeState parameters;
    std::atomic<int> activeVoices { 0 };      // voices sounding at the end of the last block
    std::atomic<float> outputLevel { 0.0f };  // linear RMS of the last block

private:
    // One parameter as the audio thread reads it: its raw value and what a sane value looks like.
    struct SnapshotParameter
    {
        juce::RangedAudioParameter* parameter = nullptr;
        std::atomic<float>* raw = nullptr;
        float minimum = 0.0f;
        float maximum = 1.0f;
        float fallback = 0.0f; // the default, standing in for a non-finite value
    };

    float snapshotValue (int index) const noexcept;
    void updateEngineSettings (double tempoBpm);
    void handleMidiMessage (const juce::MidiMessage& message);
    void renderEffects (float* left, float* right, int numSamples);
    void releaseAllVoices();
    void silenceAllVoices();
    double readHostTempo() const;

    SynthEngine engine;
    TapeEcho tapeEcho;
    SpringReverb springReverb;
    EngineSettings engineSettings;
    EchoSettings echoSettings;
    SpringSettings springSettings;

    std::array<SnapshotParameter, kNumSynthParameters> snapshotParameters;

    // Written by program recall and state restore on the message thread or a host thread, read
    // by the editor's timer and the host from theirs.
    std::atomic<int> currentProgram { 0 };

    // The right side of the effects on a mono output bus, sized in prepareToPlay.
    std::vector<float> monoWork;
    bool prepared = false;
    double lastTempoBpm = kDefaultTempoBpm; // tempo the last block read from the play head

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TindervaleProcessor)
};
