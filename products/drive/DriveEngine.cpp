/*
 * Distorts audio chunk by chunk through three calls that must run in order on the same chunk:
 * processPre, processShaper on the oversampled signal, then processPost. The pre stage leaves the
 * clean input and the low band in dryBuffer and lowBuffer, and the post stage reads them back by
 * sample index, so both need the same numSamples. Filter states and smoothed gains carry over from
 * chunk to chunk, so a change of setting glides in. A reset clears the filters and raises two
 * flags that make the gains start at their targets instead.
 */
#include "DriveEngine.h"

#include "EffectMath.h"
#include "FastTanh.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace
{
constexpr float kTwoPi = 6.28318530717958647692f;

constexpr float kMinLowKeepHz = 20.0f;
constexpr float kMaxLowKeepHz = 300.0f;
constexpr float kMaxDriveDb = 60.0f;
constexpr float kSmoothingSeconds = 0.02f;
constexpr float kDcBlockerHz = 12.0f;
constexpr float kTiltSplitHz = 800.0f;
constexpr float kTiltDb = 9.0f;
constexpr float kLowpassHz = 11000.0f;
constexpr float kCrushLowpassHz = 20000.0f;
constexpr float kGateOffBelow = 0.01f;
constexpr float kGateAttackSeconds = 0.001f;
constexpr float kGateReleaseSeconds = 0.08f;
constexpr float kDetectorSeconds = 0.005f;
constexpr float kPowerSeconds = 0.3f;
// A mean square, not an amplitude: 1e-7 corresponds to -70 dB.
constexpr float kSilentPower = 1.0e-7f;
// Both power averages start from this same value, so their ratio starts at 1 and the loudness
// match begins without a jump.
constexpr float kResetPower = 1.0e-4f;
constexpr float kMinLevelDb = -36.0f;
constexpr float kMaxLevelDb = 12.0f;

using effect_math::clampOrLow;
using effect_math::decibelsToGain;
using effect_math::timeCoefficient;

// One-pole coefficient of a corner frequency in hertz.
float cornerCoefficient (float hertz, float rate) noexcept
{
    // Used as state += (x - state) * coefficient. For a positive corner and rate the result lies
    // between 0 and 1, so the state cannot overshoot its input; 800 Hz at 48 kHz gives about
    // 0.099.
    return 1.0f - std::exp (-kTwoPi * hertz / rate);
}

float tapeCurve (float x) noexcept
{
    return fastTanh (0.8f * x);
}

// The negative half is softer and saturates at -1.2: the asymmetry adds even harmonics.
float overdriveCurve (float v) noexcept
{
    // Only one tanh is taken, on the argument of the half that applies. The sign bit picks the
    // half through a bit mask rather than a comparison so that the loop vectorises (see
    // limitMagnitude); at -0 both halves give -0.
    const std::int32_t negative = std::bit_cast<std::int32_t> (v) >> 31; // all ones below zero
    auto pick = [negative] (float below, float above) {
        return std::bit_cast<float> ((std::bit_cast<std::int32_t> (below) & negative)
                                     | (std::bit_cast<std::int32_t> (above) & ~negative));
    };
    // With an exact tanh, an input of 2 gives 0.964, while -2 becomes tanh(-1.5) = -0.905 and,
    // times 1.2, -1.086.
    const float t = fastTanh (pick (0.75f * v, v));
    return pick ((0.9f / 0.75f) * t, t);
}

// A rational fit of tanh that reaches its flat top at z = 3, where its slope is zero, so the
// clamp joins without a corner; the 0.9 keeps the hardest curve's peak below full scale. The
// curve is odd, so it is taken on |z| and given the sign back.
float fuzzCurve (float x) noexcept
{
    // The scale puts the flat top at an input of 2: there a is 3 and 3 * 36 / 108 is 1, so the
    // output is 0.9. An input of 1 gives about 0.836.
    const float z = 1.5f * x;
    const float a = limitMagnitude (z, 3.0f);
    const float a2 = a * a;
    return std::copysign (0.9f * a * (a2 + 27.0f) / (9.0f * a2 + 27.0f), z);
}
} // namespace

DriveEngine::DriveEngine()
{
    // Makes the engine usable before its owner prepares it: the member defaults supply 48 kHz,
    // with no latency and chunks of up to 64 samples.
    prepare (sampleRate, 0, 64);
}

void DriveEngine::prepare (double newSampleRate, int newLatency, int maximumBlockSize)
{
    sampleRate = static_cast<float> (newSampleRate);
    oversampledRate = static_cast<float> (kOversamplingFactor) * sampleRate;
    latency = std::max (0, newLatency);

    // Never below 64, so capacity() can be larger than the size asked for.
    const auto bufferLength = static_cast<std::size_t> (std::max (maximumBlockSize, 64));
    for (auto* buffers : { &dryBuffer, &lowBuffer })
        for (auto& buffer : *buffers)
            buffer.assign (bufferLength, 0.0f);

    // Eight slots of slack over the latency keep the four-point read clear of the write slot.
    for (auto* lines : { &dryDelay, &lowDelay })
        for (auto& line : *lines)
            line.resize (std::max (latency + 8, 8));

    reset();
}

void DriveEngine::reset()
{
    for (auto* lines : { &dryDelay, &lowDelay })
        for (auto& line : *lines)
            line.clear();

    // The smoothed gains are not cleared here. The two flags at the end make the next processPre
    // and processPost overwrite them before use, which also drops a gain that has gone non-finite.
    // There are two flags because the drive gain belongs to the pre stage and the others to the
    // post stage.
    splitState1 = splitState2 = dcState = tiltState = lowpassState = {};
    crushCounter = 0.0f;
    crushHeld = {};
    gateEnvelope = 0.0f;
    gateGain = 1.0f;
    dryPower = wetPower = kResetPower;
    autoGain = 1.0f;
    light = 0.0f;
    snapDrive = snapOutput = true;
}

bool DriveEngine::hasFiniteState() const noexcept
{
    // The delay lines are not summed. A non-finite sample in them shows up once it is read,
    // because it then enters dryPower or wetPower.
    float sum = crushCounter + gateEnvelope + gateGain + dryPower + wetPower + autoGain + light
                + driveGain + levelGain + mixAmount + engagedAmount + autoLevelAmount;
    for (int ch = 0; ch < 2; ++ch)
        sum += splitState1[ch] + splitState2[ch] + dcState[ch] + tiltState[ch] + lowpassState[ch] + crushHeld[ch];
    // Any NaN or infinity makes the product NaN; finite values, however large, times zero are 0.
    return sum * 0.0f == 0.0f;
}

void DriveEngine::processPre (float* left, float* right, int numSamples, const DriveParams& params)
{
    const float split = std::exp (-kTwoPi * clampOrLow (params.lowKeep, kMinLowKeepHz, kMaxLowKeepHz) / sampleRate);
    const float splitCoefficient = 1.0f - split;
    const bool keepLows = params.lowKeep >= kMinLowKeepHz;
    const float target = decibelsToGain (clampOrLow (params.drive, 0.0f, kMaxDriveDb));
    if (snapDrive)
    {
        driveGain = target;
        snapDrive = false;
    }
    const float smoothing = timeCoefficient (kSmoothingSeconds, sampleRate);

    // Both channels must ramp from the same starting gain, so driveGain is written back only after
    // the loop. Updating it inside would start the right channel where the left one ended.
    float reached = driveGain;
    float* channels[2] = { left, right };
    for (int ch = 0; ch < 2; ++ch)
    {
        float* samples = channels[ch];
        if (samples == nullptr)
            continue;

        float* dry = dryBuffer[ch].data();
        float* low = lowBuffer[ch].data();
        float s1 = splitState1[ch];
        float s2 = splitState2[ch];
        float gain = driveGain;
        for (int i = 0; i < numSamples; ++i)
        {
            // A NaN or infinite input sample would poison the oversampler's filters and every
            // state below; it is heard as silence instead.
            float x = samples[i];
            if (! std::isfinite (x))
                x = 0.0f;
            dry[i] = x;
            gain += (target - gain) * smoothing;
            if (keepLows)
            {
                // Two one-poles in a row form the low band, and the driven part is the input minus
                // that band. At a drive gain of 1 the two parts therefore add up to the input
                // again.
                s1 += (x - s1) * splitCoefficient;
                s2 += (s1 - s2) * splitCoefficient;
                low[i] = s2;
                samples[i] = (x - s2) * gain;
            }
            else
            {
                low[i] = 0.0f;
                samples[i] = x * gain;
            }
        }
        splitState1[ch] = s1;
        splitState2[ch] = s2;
        reached = gain;
    }
    driveGain = reached;
}

void DriveEngine::processShaper (float* left, float* right, int numSamples, const DriveParams& params)
{
    // The offset pushes the signal towards one side of the curve. The constant part this leaves in
    // the output is taken out by the DC filter in processPost.
    const float bias = clampOrLow (params.bias, -0.5f, 0.5f);
    float* channels[2] = { left, right };

    if (params.mode == 3)
    {
        // Steps on each side of zero: 8 bits give 128, 6 bits give 32. Fractional bit counts work
        // too.
        const float levels = std::pow (2.0f, clampOrLow (params.bits, 2.0f, 16.0f) - 1.0f);
        // Oversampled samples per held value: 192000 / 12000 is 16. The floor of 1 covers a crush
        // rate above the oversampled rate, where the counter would otherwise grow without end or
        // run ahead of the signal.
        const float hold = std::max (oversampledRate / clampOrLow (params.crushRate, 1000.0f, 48000.0f), 1.0f);
        const int numChannels = right != nullptr ? 2 : 1;
        for (int i = 0; i < numSamples; ++i)
        {
            // One sample-and-hold clock for both channels keeps the stereo image in step.
            crushCounter += 1.0f;
            // Subtracting the hold length instead of zeroing the counter keeps its fraction. At
            // 11025 Hz the hold is about 17.41 samples, so the gaps run 18, 17, 18 and average to
            // the right rate.
            const bool take = crushCounter >= hold;
            if (take)
                crushCounter -= hold;
            for (int ch = 0; ch < numChannels; ++ch)
            {
                if (take)
                    crushHeld[ch] = std::round (fastTanh (channels[ch][i] + bias) * levels) / levels;
                channels[ch][i] = crushHeld[ch];
            }
        }
        return;
    }

    for (float* samples : channels)
    {
        if (samples == nullptr)
            continue;
        // Any mode other than 0, 2 and 3 lands in the default and plays the overdrive curve.
        switch (params.mode)
        {
            case 0:
                for (int i = 0; i < numSamples; ++i)
                    samples[i] = tapeCurve (samples[i] + bias);
                break;
            case 2:
                for (int i = 0; i < numSamples; ++i)
                    samples[i] = fuzzCurve (samples[i] + bias);
                break;
            default:
                for (int i = 0; i < numSamples; ++i)
                    samples[i] = overdriveCurve (samples[i] + bias);
                break;
        }
    }
}

void DriveEngine::processPost (float* left, float* right, int numSamples, const DriveParams& params)
{
    const float dcCoefficient = cornerCoefficient (kDcBlockerHz, sampleRate);
    const float tiltCoefficient = cornerCoefficient (kTiltSplitHz, sampleRate);
    // The cap keeps the corner below Nyquist at low host rates: at 44.1 kHz it is 19845 Hz, which
    // lowers the crush corner of 20 kHz but not the 11 kHz one.
    const float lowpassHz = std::min (0.45f * sampleRate, params.mode == 3 ? kCrushLowpassHz : kLowpassHz);
    const float lowpassCoefficient = cornerCoefficient (lowpassHz, sampleRate);

    // Tone 0.5 gives 0 and leaves both bands at unity. Tone 0.7 gives 0.4, so lows drop by 3.6 dB
    // and highs rise by 3.6 dB.
    const float tilt = 2.0f * clampOrLow (params.tone, 0.0f, 1.0f) - 1.0f;
    const float lowGain = decibelsToGain (-kTiltDb * tilt);
    const float highGain = decibelsToGain (kTiltDb * tilt);

    // Gate 0.6 sets -50 dB and gate 1 sets -30 dB. When off, the threshold is 0, which an envelope
    // of magnitudes always reaches, so the gate stays open.
    const float threshold = params.gate > kGateOffBelow
                                ? decibelsToGain (50.0f * clampOrLow (params.gate, 0.0f, 1.0f) - 80.0f)
                                : 0.0f;
    const float attack = timeCoefficient (kGateAttackSeconds, sampleRate);
    const float release = timeCoefficient (kGateReleaseSeconds, sampleRate);
    const float detector = timeCoefficient (kDetectorSeconds, sampleRate);
    const float power = timeCoefficient (kPowerSeconds, sampleRate);
    const float smoothing = timeCoefficient (kSmoothingSeconds, sampleRate);

    const float levelTarget = decibelsToGain (clampOrLow (params.level, kMinLevelDb, kMaxLevelDb));
    const float mixTarget = clampOrLow (params.mix, 0.0f, 1.0f);
    const float engagedTarget = params.engaged ? 1.0f : 0.0f;
    const float autoLevelTarget = params.autoLevel ? 1.0f : 0.0f;
    if (snapOutput)
    {
        levelGain = levelTarget;
        mixAmount = mixTarget;
        engagedAmount = engagedTarget;
        autoLevelAmount = autoLevelTarget;
        snapOutput = false;
    }

    // The lines were written this sample, so a read (latency + 1) slots behind the write index
    // is exactly `latency` samples old: the clean path lines up with the oversampler's output.
    const int delay = latency + 1;
    float* channels[2] = { left, right };
    const int numChannels = right != nullptr ? 2 : 1;

    for (int i = 0; i < numSamples; ++i)
    {
        // Advanced once per sample, outside the channel loop, so both channels get identical
        // gains.
        levelGain += (levelTarget - levelGain) * smoothing;
        mixAmount += (mixTarget - mixAmount) * smoothing;
        engagedAmount += (engagedTarget - engagedAmount) * smoothing;
        autoLevelAmount += (autoLevelTarget - autoLevelAmount) * smoothing;

        float wet[2] = {};
        float clean[2] = {};
        for (int ch = 0; ch < numChannels; ++ch)
        {
            float x = channels[ch][i];
            // The state follows the slow average, and subtracting it removes DC. The next filter
            // splits what is left at 800 Hz; the low part and the remainder are scaled separately,
            // so equal gains of 1 give the signal back unchanged.
            dcState[ch] += (x - dcState[ch]) * dcCoefficient;
            x -= dcState[ch];
            tiltState[ch] += (x - tiltState[ch]) * tiltCoefficient;
            const float y = tiltState[ch] * lowGain + (x - tiltState[ch]) * highGain;
            lowpassState[ch] += (y - lowpassState[ch]) * lowpassCoefficient;

            auto& lowLine = lowDelay[ch];
            auto& dryLine = dryDelay[ch];
            lowLine.write (lowBuffer[ch][static_cast<std::size_t> (i)]);
            dryLine.write (dryBuffer[ch][static_cast<std::size_t> (i)]);
            // The interpolated read needs neighbours on both sides, hence the margin of four. With
            // a latency of 60 and a line of 68 slots the limit is 64, so the wanted 61 passes
            // unclamped.
            const int reach = lowLine.size() - 4;
            const float back = static_cast<float> (delay > reach ? reach : std::max (delay, 1));
            // The kept lows join after the tilt and low-pass, so tone does not colour them, but
            // the gate and level below still act on them.
            wet[ch] = lowpassState[ch] + readHermite (lowLine, static_cast<float> (lowLine.writeIndex) - back);
            clean[ch] = readHermite (dryLine, static_cast<float> (dryLine.writeIndex) - back);
        }
        if (numChannels == 1)
        {
            // Copying the left channel makes the averages below give the channel's full power on
            // mono instead of half.
            wet[1] = wet[0];
            clean[1] = clean[0];
        }

        // The gate listens to the clean signal, so its threshold does not shift with the drive.
        // The louder channel decides for both.
        gateEnvelope += (std::max (std::fabs (clean[0]), std::fabs (clean[1])) - gateEnvelope) * detector;
        const float open = gateEnvelope >= threshold ? 1.0f : 0.0f;
        gateGain += (open - gateGain) * (open > gateGain ? attack : release);

        dryPower += (0.5f * (clean[0] * clean[0] + clean[1] * clean[1]) - dryPower) * power;
        wetPower += (0.5f * (wet[0] * wet[0] + wet[1] * wet[1]) - wetPower) * power;
        // Silence says nothing about loudness: the match holds until there is signal again.
        if (dryPower > kSilentPower)
        {
            // Mean squares of 0.01 dry and 0.16 wet give a gain of 0.25. The wet power is taken
            // before the gate and level gains, so the match does not undo either. The small
            // constants keep the division finite when the wet signal is silent.
            const float ratio = std::sqrt ((dryPower + 1.0e-9f) / (wetPower + 1.0e-9f));
            autoGain += (std::clamp (ratio, 0.05f, 2.0f) - autoGain) * 4.0f * power;
        }

        // autoGain is tracked even with auto level off; the blend merely moves the factor to 1. At
        // a match of 0.25 and an amount of 0.5 it is 0.625.
        const float gain = ((autoGain - 1.0f) * autoLevelAmount + 1.0f) * gateGain * levelGain;
        // Up to half mix the clean signal stays at full level, and from half mix up the wet one
        // does: a mix of 0.35 gives 0.7 wet and 1 clean, 0.75 gives 1 wet and 0.5 clean. With
        // engagedAmount at 0 the shares are exactly 0 and 1, whatever the mix.
        const float wetShare = std::min (2.0f * mixAmount, 1.0f) * engagedAmount;
        const float cleanShare = (std::min (2.0f * (1.0f - mixAmount), 1.0f) - 1.0f) * engagedAmount + 1.0f;
        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] = wet[ch] * gain * wetShare + clean[ch] * cleanShare;

        // Follows the left wet signal after the gate but before level, mix and bypass, at a fifth
        // of the gate detector's speed.
        light += (std::min (1.5f * std::fabs (wet[0]), 1.0f) * gateGain - light) * 0.2f * detector;
    }
}
