#pragma once
// Pulse's audio processor: a melody sequencer that makes no sound. Each block it reads the
// parameters and the host's transport, has the pattern sequencer play the seeded pattern, and
// writes the notes as MIDI on channel 1. Keys held at the MIDI input can transpose the melody or
// gate it. It publishes what it plays for the editor and writes the melody as a MIDI clip file.

#include "PatternGenerator.h"
#include "PatternSequencer.h"
#include "PulseParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

class PulseProcessor final : public juce::AudioProcessor
{
public:
    static constexpr double kDefaultTempoBpm = 120.0;
    static constexpr double kMinTempoBpm = 20.0;
    static constexpr double kMaxTempoBpm = 400.0;

    PulseProcessor();
    ~PulseProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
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

    // The generator's and the sequencer's input as the parameters hold it now. A value that is
    // not finite reads as its parameter's default, anything else is held to its range. Safe on
    // any thread: they only load atomics.
    pulse::PatternSnapshot getPatternSnapshot() const;
    pulse::PerformanceSnapshot getPerformanceSnapshot() const;

    // Writes the current melody, bars long (the editor offers 1, 2, 4 and 8), as a standard MIDI
    // file in a folder of the temporary folder that only this user can write, and returns it; a
    // clip that could not be written gives no file (File()). Message thread.
    juce::File writeMidiClip (int bars);

    // Sets the "seed" parameter (clamped to 1..9999) as one gesture, so hosts record it.
    void setSeed (int seed);

    // The keys held at the MIDI input, in the order pressed; audio-thread data, for tests.
    const std::vector<int>& getHeldNotes() const noexcept { return heldNotes; }

    juce::AudioProcessorValueTreeState parameters;
    std::atomic<int> currentStep { -1 };    // step being played; -1 when stopped
    std::atomic<int> currentChord { 0 };    // chord slot 0..3 of the bar being played
    std::atomic<bool> playing { false };    // the sequencer ran in the last block

    // The working pattern as the last block played it. The audio thread only try-locks, so a
    // reader holding the lock costs it nothing but a stale copy for one block.
    juce::SpinLock displayLock;
    pulse::PulsePattern displayPattern;

private:
    struct SnapshotParameter
    {
        std::atomic<float>* raw = nullptr;
        float minimum = 0.0f;
        float maximum = 1.0f;
        float fallback = 0.0f; // the default, standing in for a value that is not finite
    };

    struct Transport
    {
        bool playing = false;
        double ppq = 0.0;
        double bpm = kDefaultTempoBpm;
        double barLength = 4.0; // quarter notes
    };

    float value (int index) const noexcept;
    int whole (int index) const noexcept { return static_cast<int> (value (index)); }
    Transport readTransport() const;
    void followHeldNotes (const juce::MidiBuffer& midi);
    void publish (bool isPlaying);

    std::array<SnapshotParameter, pulse::kNumParameters> snapshotParameters;
    double sampleRate = 48000.0;
    pulse::PatternSequencer sequencer;
    pulse::PatternSnapshot lastSnapshot;
    bool haveSnapshot = false;
    std::vector<pulse::PulseEvent> events;
    std::vector<int> heldNotes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PulseProcessor)
};
