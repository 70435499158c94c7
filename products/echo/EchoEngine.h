#pragma once
// The Echo's signal path: two delay lines read with a wow-modulated four-point interpolation, a
// tone low-pass and a high-pass inside the feedback loop, a saturator per mode on what is fed
// back, hold (the loop frozen at unity gain), ping-pong cross-feed, stereo width, and a dry/wet
// law that lets the echoes ring out while bypassed.
//
// Plain C++. Allocates only in prepare (and in the constructor, which prepares for 48 kHz).

#include "DelayLine.h"

struct EchoParams
{
    int mode = 0;            // 0 Analog, 1 Tape, 2 Clean, 3 Ping-pong; anything else plays as Analog
    float timeMs = 375.0f;   // free or tempo-derived; played within kMinTimeMs .. kMaxTimeMs
    float feedback = 0.45f;  // 0 .. 1.1: above 1 the saturator bounds the growing repeats
    float tone = 0.5f;       // 0 .. 1
    float wow = 0.3f;        // 0 .. 1
    float width = 1.0f;      // 0 .. 1.5
    float mix = 0.35f;       // 0 dry only, 0.5 full dry and full wet, 1 wet only
    float outputDb = 0.0f;
    bool hold = false;
    bool engaged = true;
};

class EchoEngine
{
public:
    enum Mode : int
    {
        analog = 0,
        tape = 1,
        clean = 2,
        pingPong = 3
    };

    static constexpr float kMinTimeMs = 5.0f;
    static constexpr float kMaxTimeMs = 2500.0f;
    static constexpr float kMaxFeedback = 1.1f;
    static constexpr float kLineSeconds = 2.7f; // the longest echo plus the right line's offset and the wow
    // The read stays this far behind the write, so the four-point read never meets the slot that
    // the same sample overwrites.
    static constexpr double kReadGuardSamples = 2.0;

    // Prepared for 48 kHz, so a host that processes before preparing gets working lines.
    EchoEngine();

    // Sizes both lines for 2.7 s at the rate and silences them and the filters; the smoothed
    // values snap to their targets on the next block. The two wow phases and the engaged state
    // carry on. A rate that is not usable (NaN, below 1 Hz or above 1.536 MHz) is ignored and the
    // previous preparation stays. Allocates.
    void prepare (double sampleRate);

    // In place. With a null right pointer the left input feeds both lines and only the left
    // channel is written. With no samples only the block's setup runs.
    void process (float* left, float* right, int numSamples, const EchoParams& params) noexcept;

    // The smoothed delay in samples (without the read guard); negative before the first block
    // after construction or prepare.
    double getDelaySamples() const noexcept { return delaySamples; }
    float getSampleRate() const noexcept { return sampleRate; }
    const DelayLine& getLine (int channel) const noexcept { return lines[channel != 0 ? 1 : 0]; }

private:
    struct Block; // the coefficients and targets of one block

    template <typename Saturator, bool isPingPong>
    void run (float* left, float* right, int numSamples, const Block& block) noexcept;
    // At most one chunk of samples, with their wow in mod. Once every smoothed value has landed
    // on its target the chunk runs without the smoothing (ramping false).
    template <typename Saturator, bool isPingPong, bool ramping>
    void runChunk (float* left, float* right, int numSamples, const float* mod, const Block& block) noexcept;

    // Silences the lines and the filters and lets the next block start at its targets.
    void clear() noexcept;

    float sampleRate = 48000.0f;
    // Double: in float the glide towards a long delay stalls tens of samples short of its target,
    // and a position near the end of the line resolves only 1/128 of a sample.
    double delaySamples = -1.0;
    float lfoPhase1 = 0.0f;  // slow wow, cycles
    float lfoPhase2 = 0.25f; // fast flutter, cycles
    // The smoothed gains, in double for the same reason (see smooth in the source).
    double feedbackGain = -1.0; // negative until the first block: no ramps then
    double mixAmount = -1.0;
    double widthAmount = -1.0;
    double send = 1.0;
    double holdAmount = 0.0;
    double outputGain = 1.0;
    double engagedAmount = 1.0;
    DelayLine lines[2];
    float toneState[2] {};
    float highPassState[2] {};
};
