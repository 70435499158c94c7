#pragma once
// The Drive's signal path, in three stages per chunk. The pre stage (host rate) keeps a clean copy
// of the input, splits off the low band that "Low keep" protects and applies the drive gain. The
// shaper stage runs on the oversampled signal (four times the host rate) and applies one of the
// four curves. The post stage (host rate) removes DC, tilts, low-passes, adds the kept lows back,
// gates, matches loudness, applies the level and blends the clean signal back by mix and bypass.
// The clean copy and the low band are delayed by the oversampler's latency so all three line up.
//
// Plain C++: the owner runs the oversampler between processShaper's neighbours. Every stage
// processes in place; with right null it processes the left channel only.

#include "DelayLine.h"

#include <array>
#include <vector>

struct DriveParams
{
    int mode = 1; // 0 Tape, 1 Overdrive, 2 Fuzz, 3 Crush
    float drive = 18.0f;     // dB
    float tone = 0.5f;
    float bias = 0.0f;
    float lowKeep = 0.0f;    // Hz, below 20 off
    float bits = 8.0f;
    float crushRate = 12000.0f; // Hz
    float gate = 0.0f;
    float level = 0.0f;      // dB
    float mix = 1.0f;
    bool autoLevel = true;
    bool engaged = true;
};

class DriveEngine
{
public:
    static constexpr int kOversamplingFactor = 4;

    DriveEngine();

    // Sizes the buffers for chunks of up to maximumBlockSize samples and the delay lines for the
    // latency, then resets. Allocates.
    void prepare (double sampleRate, int latency, int maximumBlockSize);
    // Silences every state and makes the next chunk start at its target gains. Does not allocate.
    void reset();

    // Host-rate chunk, at most capacity() samples.
    void processPre (float* left, float* right, int numSamples, const DriveParams& params);
    // The oversampled chunk: kOversamplingFactor times the host-rate chunk.
    void processShaper (float* left, float* right, int numSamples, const DriveParams& params);
    void processPost (float* left, float* right, int numSamples, const DriveParams& params);

    // Longest chunk the stages take.
    int capacity() const noexcept { return static_cast<int> (dryBuffer[0].size()); }
    int getLatency() const noexcept { return latency; }
    float getLight() const noexcept { return light; }
    // False once a state has gone NaN or infinite (a fault upstream, or input beyond float range
    // after the drive gain); the owner then resets rather than letting the fault ring for ever.
    bool hasFiniteState() const noexcept;

private:
    float sampleRate = 48000.0f;
    float oversampledRate = 192000.0f;
    int latency = 0;

    std::array<DelayLine, 2> dryDelay;
    std::array<DelayLine, 2> lowDelay;
    std::array<std::vector<float>, 2> dryBuffer;
    std::array<std::vector<float>, 2> lowBuffer;

    std::array<float, 2> splitState1 {}, splitState2 {};
    std::array<float, 2> dcState {}, tiltState {}, lowpassState {};
    float crushCounter = 0.0f;
    std::array<float, 2> crushHeld {};
    float gateEnvelope = 0.0f;
    float gateGain = 1.0f;
    float dryPower = 1.0e-4f;
    float wetPower = 1.0e-4f;
    float autoGain = 1.0f;
    float light = 0.0f;
    bool snapDrive = true;
    bool snapOutput = true;

    float driveGain = 1.0f;
    float levelGain = 1.0f;
    float mixAmount = 1.0f;
    float engagedAmount = 1.0f;
    float autoLevelAmount = 1.0f;
};
