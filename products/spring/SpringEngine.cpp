#include "SpringEngine.h"

#include "EffectMath.h"

#include <algorithm>
#include <cmath>

// The delay network's SSE2 path. Built with TINDER_SPRING_NETWORK_SSE=0 it runs the scalar path
// instead, which computes the same to the bit.
#ifndef TINDER_SPRING_NETWORK_SSE
#if defined(__SSE2__)
#define TINDER_SPRING_NETWORK_SSE 1
#else
#define TINDER_SPRING_NETWORK_SSE 0
#endif
#endif
#if TINDER_SPRING_NETWORK_SSE
#include <emmintrin.h>
#endif

namespace
{
constexpr float kTwoPi = 6.283185307f;
constexpr float kPi = 3.14159265f;

constexpr float kPredelayLineSeconds = 0.27f;  // 250 ms of pre-delay and the smoothing's overshoot
constexpr float kNetworkLineSeconds = 0.13f;   // the longest line, 97.3 ms, plus the modulation
constexpr float kShimmerBufferSeconds = 0.2f;
constexpr float kMaxPredelayMs = 250.0f;

// Delays of the eight lines: mutually prime-ish, so their echoes do not pile up on each other.
constexpr std::array<float, SpringEngine::kNumLines> kLineDelaysPlateMs { 11.3f, 14.9f, 18.7f, 22.1f,
                                                                          26.9f, 31.3f, 35.9f, 41.7f };
constexpr std::array<float, SpringEngine::kNumLines> kLineDelaysHallMs { 29.3f, 37.1f, 41.9f, 53.3f,
                                                                         61.7f, 71.9f, 83.1f, 97.3f };
constexpr std::array<float, SpringEngine::kNumLines> kLfoRatesHz { 0.31f, 0.43f, 0.57f, 0.67f,
                                                                   0.79f, 0.89f, 1.03f, 1.13f };
// Signs of the input feed: half the lines take each channel inverted, so the channels decorrelate.
constexpr std::array<float, SpringEngine::kNumLines> kInputSigns { 1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f };
constexpr std::array<float, SpringEngine::kDiffuserStages> kDiffuserMs { 3.1f, 4.7f, 7.9f, 11.3f };
constexpr float kRightDiffuserFactor = 1.07f;

constexpr float kMinDecaySeconds = 0.2f;
constexpr float kMaxDecaySeconds = 20.0f;
constexpr float kDampingBaseHz = 1500.0f; // tone 0; ten times higher at tone 1
constexpr float kMaxDampingFraction = 0.45f;
constexpr float kMaxModulationSeconds = 0.0009f;
constexpr float kPlateAllpass = 0.68f;
constexpr float kRoomAllpass = 0.55f;
constexpr float kInputFeed = 0.5f;
constexpr float kTapLevel = 0.42f;
constexpr float kHadamardScale = 0.35355338f; // 1 / sqrt (8): the matrix keeps the energy
constexpr float kSoftClipKnee = 1.5f;

constexpr float kGrainSeconds = 0.05f;
constexpr float kShimmerLevel = 0.32f;
constexpr float kShimmerHighPassHz = 250.0f;

// The spring unit's loop gain is 0.55 + 0.42 * decay; its round trip is reckoned at 40 ms.
constexpr float kSpringMinGain = 0.55f;
constexpr float kSpringGainSpan = 0.42f;
constexpr float kSpringRoundTripSeconds = 0.04f;
constexpr float kSpringWetLevel = 0.9f;

// Samples the network takes per run of its passes (see runNetwork).
constexpr int kMaxRunSamples = 64;

constexpr float kTailLightHz = 8.0f;
constexpr float kTailLightGain = 3.0f;

// Beyond +80 dBFS the reverb would only push its arithmetic towards overflow; nothing musical
// gets there. Non-finite input enters as silence.
constexpr float kMaxReverbInput = 1.0e4f;

using effect_math::finiteOr;
using effect_math::limit;

float onePole (float seconds, float sr) noexcept { return 1.0f - std::exp (-1.0f / (seconds * sr)); }
float onePoleHz (float hz, float sr) noexcept { return 1.0f - std::exp (-kTwoPi * hz / sr); }

float reverbInput (float x) noexcept
{
    return std::isfinite (x) ? limit (x, -kMaxReverbInput, kMaxReverbInput) : 0.0f;
}

float softClip (float x) noexcept
{
    const float a = std::fabs (x);
    if (a < kSoftClipKnee)
        return x;
    return std::copysign (kSoftClipKnee + 0.5f * std::tanh (2.0f * (a - kSoftClipKnee)), x);
}

// sin (2 pi p) for p in [0, 1), branch-free so that the eight lines' modulators vectorise: the
// phase folds onto a quarter wave and a degree-11 odd polynomial takes it from there (error below
// 1e-6, far below a sample of modulation).
inline float sinTwoPi (float p) noexcept
{
    float x = p - 0.5f;                    // [-0.5, 0.5): sin (2 pi p) = -sin (2 pi x)
    const float ax = std::fabs (x);
    const float folded = ax > 0.25f ? 0.5f - ax : ax; // sin (pi - t) = sin t
    const float t = std::copysign (folded, x) * kTwoPi;
    const float t2 = t * t;
    const float s = t * (1.0f + t2 * (-1.6666667e-1f + t2 * (8.3333333e-3f + t2 * (-1.9841270e-4f
                        + t2 * (2.7557319e-6f + t2 * -2.5052108e-8f)))));
    return -s;
}

inline void hadamard8 (float* v) noexcept
{
    for (int span = 1; span < SpringEngine::kNumLines; span *= 2)
        for (int start = 0; start < SpringEngine::kNumLines; start += 2 * span)
            for (int k = start; k < start + span; ++k)
            {
                const float p = v[k];
                const float q = v[k + span];
                v[k] = p + q;
                v[k + span] = p - q;
            }
    for (int k = 0; k < SpringEngine::kNumLines; ++k)
        v[k] *= kHadamardScale;
}

// An allpass whose delay is its buffer: y = b[w] - a x; b[w] = x + a y.
inline float allpass (DelayLine& buffer, float x, float a) noexcept
{
    float& slot = buffer.samples[static_cast<std::size_t> (buffer.writeIndex)];
    const float y = slot - a * x;
    slot = x + a * y;
    if (++buffer.writeIndex >= buffer.size())
        buffer.writeIndex = 0;
    return y;
}

#if TINDER_SPRING_NETWORK_SSE
// Four lines side by side, operation for operation as the scalar code above does each, so the
// result is the same to the bit.
struct Lanes
{
    static __m128 signMask() noexcept { return _mm_set1_ps (-0.0f); }

    static __m128 sinTwoPi (__m128 p) noexcept
    {
        const __m128 x = _mm_sub_ps (p, _mm_set1_ps (0.5f));
        const __m128 ax = _mm_andnot_ps (signMask(), x);
        const __m128 fold = _mm_cmpgt_ps (ax, _mm_set1_ps (0.25f));
        const __m128 folded = _mm_or_ps (_mm_and_ps (fold, _mm_sub_ps (_mm_set1_ps (0.5f), ax)), _mm_andnot_ps (fold, ax));
        const __m128 t = _mm_mul_ps (_mm_or_ps (folded, _mm_and_ps (x, signMask())), _mm_set1_ps (kTwoPi));
        const __m128 t2 = _mm_mul_ps (t, t);
        __m128 poly = _mm_add_ps (_mm_set1_ps (2.7557319e-6f), _mm_mul_ps (t2, _mm_set1_ps (-2.5052108e-8f)));
        poly = _mm_add_ps (_mm_set1_ps (-1.9841270e-4f), _mm_mul_ps (t2, poly));
        poly = _mm_add_ps (_mm_set1_ps (8.3333333e-3f), _mm_mul_ps (t2, poly));
        poly = _mm_add_ps (_mm_set1_ps (-1.6666667e-1f), _mm_mul_ps (t2, poly));
        poly = _mm_add_ps (_mm_set1_ps (1.0f), _mm_mul_ps (t2, poly));
        return _mm_xor_ps (_mm_mul_ps (t, poly), signMask());
    }

    // readHermite of four equally long lines at four positions within one length of the line.
    static __m128 readHermite (const float* const* samples, int length, __m128 position) noexcept
    {
        // floor, from the truncation: positions here lie well within the range of an int.
        const __m128i truncated = _mm_cvttps_epi32 (position);
        __m128 whole = _mm_cvtepi32_ps (truncated);
        const __m128 above = _mm_cmpgt_ps (whole, position);
        whole = _mm_sub_ps (whole, _mm_and_ps (above, _mm_set1_ps (1.0f)));
        const __m128 f = _mm_sub_ps (position, whole);
        alignas (16) int index[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (index), _mm_cvttps_epi32 (whole));

        __m128 row[4];
        for (int k = 0; k < 4; ++k)
        {
            int i = index[k];
            if (i < 0)
                i += length;
            else if (i >= length)
                i -= length;
            if (i >= 1 && i + 2 < length)
                row[k] = _mm_loadu_ps (samples[k] + i - 1);
            else
            {
                alignas (16) float around[4];
                const float* s = samples[k];
                const int n = length;
                i = delay_line_detail::wrapIndex (i, n);
                around[0] = s[delay_line_detail::wrapIndex (i - 1, n)];
                around[1] = s[i];
                around[2] = s[delay_line_detail::wrapIndex (i + 1, n)];
                around[3] = s[delay_line_detail::wrapIndex (i + 2, n)];
                row[k] = _mm_load_ps (around);
            }
        }
        _MM_TRANSPOSE4_PS (row[0], row[1], row[2], row[3]);
        const __m128 ym1 = row[0], y0 = row[1], y1 = row[2], y2 = row[3];
        const __m128 half = _mm_set1_ps (0.5f);
        const __m128 a1 = _mm_mul_ps (half, _mm_sub_ps (y1, ym1));
        const __m128 a2 = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (ym1, _mm_mul_ps (_mm_set1_ps (2.5f), y0)),
                                                  _mm_mul_ps (_mm_set1_ps (2.0f), y1)),
                                      _mm_mul_ps (half, y2));
        const __m128 a3 = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (1.5f), _mm_sub_ps (y0, y1)), _mm_mul_ps (half, _mm_sub_ps (y2, ym1)));
        return _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (a3, f), a2), f), a1), f), y0);
    }

    // The butterflies of hadamard8 over lines 0..3 in a and 4..7 in b, then the scale.
    static void hadamard (__m128& a, __m128& b) noexcept
    {
        const __m128 oddSigns = _mm_castsi128_ps (_mm_set_epi32 (static_cast<int> (0x80000000u), 0, static_cast<int> (0x80000000u), 0));
        const __m128 highSigns = _mm_castsi128_ps (_mm_set_epi32 (static_cast<int> (0x80000000u), static_cast<int> (0x80000000u), 0, 0));
        for (__m128* v : { &a, &b })
        {
            __m128 x = *v;
            x = _mm_add_ps (_mm_shuffle_ps (x, x, _MM_SHUFFLE (2, 2, 0, 0)),
                            _mm_xor_ps (_mm_shuffle_ps (x, x, _MM_SHUFFLE (3, 3, 1, 1)), oddSigns));
            x = _mm_add_ps (_mm_shuffle_ps (x, x, _MM_SHUFFLE (1, 0, 1, 0)),
                            _mm_xor_ps (_mm_shuffle_ps (x, x, _MM_SHUFFLE (3, 2, 3, 2)), highSigns));
            *v = x;
        }
        const __m128 sum = _mm_add_ps (a, b);
        const __m128 difference = _mm_sub_ps (a, b);
        a = _mm_mul_ps (sum, _mm_set1_ps (kHadamardScale));
        b = _mm_mul_ps (difference, _mm_set1_ps (kHadamardScale));
    }
};
#endif
} // namespace

struct SpringEngine::Coefficients
{
    float k20, k100, k250, k8;
    float inputTarget, freezeTarget, outputTarget, mixTarget, widthTarget, engagedTarget, predelayTarget;
    float damping, lowCut, depth, allpass, grainLength;
    std::array<float, kNumLines> delay, gain;
};

void SpringEngine::prepare (double newSampleRate, int maximumBlockSize)
{
    if (effect_math::isUsableSampleRate (newSampleRate))
        sampleRate = static_cast<float> (newSampleRate);
    const float sr = sampleRate;

    for (auto& line : predelayLines)
        line.resize (static_cast<int> (kPredelayLineSeconds * sr));
    // Every network line has the same length, so their write indices move in step.
    for (auto& line : lines)
        line.resize (static_cast<int> (kNetworkLineSeconds * sr));
    for (int c = 0; c < 2; ++c)
    {
        const float factor = c == 0 ? 1.0f : kRightDiffuserFactor;
        for (int k = 0; k < kDiffuserStages; ++k)
            diffusers[static_cast<std::size_t> (c)].stages[static_cast<std::size_t> (k)].resizeExact (
                std::max (1, static_cast<int> (factor * kDiffuserMs[static_cast<std::size_t> (k)] * 0.001f * sr)));
    }

    const int shimmerWanted = static_cast<int> (kShimmerBufferSeconds * sr);
    std::size_t shimmerLength = 1;
    while (static_cast<int> (shimmerLength) < shimmerWanted)
        shimmerLength *= 2;
    shimmerBuffer.assign (shimmerLength, 0.0f);
    shimmerWriteIndex = 0;

    spring.prepare (sr);

    const auto scratchLength = static_cast<std::size_t> (std::max (maximumBlockSize, kMinScratchSamples));
    for (auto& s : scratch)
        s.assign (scratchLength, 0.0f);

    reset();
}

void SpringEngine::reset() noexcept
{
    for (auto& line : predelayLines)
        line.clear();
    for (auto& line : lines)
        line.clear();
    for (auto& diffuser : diffusers)
        for (auto& stage : diffuser.stages)
            stage.clear();
    dampState.fill (0.0f);
    for (auto& stage : lowCutState)
        stage[0] = stage[1] = 0.0f;
    std::fill (shimmerBuffer.begin(), shimmerBuffer.end(), 0.0f);
    shimmerSample = 0.0f;
    shimmerLowpass = 0.0f;
    spring.reset();
    snapToTargets = true;
}

float SpringEngine::springDecay (float decaySeconds, bool freeze) noexcept
{
    const float seconds = freeze ? kMaxDecaySeconds : limit (finiteOr (decaySeconds, 2.5f), kMinDecaySeconds, kMaxDecaySeconds);
    const float loopGain = std::pow (0.001f, kSpringRoundTripSeconds / seconds);
    return limit ((loopGain - kSpringMinGain) / kSpringGainSpan, 0.0f, 1.0f);
}

bool SpringEngine::hasFiniteState() const noexcept
{
    // A fault in a line reaches its damping state at the line's next read, and one in the wet
    // signal reaches the tail level, so these few states show it within a line's length.
    float sum = tailLevel + shimmerSample + shimmerLowpass + inputGain + freezeAmount + outputGain + mixAmount
                + widthAmount + engagedAmount + predelaySamples;
    for (const float s : dampState)
        sum += s;
    for (const auto& stage : lowCutState)
        sum += stage[0] + stage[1];
    return std::isfinite (sum);
}

void SpringEngine::process (float* left, float* right, int numSamples, const SpringParams& params) noexcept
{
    const SpringParams fallback;
    const float sr = sampleRate;
    const float decay = limit (finiteOr (params.decay, fallback.decay), kMinDecaySeconds, kMaxDecaySeconds);
    const float tone = limit (finiteOr (params.tone, fallback.tone), 0.0f, 1.0f);
    const float mod = limit (finiteOr (params.mod, fallback.mod), 0.0f, 1.0f);
    const int type = params.type >= 0 && params.type <= 3 ? params.type : 0;

    Coefficients c;
    c.inputTarget = params.engaged && ! params.freeze ? 1.0f : 0.0f;
    c.freezeTarget = params.freeze ? 1.0f : 0.0f;
    c.outputTarget = std::pow (10.0f, limit (finiteOr (params.outputDb, 0.0f), -36.0f, 12.0f) / 20.0f);
    c.mixTarget = limit (finiteOr (params.mix, fallback.mix), 0.0f, 1.0f);
    c.widthTarget = limit (finiteOr (params.width, fallback.width), 0.0f, 1.5f);
    c.engagedTarget = params.engaged ? 1.0f : 0.0f;
    c.predelayTarget = limit (finiteOr (params.predelay, 0.0f), 0.0f, kMaxPredelayMs) * 0.001f * sr + 1.0f;

    if (snapToTargets)
    {
        inputGain = c.inputTarget;
        freezeAmount = c.freezeTarget;
        outputGain = c.outputTarget;
        mixAmount = c.mixTarget;
        widthAmount = c.widthTarget;
        engagedAmount = c.engagedTarget;
        predelaySamples = c.predelayTarget;
        snapToTargets = false;
    }

    c.k20 = onePole (0.02f, sr);
    c.k100 = onePole (0.1f, sr);
    c.k250 = onePoleHz (kShimmerHighPassHz, sr);
    c.k8 = onePoleHz (kTailLightHz, sr);
    const auto& table = type == 1 ? kLineDelaysPlateMs : kLineDelaysHallMs;
    for (std::size_t j = 0; j < kNumLines; ++j)
    {
        c.delay[j] = table[j] * 0.001f * sr;
        c.gain[j] = std::pow (10.0f, -3.0f * table[j] * 0.001f / decay);
    }
    c.damping = onePoleHz (std::min (kMaxDampingFraction * sr, kDampingBaseHz * std::pow (10.0f, tone)), sr);
    c.lowCut = onePoleHz (limit (finiteOr (params.lowcut, fallback.lowcut), 20.0f, 600.0f), sr);
    c.depth = mod * kMaxModulationSeconds * sr;
    c.allpass = type == 1 ? kPlateAllpass : kRoomAllpass;
    c.grainLength = kGrainSeconds * sr;

    if (left == nullptr || numSamples <= 0)
        return;
    const int n = std::min (numSamples, capacity());
    if (n <= 0)
        return;

    runFrontEnd (left, right, n, c);
    if (type == 0)
    {
        SpringParams springParams = params;
        springParams.decay = decay;
        springParams.tone = tone;
        runSpring (n, springParams, c);
    }
    else
    {
        runNetwork (n, type == 3, c);
    }
    runOutput (left, right, n, c);
}

void SpringEngine::runFrontEnd (const float* left, const float* right, int numSamples, const Coefficients& c) noexcept
{
    float* outL = scratch[0].data();
    float* outR = scratch[1].data();
    auto& lineL = predelayLines[0];
    auto& lineR = predelayLines[1];
    const float longest = static_cast<float> (lineL.size() - 4);
    float gain = inputGain;
    float delay = predelaySamples;
    float s1L = lowCutState[0][0], s1R = lowCutState[0][1];
    float s2L = lowCutState[1][0], s2R = lowCutState[1][1];
    const float kl = c.lowCut;

    for (int i = 0; i < numSamples; ++i)
    {
        gain += (c.inputTarget - gain) * c.k20;
        delay += (c.predelayTarget - delay) * c.k100;

        const float inL = reverbInput (left[i]);
        const float inR = right != nullptr ? reverbInput (right[i]) : inL;
        lineL.write (inL * gain);
        lineR.write (inR * gain);

        // The read follows the write, so the shortest distance, 1, is the sample just written.
        const float d = limit (delay, 1.0f, longest);
        const float xL = readHermite (lineL, static_cast<float> (lineL.writeIndex) - d);
        const float xR = readHermite (lineR, static_cast<float> (lineR.writeIndex) - d);

        s1L += (xL - s1L) * kl;
        s1R += (xR - s1R) * kl;
        const float hL = xL - s1L;
        const float hR = xR - s1R;
        s2L += (hL - s2L) * kl;
        s2R += (hR - s2R) * kl;
        outL[i] = hL - s2L;
        outR[i] = hR - s2R;
    }

    inputGain = gain;
    predelaySamples = delay;
    lowCutState[0][0] = s1L;
    lowCutState[0][1] = s1R;
    lowCutState[1][0] = s2L;
    lowCutState[1][1] = s2R;
}

void SpringEngine::runSpring (int numSamples, const SpringParams& params, const Coefficients& c) noexcept
{
    float* l = scratch[0].data();
    float* r = scratch[1].data();
    float* wetL = scratch[2].data();
    float* wetR = scratch[3].data();
    std::copy_n (l, numSamples, wetL);
    std::copy_n (r, numSamples, wetR);

    SpringSettings settings;
    settings.on = true;
    settings.tone = params.tone;
    settings.mix = 1.0f;
    settings.decay = springDecay (params.decay, params.freeze);
    // Both springs always run, so a mono block keeps the stereo tail for a later stereo one.
    spring.process (l, r, numSamples, settings);

    float freeze = freezeAmount;
    for (int i = 0; i < numSamples; ++i)
    {
        wetL[i] = kSpringWetLevel * (l[i] - wetL[i]);
        wetR[i] = kSpringWetLevel * (r[i] - wetR[i]);
        freeze += (c.freezeTarget - freeze) * c.k20;
    }
    freezeAmount = freeze;
}

void SpringEngine::runNetwork (int numSamples, bool shimmer, const Coefficients& c) noexcept
{
    // The network runs in short runs of samples, each in passes: every line's read for the whole
    // run, the taps, the shimmer, each diffuser stage over the run, then the feedback and the
    // writes. Each pass is a loop of independent samples (or of eight independent lines) instead
    // of one long chain of dependent operations per sample. The runs are short enough that no
    // read reaches a slot the run itself writes, so every sample computes exactly what it would
    // one at a time.
    const float* inL = scratch[0].data();
    const float* inR = scratch[1].data();
    float* wetOutL = scratch[2].data();
    float* wetOutR = scratch[3].data();

    // Working copies in locals: the compiler cannot prove the buffers do not alias the members.
    alignas (16) float phase[kNumLines], phaseStep[kNumLines], damp[kNumLines], gain[kNumLines], reach[kNumLines];
    for (std::size_t j = 0; j < kNumLines; ++j)
    {
        phase[j] = lfoPhase[j];
        // Whole cycles per sample dropped: below about 1.2 Hz a step would exceed a cycle and
        // the phase would leave [0, 1).
        const float step = kLfoRatesHz[j] / sampleRate;
        phaseStep[j] = step - std::floor (step);
        damp[j] = dampState[j];
        gain[j] = c.gain[j];
        reach[j] = c.delay[j] + 2.0f;
    }
    float* line[kNumLines];
    for (std::size_t j = 0; j < kNumLines; ++j)
        line[j] = lines[j].samples.data();
    const int length = lines[0].size();
    const float longest = static_cast<float> (length - 4);
    int write = lines[0].writeIndex;

    // A read at distance d reaches back to the slot d - 2 before the one being written, so a run
    // may be as long as the shortest distance less three (one more for the rounding of the sine),
    // and no longer than the shortest allpass, whose slot each sample reads and then writes.
    float nearest = longest;
    for (std::size_t j = 0; j < kNumLines; ++j)
        nearest = std::min (nearest, limit (reach[j] - c.depth, 1.0f, longest));
    int runLimit = std::min (kMaxRunSamples, static_cast<int> (nearest) - 4);
    for (const auto& diffuser : diffusers)
        for (const auto& stage : diffuser.stages)
            runLimit = std::min (runLimit, stage.size());
    runLimit = std::max (runLimit, 1);

    float freeze = freezeAmount;
    float feedback = shimmerSample;
    float lowpass = shimmerLowpass;
    float grain = grainPhase;
    int shimmerWrite = shimmerWriteIndex;
    float* const shimmerData = shimmerBuffer.data();
    const int shimmerMask = static_cast<int> (shimmerBuffer.size()) - 1;
    const float shimmerLength = static_cast<float> (shimmerBuffer.size());
    const float grainSteps = 1.0f / c.grainLength;
    const float grainStep = grainSteps - std::floor (grainSteps); // a grain shorter than a sample at very low rates
    const float kd = c.damping;
    const float a = c.allpass;

    // One grain of the octave shifter: the read distance shrinks from G + 2 to 2 samples over
    // the grain, so it runs at twice the write speed, under a sin^2 window.
    const auto readGrain = [&] (float x, float window) noexcept {
        float position = static_cast<float> (shimmerWrite) - ((1.0f - x) * c.grainLength + 2.0f);
        while (position < 0.0f)
            position += shimmerLength;
        const int i = static_cast<int> (position);
        const float f = position - static_cast<float> (i);
        return ((1.0f - f) * shimmerData[i & shimmerMask] + f * shimmerData[(i + 1) & shimmerMask]) * window;
    };

    alignas (16) float y[kMaxRunSamples][kNumLines];
    alignas (16) float frozen[kMaxRunSamples];
    alignas (16) float diffusedL[kMaxRunSamples], diffusedR[kMaxRunSamples];

    for (int start = 0; start < numSamples; start += runLimit)
    {
        const int n = std::min (runLimit, numSamples - start);

        // The modulated reads, all before any write of the run.
#if TINDER_SPRING_NETWORK_SSE
        const __m128 one = _mm_set1_ps (1.0f);
        const __m128 depth = _mm_set1_ps (c.depth);
        const __m128 farthest = _mm_set1_ps (longest);
        for (int i = 0; i < n; ++i)
        {
            int slot = write + i;
            if (slot >= length)
                slot -= length;
            const __m128 here = _mm_set1_ps (static_cast<float> (slot));
            for (int half = 0; half < kNumLines; half += 4)
            {
                __m128 p = _mm_add_ps (_mm_load_ps (phase + half), _mm_load_ps (phaseStep + half));
                p = _mm_sub_ps (p, _mm_and_ps (_mm_cmpge_ps (p, one), one));
                _mm_store_ps (phase + half, p);
                const __m128 distance = _mm_min_ps (
                    _mm_max_ps (_mm_add_ps (_mm_mul_ps (Lanes::sinTwoPi (p), depth), _mm_load_ps (reach + half)), one), farthest);
                _mm_store_ps (y[i] + half, Lanes::readHermite (line + half, length, _mm_sub_ps (here, distance)));
            }
        }
#else
        for (int i = 0; i < n; ++i)
        {
            alignas (16) float distance[kNumLines];
            for (int j = 0; j < kNumLines; ++j)
            {
                const float p = phase[j] + phaseStep[j];
                phase[j] = p >= 1.0f ? p - 1.0f : p;
                distance[j] = limit (sinTwoPi (phase[j]) * c.depth + reach[j], 1.0f, longest);
            }
            int slot = write + i;
            if (slot >= length)
                slot -= length;
            for (int j = 0; j < kNumLines; ++j)
                y[i][j] = readHermite (lines[static_cast<std::size_t> (j)], static_cast<float> (slot) - distance[j]);
        }
#endif

        // Taps from the unfiltered reads, and the freeze amount each sample sees (the one
        // smoothed up to the sample before).
        for (int i = 0; i < n; ++i)
        {
            wetOutL[start + i] = kTapLevel * (y[i][0] - y[i][2] + y[i][4] - y[i][6]);
            wetOutR[start + i] = kTapLevel * (y[i][1] - y[i][3] + y[i][5] - y[i][7]);
            frozen[i] = freeze;
            freeze += (c.freezeTarget - freeze) * c.k20;
        }

        if (shimmer)
        {
            // Each sample's shimmer feeds the next sample's input, so this pass goes in order.
            for (int i = 0; i < n; ++i)
            {
                const float feed = (1.0f - frozen[i]) * feedback;
                diffusedL[i] = inL[start + i] + feed;
                diffusedR[i] = inR[start + i] + feed;

                shimmerData[shimmerWrite] = 0.5f * (wetOutL[start + i] + wetOutR[start + i]);
                shimmerWrite = (shimmerWrite + 1) & shimmerMask;
                grain += grainStep;
                if (grain >= 1.0f)
                    grain -= 1.0f;
                float other = grain + 0.5f;
                if (other >= 1.0f)
                    other -= 1.0f;
                const float s = std::sin (kPi * grain);
                // The second grain sits half a period on: its window is cos^2, so the two sum to 1.
                const float window = s * s;
                const float g = readGrain (grain, window) + readGrain (other, 1.0f - window);
                lowpass += (g - lowpass) * c.k250;
                feedback = kShimmerLevel * (g - lowpass);
            }
        }
        else
        {
            std::copy_n (inL + start, n, diffusedL);
            std::copy_n (inR + start, n, diffusedR);
        }

        // Each allpass over the whole run: a run never reaches the slot it has just written.
        for (auto& stage : diffusers[0].stages)
            for (int i = 0; i < n; ++i)
                diffusedL[i] = allpass (stage, diffusedL[i], a);
        for (auto& stage : diffusers[1].stages)
            for (int i = 0; i < n; ++i)
                diffusedR[i] = allpass (stage, diffusedR[i], a);

        // Damping, feedback matrix and limiter, the eight lines side by side. Frozen, a line
        // keeps its full bandwidth and unity gain.
#if TINDER_SPRING_NETWORK_SSE
        __m128 dampLow = _mm_load_ps (damp), dampHigh = _mm_load_ps (damp + 4);
        const __m128 gainLow = _mm_load_ps (gain), gainHigh = _mm_load_ps (gain + 4);
        const __m128 dampCoeff = _mm_set1_ps (kd);
        const __m128 feedSigns = _mm_set_ps (-kInputFeed, -kInputFeed, kInputFeed, kInputFeed);
        const __m128 knee = _mm_set1_ps (kSoftClipKnee);
        for (int i = 0; i < n; ++i)
        {
            const __m128 f = _mm_set1_ps (frozen[i]);
            const __m128 yLow = _mm_load_ps (y[i]), yHigh = _mm_load_ps (y[i] + 4);
            dampLow = _mm_add_ps (dampLow, _mm_mul_ps (_mm_sub_ps (yLow, dampLow), dampCoeff));
            dampHigh = _mm_add_ps (dampHigh, _mm_mul_ps (_mm_sub_ps (yHigh, dampHigh), dampCoeff));
            const auto loop = [&] (__m128 yv, __m128 dv, __m128 gv) {
                return _mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_sub_ps (yv, dv), f), dv),
                                   _mm_add_ps (_mm_mul_ps (_mm_sub_ps (_mm_set1_ps (1.0f), gv), f), gv));
            };
            __m128 vLow = loop (yLow, dampLow, gainLow);
            __m128 vHigh = loop (yHigh, dampHigh, gainHigh);
            Lanes::hadamard (vLow, vHigh);
            // Even lines take the left input, odd ones the right: (L, R, L, R) in each half.
            const __m128 input = _mm_mul_ps (feedSigns, _mm_set_ps (diffusedR[i], diffusedL[i], diffusedR[i], diffusedL[i]));
            alignas (16) float w[kNumLines];
            const __m128 wLow = _mm_add_ps (input, vLow);
            const __m128 wHigh = _mm_add_ps (input, vHigh);
            _mm_store_ps (w, wLow);
            _mm_store_ps (w + 4, wHigh);
            const __m128 loud = _mm_or_ps (_mm_cmpge_ps (_mm_andnot_ps (Lanes::signMask(), wLow), knee),
                                           _mm_cmpge_ps (_mm_andnot_ps (Lanes::signMask(), wHigh), knee));
            if (_mm_movemask_ps (loud) != 0)
                for (auto& sample : w)
                    sample = softClip (sample);
            for (int j = 0; j < kNumLines; ++j)
                line[j][write] = w[j];
            if (++write >= length)
                write = 0;
        }
        _mm_store_ps (damp, dampLow);
        _mm_store_ps (damp + 4, dampHigh);
#else
        for (int i = 0; i < n; ++i)
        {
            alignas (16) float v[kNumLines];
            const float f = frozen[i];
            for (int j = 0; j < kNumLines; ++j)
            {
                damp[j] += (y[i][j] - damp[j]) * kd;
                v[j] = ((y[i][j] - damp[j]) * f + damp[j]) * ((1.0f - gain[j]) * f + gain[j]);
            }
            hadamard8 (v);
            for (int j = 0; j < kNumLines; ++j)
                line[j][write] = softClip (kInputSigns[static_cast<std::size_t> (j)] * kInputFeed
                                               * ((j & 1) == 0 ? diffusedL[i] : diffusedR[i])
                                           + v[j]);
            if (++write >= length)
                write = 0;
        }
#endif
    }

    for (std::size_t j = 0; j < kNumLines; ++j)
    {
        lfoPhase[j] = phase[j];
        dampState[j] = damp[j];
        lines[j].writeIndex = write;
    }
    freezeAmount = freeze;
    shimmerSample = feedback;
    shimmerLowpass = lowpass;
    grainPhase = grain;
    shimmerWriteIndex = shimmerWrite;
}

void SpringEngine::runOutput (float* left, float* right, int numSamples, const Coefficients& c) noexcept
{
    const float* wetL = scratch[2].data();
    const float* wetR = scratch[3].data();
    float output = outputGain, mix = mixAmount, width = widthAmount, engaged = engagedAmount, tail = tailLevel;

    for (int i = 0; i < numSamples; ++i)
    {
        output += (c.outputTarget - output) * c.k20;
        mix += (c.mixTarget - mix) * c.k20;
        width += (c.widthTarget - width) * c.k20;
        engaged += (c.engagedTarget - engaged) * c.k20;

        const float mid = 0.5f * (wetL[i] + wetR[i]);
        const float side = 0.5f * (wetL[i] - wetR[i]) * width;
        // The reverb comes in over the full dry signal up to mid-travel; beyond it the dry fades
        // out. Bypassed, the dry is back at full level while the tail rings on.
        const float wetGain = std::min (2.0f * mix, 1.0f);
        const float dryGain = 1.0f + (std::min (2.0f * (1.0f - mix), 1.0f) - 1.0f) * engaged;
        left[i] = ((mid + side) * wetGain + dryGain * left[i]) * output;
        if (right != nullptr)
            right[i] = ((mid - side) * wetGain + dryGain * right[i]) * output;
        tail += (std::min (kTailLightGain * std::fabs (mid), 1.0f) - tail) * c.k8;
    }

    outputGain = output;
    mixAmount = mix;
    widthAmount = width;
    engagedAmount = engaged;
    tailLevel = tail;
}
