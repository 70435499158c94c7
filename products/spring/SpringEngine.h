#pragma once
// The Spring pedal's signal path. A common front end gives every type a smoothed pre-delay and a
// two-stage low cut. The spring type then runs the family's two-channel spring unit; plate, hall
// and shimmer run a stereo allpass diffuser into an eight-line feedback delay network with
// modulated, damped lines, a Walsh-Hadamard feedback matrix and a soft limiter, shimmer adding an
// octave-up grain shifter inside the loop. A common output stage applies width, mix, output level
// and a bypass that lets the tail ring out, and measures the tail for the pedal's light.
//
// Plain C++. Every buffer is sized in prepare; process allocates nothing.

#include "DelayLine.h"
#include "SpringReverb.h"

#include <array>
#include <vector>

// Filled once per block by the owner.
struct SpringParams
{
    int type = 0;          // 0 Spring, 1 Plate, 2 Hall, 3 Shimmer
    float decay = 2.5f;    // seconds
    float predelay = 0.0f; // milliseconds
    float tone = 0.5f;     // 0..1, dark to bright
    float mod = 0.3f;      // 0..1, depth of the tail's modulation
    float lowcut = 80.0f;  // Hz
    float width = 1.0f;    // 0..1.5
    float mix = 0.3f;      // 0..1: reverb over the full dry up to 0.5, then the dry fades out
    float outputDb = 0.0f;
    bool freeze = false;
    bool engaged = true;
};

class SpringEngine
{
public:
    static constexpr int kNumLines = 8;
    static constexpr int kDiffuserStages = 4;
    static constexpr int kMinScratchSamples = 64;

    // A Diffuser is four allpasses in series; each allpass's delay is its buffer's length.
    struct Diffuser
    {
        std::array<DelayLine, kDiffuserStages> stages;
    };

    // Sizes every buffer for the rate and for chunks of up to maximumBlockSize samples (at least
    // kMinScratchSamples), then resets. Allocates.
    void prepare (double sampleRate, int maximumBlockSize);
    // Silences the audio memory and makes the next chunk start at its targets. Phases, write
    // indices, the smoothed values and the tail level keep their values.
    void reset() noexcept;

    // In place; right null processes the left channel only. numSamples beyond capacity() are
    // left as they are (an unprepared engine leaves the whole block); numSamples <= 0 only
    // takes the block's settings. Input that is not finite enters the reverb as silence while
    // the dry path passes it unchanged.
    void process (float* left, float* right, int numSamples, const SpringParams& params) noexcept;

    // Longest chunk process takes.
    int capacity() const noexcept { return static_cast<int> (scratch[0].size()); }
    // 0..1, follows the reverb's level with an 8 Hz one-pole.
    float getTailLevel() const noexcept { return tailLevel; }
    // False once a state has gone NaN or infinite; the owner then resets.
    bool hasFiniteState() const noexcept;

    // The spring unit's decay (0..1) whose loop gain loses 60 dB in decaySeconds, reckoned at a
    // 40 ms round trip; a frozen spring rings as long as the longest setting.
    static float springDecay (float decaySeconds, bool freeze) noexcept;

    float getSampleRate() const noexcept { return sampleRate; }
    const DelayLine& getPredelayLine (int channel) const noexcept { return predelayLines[channel != 0 ? 1 : 0]; }
    const DelayLine& getLine (int j) const noexcept { return lines[static_cast<std::size_t> (j)]; }
    const Diffuser& getDiffuser (int channel) const noexcept { return diffusers[channel != 0 ? 1 : 0]; }
    int getShimmerLength() const noexcept { return static_cast<int> (shimmerBuffer.size()); }

private:
    struct Coefficients;
    void runFrontEnd (const float* left, const float* right, int numSamples, const Coefficients& c) noexcept;
    void runSpring (int numSamples, const SpringParams& params, const Coefficients& c) noexcept;
    void runNetwork (int numSamples, bool shimmer, const Coefficients& c) noexcept;
    void runOutput (float* left, float* right, int numSamples, const Coefficients& c) noexcept;

    float sampleRate = 48000.0f;
    std::array<DelayLine, 2> predelayLines;
    std::array<DelayLine, kNumLines> lines;
    std::array<Diffuser, 2> diffusers;
    std::array<float, kNumLines> dampState {};
    float lowCutState[2][2] {}; // [stage][channel]
    std::array<float, kNumLines> lfoPhase { 0.0f, 0.13f, 0.27f, 0.41f, 0.55f, 0.66f, 0.79f, 0.91f };
    std::vector<float> shimmerBuffer;
    int shimmerWriteIndex = 0;
    float grainPhase = 0.0f;
    float shimmerSample = 0.0f;
    float shimmerLowpass = 0.0f;
    SpringReverb spring;
    // Front-end output left and right, then the wet signal left and right (the spring type keeps
    // its input copy there first).
    std::array<std::vector<float>, 4> scratch;
    bool snapToTargets = true;

    float inputGain = 1.0f;
    float freezeAmount = 0.0f;
    float outputGain = 1.0f;
    float mixAmount = 0.3f;
    float widthAmount = 1.0f;
    float engagedAmount = 1.0f;
    float predelaySamples = 1.0f;
    float tailLevel = 0.0f;
};
