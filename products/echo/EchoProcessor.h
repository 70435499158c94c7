#pragma once
// The Echo's audio processor: a stereo delay with four modes, tempo sync, tap tempo and hold. Once
// per block it turns the host's tempo and meter into a delay time when Sync names a note value,
// runs the engine and publishes the tempo flash, one per elapsed delay period, that the editor
// shows on its tempo light. It shares the pedals' bypass, bus rule, transport reading, program
// recall and saved state, not their processor.

#include "EchoEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

class EchoProcessor : public juce::AudioProcessor
{
public:
    // Taps further apart than this start a new sequence.
    static constexpr double kTapTimeoutMs = 2600.0;
    // The mean interval is taken over at most this many taps.
    static constexpr int kMaxTaps = 5;

    EchoProcessor();
    ~EchoProcessor() override;

    const juce::String getName() const override;
    // The block size is not used: the engine processes any number of samples in place.
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override { return 12.0; }

    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    // Returns every parameter but "bypass" to its default and sets the preset's values; an index
    // outside the list is ignored.
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    // The TAP button (message thread): from the second tap of a sequence on, Sync goes to Free and
    // Time to the mean interval of the last taps, held within 5 .. 2500 ms.
    void tapTempo();
    // tapTempo with the time of the press given, in milliseconds of a steady clock.
    void tapTempoAt (double nowMs);

    const EchoEngine& getEngine() const noexcept { return engine; }

    juce::AudioProcessorValueTreeState parameters;
    // Set to 1 by the audio thread each time a delay period has elapsed; the editor's timer fades
    // it. Both sides write it atomically.
    std::atomic<float> tempoFlash { 0.0f };

private:
    EchoEngine engine;
    double tempoPhase = 0.0; // the elapsed fraction of the current delay period
    std::atomic<int> currentProgram { 0 };
    std::array<double, kMaxTaps> tapTimes {}; // oldest first; message thread only
    int numTaps = 0;

    juce::AudioProcessorParameter* bypassParameter = nullptr;
    std::atomic<float>* modeValue = nullptr;
    std::atomic<float>* syncValue = nullptr;
    std::atomic<float>* timeValue = nullptr;
    std::atomic<float>* feedbackValue = nullptr;
    std::atomic<float>* toneValue = nullptr;
    std::atomic<float>* wowValue = nullptr;
    std::atomic<float>* widthValue = nullptr;
    std::atomic<float>* mixValue = nullptr;
    std::atomic<float>* outputValue = nullptr;
    std::atomic<float>* holdValue = nullptr;
    std::atomic<float>* bypassValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EchoProcessor)
};
