#include "SweepEngine.h"

#include "EffectMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 6.28318530717958647692f;

constexpr float kSmoothingSeconds = 0.01f;
constexpr float kModulationSeconds = 0.0015f;
// Speed 0 follows in 30 ms and lets go in 500 ms; Speed 1 in 2 ms and 60 ms.
constexpr float kSlowAttackSeconds = 0.03f;
constexpr float kAttackRangeSeconds = 0.028f;
constexpr float kSlowReleaseSeconds = 0.5f;
constexpr float kReleaseRangeSeconds = 0.44f;
// A third of full scale already opens the envelope fully: a guitar rarely peaks higher.
constexpr float kEnvelopeInputGain = 3.0f;
constexpr float kLfoOctaves = 3.0f;      // per unit of depth, each way
constexpr float kEnvelopeOctaves = 5.0f; // per unit of envelope amount
constexpr float kLightOctaves = 4.0f;    // modulation that takes the light to full or dark
constexpr float kMinOutputDb = -36.0f;
constexpr float kMaxOutputDb = 12.0f;
// The square and random shapes are slewed by fixed shares per sample, so their corners round off
// the same way at every LFO rate.
constexpr float kSquareSlew = 0.02f;
constexpr float kRandomSlew = 0.01f;
// Ladder feedback at full resonance: just past self-oscillation, held in by the saturator.
constexpr float kMaxLadderFeedback = 4.2f;
// State-variable damping runs from 2 (no peak) down to 0.06 (a sharp, still stable peak).
constexpr float kMaxDamping = 2.0f;
constexpr float kDampingRange = 1.94f;
// A smoothed value this close to its target is put on it: a one-pole glide otherwise stops an
// ulp short, and "filtered only", "dry only" and bypass must be exact.
constexpr float kSettleDistance = 1.0e-5f;

using effect_math::clampOrLow;
using effect_math::decibelsToGain;
using effect_math::timeCoefficient;

float finiteOrZero (float value) noexcept
{
    return effect_math::finiteOr (value, 0.0f);
}

void settle (float& value, float target) noexcept
{
    if (std::abs (target - value) < kSettleDistance)
        value = target;
}

struct Ladder
{
    float G, G2, G3, feedback, inputScale, drive, makeup;

    Ladder (float g, float resonance, float dp) noexcept
    {
        G = g / (1.0f + g);
        G2 = G * G;
        G3 = G2 * G;
        const float k = kMaxLadderFeedback * resonance;
        feedback = k / (1.0f + g);
        inputScale = 1.0f / (1.0f + k * G2 * G2);
        drive = dp;
        // Feedback k takes the passband down to 1 / (1 + k); 1 + k/2 gives back most of it, so
        // Resonance thins the lows a little, as a ladder does, without a drop in level. Dividing
        // by the drive gain leaves Drive a matter of grit, not of volume.
        makeup = (1.0f + 0.5f * k) / dp;
    }

    // Zero-delay-feedback form: the loop is solved for the present sample, so the filter keeps
    // its tuning and its resonance up to the top of the band.
    float process (float x, float* s) const noexcept
    {
        const float S = G3 * s[0] + G2 * s[1] + G * s[2] + s[3];
        float u = saturateRational ((drive * x - feedback * S) * inputScale);
        for (int j = 0; j < 4; ++j)
        {
            const float v = (u - s[j]) * G;
            const float y = s[j] + v;
            s[j] = y + v;
            u = y;
        }
        return u * makeup;
    }
};

struct StateVariable
{
    float R, a1, a2, a3, drive, inverseDrive;

    StateVariable (float g, float resonance, float dp) noexcept
    {
        R = kMaxDamping - kDampingRange * resonance;
        a1 = 1.0f / (1.0f + g * (g + R));
        a2 = g * a1;
        a3 = g * a2;
        drive = dp;
        inverseDrive = 1.0f / dp;
    }

    template <bool highPass>
    float process (float x, float* s) const noexcept
    {
        const float w = saturateRational (drive * x) * inverseDrive;
        const float t = w - s[1];
        const float band = a1 * s[0] + a2 * t;
        const float low = s[1] + a2 * s[0] + a3 * t;
        s[0] = 2.0f * band - s[0];
        s[1] = 2.0f * low - s[1];
        if constexpr (highPass)
            return w - R * band - low;
        else
            return R * band;
    }
};
} // namespace

float saturateRational (float x) noexcept
{
    if (x > 3.0f)
        return 1.0f;
    if (x < -3.0f)
        return -1.0f;
    const float x2 = x * x;
    return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
}

void SweepEngine::prepare (double newSampleRate) noexcept
{
    if (newSampleRate > 0.0)
        sampleRate = static_cast<float> (newSampleRate);
    ladderState = {};
    svfState = {};
    envelopeLevel = 0.0f;
    randomLevel = 0.0f;
    randomTarget = 0.0f;
    snap = true;
}

void SweepEngine::reset() noexcept
{
    prepare (sampleRate);
    if (! std::isfinite (lfoPhase) || lfoPhase < 0.0 || lfoPhase >= 1.0)
        lfoPhase = 0.0;
    squareLevel = 0.0f;
    modulation = 0.0f;
    light = 0.5f;
}

bool SweepEngine::hasFiniteState() const noexcept
{
    float sum = envelopeLevel + squareLevel + randomLevel + randomTarget + light + logCutoff + resonanceAmount
                + driveAmount + mixAmount + outputGain + engagedAmount + modulation;
    for (float s : ladderState)
        sum += s;
    for (float s : svfState)
        sum += s;
    // Any NaN or infinity makes the product NaN; finite values, however large, times zero are 0.
    return sum * 0.0f == 0.0f && std::isfinite (lfoPhase);
}

float SweepEngine::getCutoff() const noexcept
{
    const float f = std::exp2 (logCutoff + modulation);
    return std::max (std::min (f, kMaxCutoffShare * sampleRate), kMinCutoffHz);
}

void SweepEngine::process (float* left, float* right, int numSamples, const SweepParams& params) noexcept
{
    // Block targets.
    const float cutoffTarget = std::log2 (clampOrLow (params.cutoff, kMinCutoffHz, kMaxCutoffHz));
    const float resonanceTarget = clampOrLow (params.resonance, 0.0f, 1.0f);
    const float driveTarget = clampOrLow (params.drive, 0.0f, 1.0f);
    const float mixTarget = clampOrLow (params.mix, 0.0f, 1.0f);
    const float outputTarget = decibelsToGain (clampOrLow (params.output, kMinOutputDb, kMaxOutputDb));
    const float engagedTarget = params.engaged ? 1.0f : 0.0f;
    if (snap)
    {
        logCutoff = cutoffTarget;
        resonanceAmount = resonanceTarget;
        driveAmount = driveTarget;
        engagedAmount = engagedTarget;
        mixAmount = mixTarget;
        outputGain = outputTarget;
        snap = false;
    }

    const float smoothing = timeCoefficient (kSmoothingSeconds, sampleRate);
    const float modulationSmoothing = timeCoefficient (kModulationSeconds, sampleRate);
    const float speed = clampOrLow (params.sens, 0.0f, 1.0f);
    const float attack = timeCoefficient (kSlowAttackSeconds - kAttackRangeSeconds * speed, sampleRate);
    const float release = timeCoefficient (kSlowReleaseSeconds - kReleaseRangeSeconds * speed, sampleRate);
    // The step is taken in double: a single-precision quotient is off by up to half an ulp, and
    // summed over a long take that error drifts a tempo-locked LFO away from the bar.
    const double phaseStep = static_cast<double> (clampOrLow (params.rate, kMinRateHz, kMaxRateHz))
                             / static_cast<double> (sampleRate);

    // Host lock, once at the start of the block. Phases are compared round the cycle: 0.995 and
    // 0.005 are 0.01 apart, not 0.99.
    if (params.syncPhase >= 0.0)
    {
        const double hostPhase = params.syncPhase - std::floor (params.syncPhase);
        const double distance = std::abs (hostPhase - lfoPhase);
        if (std::min (distance, 1.0 - distance) > kLockTolerance)
            lfoPhase = hostPhase;
    }

    const float maxCutoff = kMaxCutoffShare * sampleRate;
    const float piOverRate = kPi / sampleRate;
    const float lfoDepth = kLfoOctaves * finiteOrZero (params.depth);
    const float envelopeDepth = kEnvelopeOctaves * finiteOrZero (params.envelope);
    const int mode = params.mode;
    const int shape = params.shape;

    for (int i = 0; i < numSamples; ++i)
    {
        resonanceAmount += (resonanceTarget - resonanceAmount) * smoothing;
        logCutoff += (cutoffTarget - logCutoff) * smoothing;
        driveAmount += (driveTarget - driveAmount) * smoothing;
        outputGain += (outputTarget - outputGain) * smoothing;
        mixAmount += (mixTarget - mixAmount) * smoothing;
        engagedAmount += (engagedTarget - engagedAmount) * smoothing;

        // The host's samples go out unchanged on the dry path; the filter and the follower see a
        // non-finite one as silence, so it cannot poison their states.
        const float dryLeft = left[i];
        const float dryRight = right != nullptr ? right[i] : dryLeft;
        const float inLeft = finiteOrZero (dryLeft);
        const float inRight = finiteOrZero (dryRight);

        const float level = std::min (kEnvelopeInputGain * std::max (std::abs (inLeft), std::abs (inRight)), 1.0f);
        envelopeLevel += (level - envelopeLevel) * (level > envelopeLevel ? attack : release);

        lfoPhase += phaseStep;
        if (lfoPhase >= 1.0)
        {
            lfoPhase -= 1.0;
            if (lfoPhase >= 1.0) // a step of a cycle or more, at an absurdly low sample rate
                lfoPhase -= std::floor (lfoPhase);
            randomState ^= randomState << 13;
            randomState ^= randomState >> 17;
            randomState ^= randomState << 5;
            randomTarget = static_cast<float> (randomState) * (1.0f / 2147483648.0f) - 1.0f;
        }

        const float p = static_cast<float> (lfoPhase);
        float lfo;
        switch (shape)
        {
            case 1: lfo = 4.0f * std::abs (p - 0.5f) - 1.0f; break;
            case 2:
                squareLevel += ((p < 0.5f ? 1.0f : -1.0f) - squareLevel) * kSquareSlew;
                lfo = squareLevel;
                break;
            case 3:
                randomLevel += (randomTarget - randomLevel) * kRandomSlew;
                lfo = randomLevel;
                break;
            default: lfo = std::sin (kTwoPi * p); break;
        }

        modulation += (lfoDepth * lfo + envelopeDepth * envelopeLevel - modulation) * modulationSmoothing;

        float f = std::exp2 (logCutoff + modulation);
        if (f > maxCutoff)
            f = maxCutoff;
        if (f < kMinCutoffHz)
            f = kMinCutoffHz;
        const float g = std::tan (piOverRate * f);
        const float dp = 0.5f * (1.0f + 3.0f * driveAmount);

        float wetLeft, wetRight;
        if (mode == 0)
        {
            const Ladder ladder (g, resonanceAmount, dp);
            wetLeft = ladder.process (inLeft, &ladderState[0]);
            wetRight = ladder.process (inRight, &ladderState[4]);
        }
        else
        {
            const StateVariable svf (g, resonanceAmount, dp);
            if (mode == 1)
            {
                wetLeft = svf.process<false> (inLeft, &svfState[0]);
                wetRight = svf.process<false> (inRight, &svfState[2]);
            }
            else
            {
                wetLeft = svf.process<true> (inLeft, &svfState[0]);
                wetRight = svf.process<true> (inRight, &svfState[2]);
            }
        }

        // Mix 1 is filtered only, 0.5 both at full level, 0 dry only. The output gain belongs to
        // the engaged pedal: the bypassed share passes at unity, so bypass gives the input itself.
        const float wetGain = std::min (2.0f * mixAmount, 1.0f) * engagedAmount * outputGain;
        const float dryGain = std::min (2.0f * (1.0f - mixAmount), 1.0f) * engagedAmount * outputGain
                              + (1.0f - engagedAmount);
        // With no dry share at all, a non-finite input sample stays out of the output.
        left[i] = wetGain * wetLeft + (dryGain != 0.0f ? dryGain * dryLeft : 0.0f);
        if (right != nullptr)
            right[i] = wetGain * wetRight + (dryGain != 0.0f ? dryGain * dryRight : 0.0f);
    }

    settle (logCutoff, cutoffTarget);
    settle (resonanceAmount, resonanceTarget);
    settle (driveAmount, driveTarget);
    settle (mixAmount, mixTarget);
    settle (outputGain, outputTarget);
    settle (engagedAmount, engagedTarget);

    light = 0.5f + 0.5f * std::max (-1.0f, std::min (modulation / kLightOctaves, 1.0f));
}
