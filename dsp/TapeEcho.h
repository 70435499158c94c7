#pragma once
// The synthesizer's stereo tape echo: two lines with slightly different times, a two-LFO wow,
// and a tone low-pass plus a 90 Hz high-pass that shape only what is fed back.

#include "DelayLine.h"

// Filled once per block by the owner.
struct EchoSettings
{
    bool on = false;
    float timeMs = 375.0f;
    float feedback = 0.45f; // 0..1.1: above 1 the tanh in the loop keeps the repeats bounded
    float tone = 0.5f;      // 0..1
    float wow = 0.3f;       // 0..1
    float mix = 0.3f;       // level of the echo added to the full dry signal
};

class TapeEcho
{
public:
    static constexpr float kLineSeconds = 2.6f; // longest echo (2.5 s) plus wow and right offset
    static constexpr float kMinTimeMs = 5.0f;
    static constexpr float kMaxTimeMs = 2500.0f;
    static constexpr float kMaxFeedback = 1.1f;

    // Prepared for 48 kHz, so an owner that processes before its own preparation gets a working
    // echo rather than an empty line.
    TapeEcho();

    // Sizes both lines for the rate and clears them. A rate that is not usable (NaN, or outside
    // effect_math::kMinSampleRate to kMaxSampleRate) is ignored and the previous preparation stays.
    // Allocates.
    void prepare (double sampleRate);

    // Silences both lines and the filters and lets the next block snap to its echo time. Write
    // indices and wow phases keep their values.
    void reset() noexcept;

    // In place. With a null right pointer the right line is fed from the left input and its
    // output is dropped. Switched off, the audio passes untouched; switched on again, the echo
    // starts from silent lines.
    void process (float* left, float* right, int numSamples, const EchoSettings& settings) noexcept;

    float getSampleRate() const noexcept { return sampleRate; }
    bool isActive() const noexcept { return active; }
    const DelayLine& getLine (int channel) const noexcept { return lines[channel != 0 ? 1 : 0]; }

private:
    float sampleRate = 48000.0f;
    float smoothedDelay = -1.0f; // samples; negative until the first block after a reset
    float wowPhase[2] { 0.0f, 0.25f };
    bool active = false;
    DelayLine lines[2];
    float lowpass[2] {};
    float highpass[2] {};
};
