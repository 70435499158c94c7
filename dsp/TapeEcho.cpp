#include "TapeEcho.h"

#include "EffectMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTwoPi = 6.283185307f;
constexpr float kDefaultSampleRate = 48000.0f;
constexpr float kGlideSeconds = 0.12f;
constexpr float kToneBaseHz = 700.0f; // tone 0; tone 1 is twelve times higher
constexpr float kToneSpan = 12.0f;
constexpr float kHighPassHz = 90.0f;
constexpr float kSlowWowHz = 0.55f;
constexpr float kFastWowHz = 6.3f;
constexpr float kSlowWowDepthSeconds = 0.0012f;
constexpr float kFastWowDepthSeconds = 0.00012f;
// The right echo runs 1.2 % longer with 15 % less wow, so the two sides never lock together.
constexpr float kRightTimeRatio = 1.012f;
constexpr float kRightWowRatio = 0.85f;
// Keeps the four-point read clear of the slot that this sample is about to overwrite.
constexpr float kReadGuardSamples = 2.0f;
constexpr float kSaturation = 1.15f;

using effect_math::finiteOr;
using effect_math::limit;
using effect_math::timeCoefficient;

inline void advancePhase (float& phase, float increment) noexcept
{
    phase += increment;
    if (phase >= 1.0f)
        phase -= 1.0f;
}
} // namespace

TapeEcho::TapeEcho()
{
    prepare (kDefaultSampleRate);
}

void TapeEcho::prepare (double newSampleRate)
{
    if (! effect_math::isUsableSampleRate (newSampleRate))
        return;

    sampleRate = static_cast<float> (newSampleRate);
    // Formed in single precision and truncated: 124799 samples at 48 kHz.
    const int length = static_cast<int> (kLineSeconds * sampleRate);
    for (auto& line : lines)
        line.resize (length);
    reset();
}

void TapeEcho::reset() noexcept
{
    for (auto& line : lines)
        line.clear();
    for (int c = 0; c < 2; ++c)
        lowpass[c] = highpass[c] = 0.0f;
    smoothedDelay = -1.0f;
}

void TapeEcho::process (float* left, float* right, int numSamples, const EchoSettings& settings) noexcept
{
    if (! effect_math::engage (settings.on, active, [this] { reset(); }))
        return;
    if (left == nullptr || numSamples <= 0)
        return;

    // A non-finite setting would spread through every sample; it plays as the record's default.
    const EchoSettings fallback;
    const float timeMs = finiteOr (settings.timeMs, fallback.timeMs);
    const float feedback = finiteOr (settings.feedback, fallback.feedback);
    const float tone = finiteOr (settings.tone, fallback.tone);
    const float wow = finiteOr (settings.wow, fallback.wow);
    const float mix = finiteOr (settings.mix, fallback.mix);

    const float sr = sampleRate;
    const float target = limit (timeMs, kMinTimeMs, kMaxTimeMs) * 0.001f * sr;
    if (smoothedDelay < 0.0f)
        smoothedDelay = target;

    const float delayCoeff = timeCoefficient (kGlideSeconds, sr);
    const float toneCoeff = 1.0f - std::exp (-kTwoPi * kToneBaseHz * std::pow (kToneSpan, tone) / sr);
    const float highCoeff = 1.0f - std::exp (-kTwoPi * kHighPassHz / sr);
    const float loopDrive = kSaturation * limit (feedback, 0.0f, kMaxFeedback);
    const float slowIncrement = kSlowWowHz / sr;
    const float fastIncrement = kFastWowHz / sr;
    const float slowDepth = wow * kSlowWowDepthSeconds * sr;
    const float fastDepth = wow * kFastWowDepthSeconds * sr;

    DelayLine& lineL = lines[0];
    DelayLine& lineR = lines[1];
    float* const bufferL = lineL.samples.data();
    float* const bufferR = lineR.samples.data();
    const int lengthL = lineL.size();
    const int lengthR = lineR.size();
    const float longestL = static_cast<float> (lengthL - 4);
    const float longestR = static_cast<float> (lengthR - 4);

    // The state lives in locals for the loop: the compiler cannot prove that the audio buffers do
    // not alias the members, and would otherwise reload and store them every sample.
    int writeL = lineL.writeIndex;
    int writeR = lineR.writeIndex;
    float delay = smoothedDelay;
    float slowPhase = wowPhase[0];
    float fastPhase = wowPhase[1];
    float lowL = lowpass[0], lowR = lowpass[1];
    float highL = highpass[0], highR = highpass[1];
    // Sum of everything written to the lines: non-finite exactly when a NaN or Inf got in.
    float written = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right != nullptr ? right[i] : inL;

        delay += (target - delay) * delayCoeff;
        advancePhase (slowPhase, slowIncrement);
        advancePhase (fastPhase, fastIncrement);
        const float m = std::sin (kTwoPi * slowPhase) * slowDepth + std::sin (kTwoPi * fastPhase) * fastDepth;

        // Read before this sample's write: a delay d returns the sample written d slots earlier.
        const float dL = limit (m + delay + kReadGuardSamples, 1.0f, longestL);
        const float wetL = readHermite (lineL, static_cast<float> (writeL) - dL);
        const float dR = limit (kRightWowRatio * m + kRightTimeRatio * delay + kReadGuardSamples, 1.0f, longestR);
        const float wetR = readHermite (lineR, static_cast<float> (writeR) - dR);

        // Only the fed-back signal is filtered: the first echo is clean, each repeat darker.
        lowL += (wetL - lowL) * toneCoeff;
        highL += (lowL - highL) * highCoeff;
        const float feedL = std::tanh (loopDrive * (lowL - highL)) / kSaturation + inL;
        bufferL[writeL] = feedL;
        if (++writeL >= lengthL)
            writeL = 0;

        lowR += (wetR - lowR) * toneCoeff;
        highR += (lowR - highR) * highCoeff;
        const float feedR = std::tanh (loopDrive * (lowR - highR)) / kSaturation + inR;
        bufferR[writeR] = feedR;
        if (++writeR >= lengthR)
            writeR = 0;

        written += feedL;
        written += feedR;

        left[i] = wetL * mix + inL;
        if (right != nullptr)
            right[i] = wetR * mix + inR;
    }

    lineL.writeIndex = writeL;
    lineR.writeIndex = writeR;
    smoothedDelay = delay;
    wowPhase[0] = slowPhase;
    wowPhase[1] = fastPhase;
    lowpass[0] = lowL;
    lowpass[1] = lowR;
    highpass[0] = highL;
    highpass[1] = highR;

    // A poisoned sample would circle in the loop for ever; one faulty block costs the echo's
    // memory instead.
    if (! std::isfinite (written))
        reset();
}
