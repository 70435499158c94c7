#pragma once
// The Sweep's signal path: a resonant filter (a four-pole ladder low-pass, or a state-variable
// band-pass or high-pass) whose cutoff an envelope follower on the input and an LFO move on a
// logarithmic scale. A rational saturator drives the filter (inside the ladder's feedback loop),
// the filtered signal is blended with the dry one, and a light level shows the present modulation.
//
// Plain C++, a fixed set of scalars: nothing is allocated, the block is processed in one pass.

#include <array>
#include <cstdint>

struct SweepParams
{
    int mode = 0;            // 0 low-pass, 1 band-pass, 2 high-pass
    float cutoff = 800.0f;   // Hz
    float resonance = 0.3f;
    float envelope = 0.0f;   // -1 to 1: how far the follower moves the cutoff, 5 octaves at full
    float sens = 0.5f;       // envelope speed
    float rate = 0.5f;       // LFO frequency, Hz
    double syncPhase = -1.0; // the LFO phase the host position asks for, 0 to 1; negative when free
    float depth = 0.0f;
    int shape = 0;           // 0 sine, 1 triangle, 2 square, 3 random
    float drive = 0.1f;
    float mix = 1.0f;
    float output = 0.0f;     // dB
    bool engaged = true;
};

// tanh's shape as a rational function that meets +-1 with zero slope at +-3.
float saturateRational (float x) noexcept;

class SweepEngine
{
public:
    static constexpr float kMinCutoffHz = 20.0f;
    static constexpr float kMaxCutoffHz = 18000.0f;
    static constexpr float kMaxCutoffShare = 0.45f; // of the sample rate
    static constexpr float kMinRateHz = 0.01f;
    static constexpr float kMaxRateHz = 40.0f;
    // A host phase this close to the LFO's (either way round the cycle) is left alone: the LFO
    // is already following, and pulling it would click.
    static constexpr double kLockTolerance = 0.02;
    static constexpr std::uint32_t kRandomSeed = 0x9E3779B9u;

    // Clears the filter, envelope and random-slew states and makes the next block start at its
    // targets; the LFO keeps its phase, generator and square slew, so it runs on where it was.
    void prepare (double sampleRate) noexcept;
    // Everything the audio depends on back to silence apart from the LFO's position; for recovery
    // after a state went non-finite.
    void reset() noexcept;

    // Filters the block in place; with right null the left channel alone.
    void process (float* left, float* right, int numSamples, const SweepParams& params) noexcept;

    // False once a state has gone NaN or infinite.
    bool hasFiniteState() const noexcept;

    float getLight() const noexcept { return light; }
    double getLfoPhase() const noexcept { return lfoPhase; }
    float getRandomTarget() const noexcept { return randomTarget; }
    float getEnvelopeLevel() const noexcept { return envelopeLevel; }
    // Cutoff offset from the knob, in octaves.
    float getModulation() const noexcept { return modulation; }
    // The cutoff the filter runs at now, in Hz.
    float getCutoff() const noexcept;

private:
    float sampleRate = 48000.0f;
    std::array<float, 8> ladderState {}; // four stages of the left channel, then the right's
    std::array<float, 4> svfState {};    // the two integrators of the left channel, then the right's
    std::uint32_t randomState = kRandomSeed;
    double lfoPhase = 0.0;
    float envelopeLevel = 0.0f;
    float squareLevel = 0.0f;
    float randomLevel = 0.0f;
    float randomTarget = 0.0f;
    float light = 0.5f;
    bool snap = true;
    float logCutoff = 10.0f; // log2 of the cutoff in Hz
    float resonanceAmount = 0.3f;
    float driveAmount = 0.1f;
    float mixAmount = 1.0f;
    float outputGain = 1.0f;
    float engagedAmount = 1.0f;
    float modulation = 0.0f; // octaves
};
