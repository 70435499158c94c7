#include "SpringReverb.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTwoPi = 6.283185307f;
constexpr float kDefaultSampleRate = 48000.0f;
// Main taps of the two springs: different lengths so the channels decorrelate.
constexpr float kBaseDelaySeconds[2] { 0.0371f, 0.0433f };
constexpr float kSecondTapRatio = 0.33f;
constexpr float kSecondTapLevel = 0.35f;
constexpr float kAllpassCoeff = 0.62f;
constexpr float kInputLevel = 0.6f;
constexpr float kLoopBaseHz = 1800.0f; // feedback low-pass at tone 0; three times higher at 1
constexpr float kLoopSpan = 3.0f;
constexpr float kOutBaseHz = 2500.0f; // output low-pass at tone 0; 2.6 times higher at 1
constexpr float kOutSpan = 2.6f;
constexpr float kInputHighPassHz = 280.0f;
constexpr float kMinDrive = 0.55f;
constexpr float kDriveSpan = 0.42f; // decay 1 gives a loop gain of 0.97: long, never running away
constexpr float kLfoHz = 0.9f;
constexpr float kLfoDepthSeconds = 0.0006f;
constexpr float kChannelPhaseOffset = 0.37f;
constexpr float kWetLevel = 1.4f;

inline float limit (float x, float lo, float hi) noexcept { return std::min (std::max (x, lo), hi); }

inline float finiteOr (float x, float fallback) noexcept { return std::isfinite (x) ? x : fallback; }
} // namespace

SpringReverb::SpringReverb()
{
    prepare (kDefaultSampleRate);
}

void SpringReverb::prepare (double newSampleRate)
{
    if (! (newSampleRate > 0.0) || ! std::isfinite (newSampleRate))
        return;

    sampleRate = static_cast<float> (newSampleRate);
    // Single-precision products, the length truncated: 2880 + 4 samples at 48 kHz.
    const int length = static_cast<int> (kLineSeconds * sampleRate);
    for (int c = 0; c < 2; ++c)
    {
        channels[c].delay.resize (length);
        channels[c].baseDelay = kBaseDelaySeconds[c] * sampleRate;
    }
    reset();
}

void SpringReverb::reset() noexcept
{
    for (auto& ch : channels)
    {
        ch.delay.clear();
        for (auto& a : ch.allpass)
            a = 0.0f;
        ch.lowpass = ch.output = ch.highpass = ch.feedback = 0.0f;
    }
}

void SpringReverb::process (float* left, float* right, int numSamples, const SpringSettings& settings) noexcept
{
    if (! settings.on)
    {
        active = false;
        return;
    }
    if (! active)
    {
        reset();
        active = true;
    }
    if (left == nullptr || numSamples <= 0)
        return;

    const SpringSettings fallback;
    const float decay = finiteOr (settings.decay, fallback.decay);
    const float tone = finiteOr (settings.tone, fallback.tone);
    const float mix = finiteOr (settings.mix, fallback.mix);

    const float sr = sampleRate;
    const float loopCoeff = 1.0f - std::exp (-kTwoPi * kLoopBaseHz * std::pow (kLoopSpan, tone) / sr);
    const float outCoeff = 1.0f - std::exp (-kTwoPi * kOutBaseHz * std::pow (kOutSpan, tone) / sr);
    const float highCoeff = 1.0f - std::exp (-kTwoPi * kInputHighPassHz / sr);
    const float drive = kMinDrive + kDriveSpan * decay;
    const float lfoIncrement = kLfoHz / sr;

    Channel& ch0 = channels[0];
    Channel& ch1 = channels[1];
    float* const line0 = ch0.delay.samples.data();
    float* const line1 = ch1.delay.samples.data();
    const int length0 = ch0.delay.size();
    const int length1 = ch1.delay.size();
    const float longest0 = static_cast<float> (length0 - 4);
    const float longest1 = static_cast<float> (length1 - 4);
    const float base0 = ch0.baseDelay;
    const float base1 = ch1.baseDelay;
    const float tap2Delay0 = limit (kSecondTapRatio * base0, 1.0f, longest0);
    const float tap2Delay1 = limit (kSecondTapRatio * base1, 1.0f, longest1);

    // Locals for the loop (see the tape echo): the allpass chains are the unit's hot spot.
    float ap0[kAllpassStages], ap1[kAllpassStages];
    std::copy (std::begin (ch0.allpass), std::end (ch0.allpass), ap0);
    std::copy (std::begin (ch1.allpass), std::end (ch1.allpass), ap1);
    int write0 = ch0.delay.writeIndex, write1 = ch1.delay.writeIndex;
    float high0 = ch0.highpass, high1 = ch1.highpass;
    float low0 = ch0.lowpass, low1 = ch1.lowpass;
    float out0 = ch0.output, out1 = ch1.output;
    float fb0 = ch0.feedback, fb1 = ch1.feedback;
    float phase = lfoPhase;

    for (int i = 0; i < numSamples; ++i)
    {
        phase += lfoIncrement;
        if (phase >= 1.0f)
            phase -= 1.0f;

        const float in0 = left[i];
        const float in1 = right != nullptr ? right[i] : in0;

        high0 += (in0 - high0) * highCoeff;
        high1 += (in1 - high1) * highCoeff;
        float x0 = (in0 - high0) * kInputLevel + fb0;
        float x1 = (in1 - high1) * kInputLevel + fb1;

        // Each stage is (-g + z^-1) / (1 - g z^-1). The two springs are independent chains run
        // side by side, so their dependent multiply-subtracts overlap.
        for (int k = 0; k < kAllpassStages; ++k)
        {
            const float y0 = ap0[k] - kAllpassCoeff * x0;
            const float y1 = ap1[k] - kAllpassCoeff * x1;
            ap0[k] = x0 + kAllpassCoeff * y0;
            ap1[k] = x1 + kAllpassCoeff * y1;
            x0 = y0;
            x1 = y1;
        }

        // The reads follow the write and the advance, so a delay of 1 returns this very sample.
        line0[write0] = x0;
        if (++write0 >= length0)
            write0 = 0;
        line1[write1] = x1;
        if (++write1 >= length1)
            write1 = 0;

        const float wobble0 = std::sin (kTwoPi * phase) * kLfoDepthSeconds * sr;
        const float wobble1 = std::sin (kTwoPi * (kChannelPhaseOffset + phase)) * kLfoDepthSeconds * sr;
        const float tap1a = readHermite (ch0.delay, static_cast<float> (write0) - limit (base0 + wobble0, 1.0f, longest0));
        const float tap1b = readHermite (ch1.delay, static_cast<float> (write1) - limit (base1 + wobble1, 1.0f, longest1));
        const float tap2a = readHermite (ch0.delay, static_cast<float> (write0) - tap2Delay0);
        const float tap2b = readHermite (ch1.delay, static_cast<float> (write1) - tap2Delay1);

        low0 += (tap1a - low0) * loopCoeff;
        low1 += (tap1b - low1) * loopCoeff;
        fb0 = std::tanh (low0 * drive);
        fb1 = std::tanh (low1 * drive);

        out0 += (tap1a + kSecondTapLevel * tap2a - out0) * outCoeff;
        out1 += (tap1b + kSecondTapLevel * tap2b - out1) * outCoeff;

        left[i] = out0 * mix * kWetLevel + in0;
        if (right != nullptr)
            right[i] = out1 * mix * kWetLevel + in1;
    }

    std::copy (ap0, ap0 + kAllpassStages, ch0.allpass);
    std::copy (ap1, ap1 + kAllpassStages, ch1.allpass);
    ch0.delay.writeIndex = write0;
    ch1.delay.writeIndex = write1;
    ch0.highpass = high0;
    ch1.highpass = high1;
    ch0.lowpass = low0;
    ch1.lowpass = low1;
    ch0.output = out0;
    ch1.output = out1;
    ch0.feedback = fb0;
    ch1.feedback = fb1;
    lfoPhase = phase;

    // Every sample a spring writes passes through its allpass states, and a NaN or Inf that
    // passes leaves the last state NaN for good; the filter states likewise stay non-finite once
    // hit. Checking the states once per block therefore also covers the lines.
    float states = high0 + high1 + low0 + low1 + out0 + out1 + fb0 + fb1;
    for (int k = 0; k < kAllpassStages; ++k)
        states += ap0[k] + ap1[k];
    if (! std::isfinite (states))
        reset();
}
