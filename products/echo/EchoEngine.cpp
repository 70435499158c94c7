#include "EchoEngine.h"

#include "EffectMath.h"
#include "FastTanh.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kDefaultSampleRate = 48000.0;
constexpr float kTwoPi = 6.283185307f;
constexpr float kParameterSmoothingSeconds = 0.02f;
constexpr float kSlowWowHz = 0.55f;
constexpr float kFlutterHz = 6.3f;
constexpr float kFlutterRatio = 0.1f; // flutter depth against wow depth
// The right echo comes later than the left by up to 1.2 % of the delay plus 3 ms, scaled by width.
constexpr double kRightDelayRatio = 0.012;
constexpr double kRightDelaySeconds = 0.003;
// From width 1 up, the right line's wow runs against the left's (at -0.4 times it at full width).
constexpr float kWowSpread = 1.4f;
// The tone low-pass stays below Nyquist at low sample rates.
constexpr float kMaxToneFraction = 0.45f;

struct ModeSettings
{
    float timeSmoothingSeconds;
    float toneBaseHz;
    float toneMultiplier; // at tone 1 the low-pass sits this many times above its base
    float highPassHz;
    float wowDepthMs;
};

constexpr ModeSettings kModes[] = {
    { 0.12f, 700.0f, 12.0f, 90.0f, 1.2f },  // analog
    { 0.2f, 450.0f, 14.0f, 60.0f, 2.4f },   // tape: a slower transport, darker repeats, deeper wow
    { 0.05f, 1500.0f, 13.0f, 20.0f, 0.6f }, // clean
    { 0.12f, 900.0f, 12.0f, 80.0f, 1.2f },  // ping-pong
};

using effect_math::clampOrLow;

// The read positions' clamp, like clampOrLow: NaN goes to the lower bound.
inline double limitFinite (double x, double lo, double hi) noexcept
{
    return x > lo ? (x < hi ? x : hi) : lo;
}

// tanh (k x) / k: unity gain for small signals, bounded by 1 / k. The division is a product with
// the reciprocal, which differs from it by at most a unit in the last place.
template <int kTimes100>
struct SaturateTanh
{
    static constexpr float k = static_cast<float> (kTimes100) / 100.0f;
    static constexpr float inverse = 1.0f / k;
    float operator() (float x) const noexcept { return fastTanh (k * x) * inverse; }
};
using SaturateWarm = SaturateTanh<115>;
using SaturateTape = SaturateTanh<160>;

// Transparent below 0.9, then a steep soft knee that never passes 1.
struct SaturateClean
{
    float operator() (float x) const noexcept
    {
        const float a = std::fabs (x);
        if (a < 0.9f)
            return x;
        return std::copysign (0.9f + 0.1f * fastTanh (10.0f * (a - 0.9f)), x);
    }
};

// sin (2 pi phase) for a phase in [0, 1]: folded to a quarter wave and a Taylor polynomial to
// degree 9, within 4e-6 of std::sin. The deepest wow moves the read by 115 samples at 48 kHz, so
// the error stays below a two-thousandth of a sample, and it costs a fraction of the library call.
inline float sinCycle (float phase) noexcept
{
    const float y = 2.0f * phase - 1.0f; // sin (2 pi phase) = -sin (pi y), y in [-1, 1]
    const float a = std::fabs (y);
    const float quarter = a > 0.5f ? 1.0f - a : a;
    const float z = 3.14159265f * quarter;
    const float z2 = z * z;
    const float s = z * (1.0f + z2 * (-1.0f / 6.0f + z2 * (1.0f / 120.0f + z2 * (-1.0f / 5040.0f + z2 * (1.0f / 362880.0f)))));
    return y > 0.0f ? -s : s;
}

inline void advance (float& phase, float increment) noexcept
{
    phase += increment;
    if (phase >= 1.0f)
        phase -= 1.0f;
}

// One step of a one-pole smoother, landing on the target once within snap of it. In double: a
// float value stalls where its step falls below half a unit in the last place, 3e-5 short of 1
// at 48 kHz (more at higher rates), and a hold held there would lose that much of the loop on
// every repeat. Landing exactly lets a settled block skip the smoothing altogether.
inline void smooth (double& value, double target, double coefficient, double snap) noexcept
{
    value += (target - value) * coefficient;
    if (std::fabs (target - value) < snap)
        value = target;
}

// -180 dB of a gain; a millionth of a sample of the delay.
constexpr double kGainSnap = 1.0e-9;
constexpr double kDelaySnap = 1.0e-6;

// Samples per inner loop: the wow for them is computed first, in a loop of its own that the
// compiler can vectorise.
constexpr int kChunk = 64;
} // namespace

EchoEngine::EchoEngine()
{
    prepare (kDefaultSampleRate);
}

void EchoEngine::prepare (double newSampleRate)
{
    if (! effect_math::isUsableSampleRate (newSampleRate))
        return;

    sampleRate = static_cast<float> (newSampleRate);
    for (auto& line : lines)
        line.resize (static_cast<int> (sampleRate * kLineSeconds));
    clear();
    send = 1.0;
    holdAmount = 0.0;
    outputGain = 1.0;
}

void EchoEngine::clear() noexcept
{
    for (auto& line : lines)
        line.clear();
    for (int c = 0; c < 2; ++c)
        toneState[c] = highPassState[c] = 0.0f;
    delaySamples = -1.0;
    feedbackGain = -1.0;
    mixAmount = -1.0;
    widthAmount = -1.0;
}

struct EchoEngine::Block
{
    double targetDelay;
    double timeCoefficient;
    double parameterCoefficient;
    float toneCoefficient;
    float highPassCoefficient;
    float wowDepth;
    float flutterDepth;
    float slowIncrement;
    float fastIncrement;
    double rightOffsetBase; // samples
    double feedback, mix, width, send, hold, output, engaged; // targets
};

void EchoEngine::process (float* left, float* right, int numSamples, const EchoParams& params) noexcept
{
    if (left == nullptr)
        numSamples = 0;

    const int modeIndex = params.mode == tape || params.mode == clean || params.mode == pingPong ? params.mode : analog;
    const auto& mode = kModes[modeIndex];
    const float sr = sampleRate;
    const double rate = static_cast<double> (sr);

    // Everything that depends only on this block's parameters, once per block.
    Block b;
    b.targetDelay = static_cast<double> (clampOrLow (params.timeMs, kMinTimeMs, kMaxTimeMs)) * rate / 1000.0;
    b.timeCoefficient = -std::expm1 (-1.0 / (static_cast<double> (mode.timeSmoothingSeconds) * rate));
    b.parameterCoefficient = -std::expm1 (-1.0 / (static_cast<double> (kParameterSmoothingSeconds) * rate));
    const float tone = clampOrLow (params.tone, 0.0f, 1.0f);
    const float toneHz = std::min (kMaxToneFraction * sr, mode.toneBaseHz * std::pow (mode.toneMultiplier, tone));
    b.toneCoefficient = 1.0f - std::exp (-kTwoPi * toneHz / sr);
    b.highPassCoefficient = 1.0f - std::exp (-kTwoPi * mode.highPassHz / sr);
    b.wowDepth = mode.wowDepthMs * clampOrLow (params.wow, 0.0f, 1.0f) * 0.001f * sr;
    b.flutterDepth = kFlutterRatio * b.wowDepth;
    b.slowIncrement = kSlowWowHz / sr;
    b.fastIncrement = kFlutterHz / sr;
    b.rightOffsetBase = kRightDelaySeconds * rate;
    b.feedback = clampOrLow (params.feedback, 0.0f, kMaxFeedback);
    b.mix = clampOrLow (params.mix, 0.0f, 1.0f);
    b.width = clampOrLow (params.width, 0.0f, 1.5f);
    b.send = params.engaged && ! params.hold ? 1.0 : 0.0;
    b.hold = params.hold ? 1.0 : 0.0;
    b.output = std::pow (10.0, static_cast<double> (clampOrLow (params.outputDb, -36.0f, 12.0f)) / 20.0);
    b.engaged = params.engaged ? 1.0 : 0.0;

    // The first block after construction or prepare starts at its targets, without ramps.
    if (delaySamples < 0.0)
        delaySamples = b.targetDelay;
    if (feedbackGain < 0.0)
    {
        feedbackGain = b.feedback;
        mixAmount = b.mix;
        widthAmount = b.width;
        engagedAmount = b.engaged;
        send = b.send;
        holdAmount = b.hold;
        outputGain = b.output;
    }

    switch (modeIndex)
    {
        case tape: run<SaturateTape, false> (left, right, numSamples, b); break;
        case clean: run<SaturateClean, false> (left, right, numSamples, b); break;
        case pingPong: run<SaturateWarm, true> (left, right, numSamples, b); break;
        default: run<SaturateWarm, false> (left, right, numSamples, b); break;
    }

    // One non-finite sample that reached the loop would circle in it for ever. It shows in the
    // filter states as soon as it is read back; the lines are then silenced (no allocation).
    for (int c = 0; c < 2; ++c)
        if (! std::isfinite (toneState[c]) || ! std::isfinite (highPassState[c]))
        {
            clear();
            break;
        }
}

template <typename Saturator, bool isPingPong>
void EchoEngine::run (float* left, float* right, int numSamples, const Block& b) noexcept
{
    float mod[kChunk];
    for (int start = 0; start < numSamples; start += kChunk)
    {
        const int n = std::min (kChunk, numSamples - start);

        // The two oscillators run on whatever the depth; the sines only when there is wow.
        float phase1[kChunk], phase2[kChunk];
        for (int i = 0; i < n; ++i)
        {
            advance (lfoPhase1, b.slowIncrement);
            advance (lfoPhase2, b.fastIncrement);
            phase1[i] = lfoPhase1;
            phase2[i] = lfoPhase2;
        }
        if (b.wowDepth > 0.0f)
            for (int i = 0; i < n; ++i)
                mod[i] = b.wowDepth * sinCycle (phase1[i]) + b.flutterDepth * sinCycle (phase2[i]);
        else
            std::fill_n (mod, n, 0.0f);

        const bool settled = delaySamples == b.targetDelay && feedbackGain == b.feedback && mixAmount == b.mix
                             && widthAmount == b.width && send == b.send && holdAmount == b.hold
                             && outputGain == b.output && engagedAmount == b.engaged;
        float* const chunkRight = right != nullptr ? right + start : nullptr;
        if (settled)
            runChunk<Saturator, isPingPong, false> (left + start, chunkRight, n, mod, b);
        else
            runChunk<Saturator, isPingPong, true> (left + start, chunkRight, n, mod, b);
    }
}

template <typename Saturator, bool isPingPong, bool ramping>
void EchoEngine::runChunk (float* left, float* right, int numSamples, const float* mod, const Block& b) noexcept
{
    const Saturator saturate;
    DelayLine& lineL = lines[0];
    DelayLine& lineR = lines[1];
    float* const bufferL = lineL.samples.data();
    float* const bufferR = lineR.samples.data();
    const int length = lineL.size();
    const double longest = static_cast<double> (length - 4);
    const float toneCoefficient = b.toneCoefficient;
    const float highPassCoefficient = b.highPassCoefficient;

    // The state lives in locals for the loop: the compiler cannot prove that the audio buffers do
    // not alias the members, and would otherwise reload and store them every sample.
    int writeL = lineL.writeIndex;
    int writeR = lineR.writeIndex;
    double delay = delaySamples;
    double feedbackSmoothed = feedbackGain, mixSmoothed = mixAmount, widthSmoothed = widthAmount,
           sendSmoothed = send, holdSmoothed = holdAmount, outputSmoothed = outputGain,
           engagedSmoothed = engagedAmount;
    float toneL = toneState[0], toneR = toneState[1];
    float highL = highPassState[0], highR = highPassState[1];

    for (int i = 0; i < numSamples; ++i)
    {
        if constexpr (ramping)
        {
            smooth (mixSmoothed, b.mix, b.parameterCoefficient, kGainSnap);
            smooth (holdSmoothed, b.hold, b.parameterCoefficient, kGainSnap);
            smooth (feedbackSmoothed, b.feedback, b.parameterCoefficient, kGainSnap);
            smooth (outputSmoothed, b.output, b.parameterCoefficient, kGainSnap);
            smooth (widthSmoothed, b.width, b.parameterCoefficient, kGainSnap);
            smooth (sendSmoothed, b.send, b.parameterCoefficient, kGainSnap);
            smooth (engagedSmoothed, b.engaged, b.parameterCoefficient, kGainSnap);
            smooth (delay, b.targetDelay, b.timeCoefficient, kDelaySnap);
        }
        const auto mix = static_cast<float> (mixSmoothed);
        const auto hold = static_cast<float> (holdSmoothed);
        const auto feedback = static_cast<float> (feedbackSmoothed);
        const auto output = static_cast<float> (outputSmoothed);
        const auto width = static_cast<float> (widthSmoothed);
        const auto sendGain = static_cast<float> (sendSmoothed);
        const auto engagedGain = static_cast<float> (engagedSmoothed);

        const float inL = left[i];
        const float inR = right != nullptr ? right[i] : inL;

        const double stereoOffset = isPingPong ? 0.0 : (kRightDelayRatio * delay + b.rightOffsetBase) * static_cast<double> (width);
        const double dL = limitFinite (delay + static_cast<double> (mod[i]) + kReadGuardSamples, 1.0, longest);
        const float rightWow = (1.0f - kWowSpread * std::min (1.0f, width)) * mod[i];
        const double dR = limitFinite (delay + stereoOffset + static_cast<double> (rightWow) + kReadGuardSamples, 1.0, longest);
        const float yL = readHermite (lineL, static_cast<double> (writeL) - dL);
        const float yR = readHermite (lineR, static_cast<double> (writeR) - dR);

        // Only what is fed back is filtered and saturated: each repeat darker and thinner than the
        // one before, the first one as it went in. Held, the raw read goes back at unity gain.
        toneL += (yL - toneL) * toneCoefficient;
        highL += (toneL - highL) * highPassCoefficient;
        const float fedL = saturate ((toneL - highL) * feedback);
        const float loopL = fedL + hold * (yL - fedL);

        toneR += (yR - toneR) * toneCoefficient;
        highR += (toneR - highR) * highPassCoefficient;
        const float fedR = saturate ((toneR - highR) * feedback);
        const float loopR = fedR + hold * (yR - fedR);

        if constexpr (isPingPong)
        {
            // Only the left line takes input; each line feeds the other, so the repeats alternate.
            bufferL[writeL] = 0.5f * (inL + inR) * sendGain + loopR;
            bufferR[writeR] = loopL;
        }
        else
        {
            bufferL[writeL] = inL * sendGain + loopL;
            bufferR[writeR] = inR * sendGain + loopR;
        }
        if (++writeL >= length)
            writeL = 0;
        if (++writeR >= length)
            writeR = 0;

        const float mid = 0.5f * (yL + yR);
        const float side = 0.5f * (yL - yR) * width;
        const float wet = std::min (2.0f * mix, 1.0f);
        const float dry = 1.0f + engagedGain * (std::min (2.0f * (1.0f - mix), 1.0f) - 1.0f);
        left[i] = ((mid + side) * wet + inL * dry) * output;
        if (right != nullptr)
            right[i] = ((mid - side) * wet + inR * dry) * output;
    }

    lineL.writeIndex = writeL;
    lineR.writeIndex = writeR;
    delaySamples = delay;
    feedbackGain = feedbackSmoothed;
    mixAmount = mixSmoothed;
    widthAmount = widthSmoothed;
    send = sendSmoothed;
    holdAmount = holdSmoothed;
    outputGain = outputSmoothed;
    engagedAmount = engagedSmoothed;
    toneState[0] = toneL;
    toneState[1] = toneR;
    highPassState[0] = highL;
    highPassState[1] = highR;
}
