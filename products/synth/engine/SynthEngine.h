#pragma once
// The synthesizer's voice engine: eight voices, the note stack of the monophonic mode, the
// controller state and what the voices share (smoothed parameters, LFO, noise, DC blocker).
// Plain C++; every call comes from the audio thread. Usable from construction, prepared for
// 48 kHz.

#include "EngineSettings.h"
#include "Voice.h"
#include "VoiceKernel.h"

#include <array>
#include <cstdint>
#include <vector>

class SynthEngine
{
public:
    static constexpr int kNumVoices = 8;

    SynthEngine();

    // Ends every voice and re-derives what depends on the rate; a rate <= 0 (or not finite) is
    // ignored and the engine keeps its current one.
    void prepare (double newSampleRate);
    // The per-block parameter snapshot. Values that are not finite keep their previous setting.
    void setParameters (const EngineSettings& newSettings);
    // Note numbers outside 0..127 are ignored.
    void noteOn (int noteNumber, float noteVelocity);
    void noteOff (int noteNumber);
    // Overwrites numSamples of left (and of right when given) with the same mono signal.
    void render (float* left, float* right, int numSamples);

    EngineSettings settings;
    std::array<Voice, kNumVoices> voices;
    std::vector<int> noteStack;      // held keys in monophonic mode, oldest first
    int lastNote = -1;               // the last note started: where a glide starts from
    std::uint64_t noteCounter = 0;   // counts polyphonic note starts
    bool sustain = false;            // sustain pedal down
    bool snapSmoothing = true;       // the next setParameters jumps the smoothed values
    float sampleRate = 48000.0f;
    float smoothingCoeff = 0.01f;
    float glideCoeff = 0.0f;
    float pitchBend = 0.0f;          // -1..1
    float modWheel = 0.0f;           // 0..1

    // Smoothed towards the settings once per sample.
    float log2Cutoff = 10.0f;
    float emphasis = 0.0f;
    float drive = 0.0f;
    float volumeGain = 0.0f;
    float bendSemitones = 0.0f;
    float modWheelSmoothed = 0.0f;
    float noiseLevel = 0.0f;
    float oscLevel[3] {};

    float lfoPhase = 0.0f;
    float sampleAndHold = 0.0f;
    float lfoValue = 0.0f;
    float pink[3] {};
    float dcInput = 0.0f;
    float dcOutput = 0.0f;
    std::uint32_t random = 0x9E3779B9u;

private:
    void applyRateDependentSettings();
    void snapSmoothedValues();
    void recoverFromNonFiniteState();
    void computeSharedFrame (SharedFrame& frame, int count);
    void silenceAllVoices();
};
