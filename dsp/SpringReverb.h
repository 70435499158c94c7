#pragma once
// Two-channel spring reverberation: each channel is one simulated spring, a chain of first-order
// allpasses (the dispersion that makes a spring chirp) into a short line with a slowly modulated
// main tap, a low-passed, soft-clipped feedback loop and a second fixed tap. The synthesizer runs
// it after its echo; the Spring pedal runs the same unit for its spring type.

#include "DelayLine.h"

// Filled once per block by the owner.
struct SpringSettings
{
    bool on = false;
    float decay = 0.5f; // 0..1, feedback strength
    float tone = 0.5f;  // 0..1, brightness
    float mix = 0.25f;  // level of the reverb added to the full dry signal
};

class SpringReverb
{
public:
    static constexpr int kAllpassStages = 48;
    static constexpr float kLineSeconds = 0.06f;

    struct Channel
    {
        DelayLine delay;
        alignas (16) float allpass[kAllpassStages] {};
        float lowpass = 0.0f;  // feedback loop low-pass
        float output = 0.0f;   // output low-pass
        float highpass = 0.0f; // state of the input high-pass
        float baseDelay = 1000.0f; // main tap, samples
        float feedback = 0.0f; // fed into the next sample's input
        // Where the chain runs as a pipeline (SpringReverb.cpp), the sample waiting at each
        // stage: the allpass states then trail one sample per stage, and the line receives each
        // sample 47 samples late, well before any tap reads it.
        alignas (16) float stageInput[kAllpassStages] {};
    };

    // Prepared for 48 kHz, so the unit works before its owner prepares it.
    SpringReverb();

    // Sizes the springs for the rate, sets their tap delays and clears them. A rate that is not
    // usable (NaN, or outside effect_math::kMinSampleRate to kMaxSampleRate) is ignored and the
    // previous preparation stays. Allocates.
    void prepare (double sampleRate);

    // Silences both springs. Tap delays, write indices, the LFO phase and the rate stay.
    void reset() noexcept;

    // In place. With a null right pointer spring 1 is fed from the left input and its result is
    // dropped. Switched off, the audio passes untouched; switched on again, the springs start
    // silent.
    void process (float* left, float* right, int numSamples, const SpringSettings& settings) noexcept;

    float getSampleRate() const noexcept { return sampleRate; }
    bool isActive() const noexcept { return active; }
    const Channel& getChannel (int channel) const noexcept { return channels[channel != 0 ? 1 : 0]; }

private:
    struct BlockSetup;
    void processDirect (float* left, float* right, int numSamples, const BlockSetup&) noexcept;
    void processPipelined (float* left, float* right, int numSamples, const BlockSetup&) noexcept;
    void resetIfPoisoned() noexcept;

    float sampleRate = 48000.0f;
    float lfoPhase = 0.0f;
    bool active = false;
    Channel channels[2];
    int pipelineChunk = 0; // samples per pipelined chunk; 0 runs every sample straight through
};
