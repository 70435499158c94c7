#include "SpringReverb.h"

#include "EffectKernels.h"
#if TINDER_AVX2_EFFECTS
#include "EffectsAvx2.h"
#endif
#include "EffectMath.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#define TINDER_SPRING_PIPELINE 1
#else
#define TINDER_SPRING_PIPELINE 0
#endif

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

// The pipelined chain delivers a sample to the line this many samples late.
constexpr int kPipelineLag = SpringReverb::kAllpassStages - 1;
// A four-point read at distance d reaches the sample written d - 3 samples before.
constexpr int kReadReachSamples = 3;
constexpr int kMaxChunkSamples = 256;
// Below this the chunks get too short to pay for themselves (sample rates under about 5.5 kHz).
constexpr int kMinChunkSamples = 16;

using effect_math::finiteOr;
using effect_math::limit;
} // namespace

struct SpringReverb::BlockSetup
{
    float loopCoeff, outCoeff, highCoeff, drive, mix, lfoIncrement, sampleRate;
};

namespace
{
// One spring's scalar state in locals for a block: the compiler cannot prove that the audio
// buffers do not alias the members, and would otherwise reload and store them every sample.
struct SpringRun
{
    SpringReverb::Channel& ch;
    float* const samples;
    const int length;
    const float longest;
    const float tap2Delay;
    int write;
    float high, low, out, fb;

    explicit SpringRun (SpringReverb::Channel& c) noexcept
        : ch (c), samples (c.delay.samples.data()), length (c.delay.size()),
          longest (static_cast<float> (c.delay.size() - 4)),
          tap2Delay (limit (kSecondTapRatio * c.baseDelay, 1.0f, static_cast<float> (c.delay.size() - 4))),
          write (c.delay.writeIndex), high (c.highpass), low (c.lowpass), out (c.output), fb (c.feedback)
    {
    }

    void store() const noexcept
    {
        ch.delay.writeIndex = write;
        ch.highpass = high;
        ch.lowpass = low;
        ch.output = out;
        ch.feedback = fb;
    }

    // The input high-pass, then last sample's feedback: what enters the allpass chain.
    float chainInput (float in, float highCoeff) noexcept { return filteredInput (in, highCoeff) + fb; }

    float filteredInput (float in, float highCoeff) noexcept
    {
        high += (in - high) * highCoeff;
        return (in - high) * kInputLevel;
    }

    void advance() noexcept
    {
        if (++write >= length)
            write = 0;
    }

    // Where this sample reads its two taps. The reads follow the write and the advance, so a delay
    // of 1 returns the sample just written.
    float mainTapPosition (float wobble) const noexcept
    {
        return static_cast<float> (write) - limit (ch.baseDelay + wobble, 1.0f, longest);
    }
    float secondTapPosition() const noexcept { return static_cast<float> (write) - tap2Delay; }

    // The loop and output filters on this sample's taps. Returns the output; what the feedback
    // saturator receives is left in fbDrive.
    float respondTo (float tap1, float tap2, float loopCoeff, float drive, float outCoeff, float& fbDrive) noexcept
    {
        low += (tap1 - low) * loopCoeff;
        fbDrive = low * drive;
        out += (tap1 + kSecondTapLevel * tap2 - out) * outCoeff;
        return out;
    }

    float respond (float wobble, float loopCoeff, float drive, float outCoeff) noexcept
    {
        const float tap1 = readHermite (ch.delay, mainTapPosition (wobble));
        const float tap2 = readHermite (ch.delay, secondTapPosition());
        float fbDrive;
        const float o = respondTo (tap1, tap2, loopCoeff, drive, outCoeff, fbDrive);
        fb = std::tanh (fbDrive);
        return o;
    }
};

#if TINDER_SPRING_PIPELINE
// Runs both springs' allpass chains as pipelines over n chain inputs: at each step stage k takes
// the sample that entered k steps ago, so the 48 stages are independent and go four to a vector,
// instead of one dependent multiply-subtract after another. Every stage computes exactly what it
// would one sample at a time; only the order differs. What leaves stage 47 belongs to the sample
// kPipelineLag steps back and goes into that sample's slot of the line.
void runChains (SpringReverb::Channel& c0, SpringReverb::Channel& c1, const float* in0, const float* in1, int n,
                int slot0, int slot1) noexcept
{
    constexpr int kStages = SpringReverb::kAllpassStages;
    static_assert (kStages % 4 == 0);
    float* const a0 = c0.allpass;
    float* const a1 = c1.allpass;
    float* const x0 = c0.stageInput;
    float* const x1 = c1.stageInput;
    float* const line0 = c0.delay.samples.data();
    float* const line1 = c1.delay.samples.data();
    const int length0 = c0.delay.size();
    const int length1 = c1.delay.size();
    const __m128 g = _mm_set1_ps (kAllpassCoeff);

    for (int j = 0; j < n; ++j)
    {
        __m128 carry0 = _mm_setzero_ps();
        __m128 carry1 = _mm_setzero_ps();
        for (int v = 0; v < kStages; v += 4)
        {
            __m128 xv0 = _mm_load_ps (x0 + v);
            __m128 xv1 = _mm_load_ps (x1 + v);
            if (v == 0)
            {
                xv0 = _mm_move_ss (xv0, _mm_set_ss (in0[j]));
                xv1 = _mm_move_ss (xv1, _mm_set_ss (in1[j]));
            }
            const __m128 y0 = _mm_sub_ps (_mm_load_ps (a0 + v), _mm_mul_ps (g, xv0));
            const __m128 y1 = _mm_sub_ps (_mm_load_ps (a1 + v), _mm_mul_ps (g, xv1));
            _mm_store_ps (a0 + v, _mm_add_ps (xv0, _mm_mul_ps (g, y0)));
            _mm_store_ps (a1 + v, _mm_add_ps (xv1, _mm_mul_ps (g, y1)));
            // Each output moves one stage on: lanes become (previous vector's last, y0, y1, y2).
            const __m128 t0 = _mm_shuffle_ps (carry0, y0, _MM_SHUFFLE (1, 0, 3, 3));
            const __m128 t1 = _mm_shuffle_ps (carry1, y1, _MM_SHUFFLE (1, 0, 3, 3));
            _mm_store_ps (x0 + v, _mm_shuffle_ps (t0, y0, _MM_SHUFFLE (2, 1, 2, 0)));
            _mm_store_ps (x1 + v, _mm_shuffle_ps (t1, y1, _MM_SHUFFLE (2, 1, 2, 0)));
            carry0 = y0;
            carry1 = y1;
        }
        line0[slot0] = _mm_cvtss_f32 (_mm_shuffle_ps (carry0, carry0, _MM_SHUFFLE (3, 3, 3, 3)));
        line1[slot1] = _mm_cvtss_f32 (_mm_shuffle_ps (carry1, carry1, _MM_SHUFFLE (3, 3, 3, 3)));
        if (++slot0 >= length0)
            slot0 = 0;
        if (++slot1 >= length1)
            slot1 = 0;
    }
}
#endif
} // namespace

SpringReverb::SpringReverb()
{
    prepare (kDefaultSampleRate);
}

void SpringReverb::prepare (double newSampleRate)
{
    if (! effect_math::isUsableSampleRate (newSampleRate))
        return;

    sampleRate = static_cast<float> (newSampleRate);
    // Single-precision products, the length truncated: 2880 + 4 samples at 48 kHz.
    const int length = static_cast<int> (kLineSeconds * sampleRate);
    for (int c = 0; c < 2; ++c)
    {
        channels[c].delay.resize (length);
        channels[c].baseDelay = kBaseDelaySeconds[c] * sampleRate;
    }

    // The pipeline may run a chunk ahead of the line only while every read of the chunk stays
    // behind the samples still in flight: the shortest read distance bounds the chunk.
    pipelineChunk = 0;
#if TINDER_SPRING_PIPELINE
    const float depth = kLfoDepthSeconds * sampleRate;
    float nearest = 1.0e30f;
    for (const auto& ch : channels)
    {
        const float longest = static_cast<float> (ch.delay.size() - 4);
        nearest = std::min ({ nearest, limit (ch.baseDelay - depth, 1.0f, longest),
                              limit (kSecondTapRatio * ch.baseDelay, 1.0f, longest) });
    }
    // One sample of margin for the rounding of the modulation.
    const int headroom = static_cast<int> (nearest) - kPipelineLag - kReadReachSamples - 1;
    if (headroom >= kMinChunkSamples)
        pipelineChunk = std::min (headroom, kMaxChunkSamples);
#endif
    reset();
}

void SpringReverb::reset() noexcept
{
    for (auto& ch : channels)
    {
        ch.delay.clear();
        std::fill (std::begin (ch.allpass), std::end (ch.allpass), 0.0f);
        std::fill (std::begin (ch.stageInput), std::end (ch.stageInput), 0.0f);
        ch.lowpass = ch.output = ch.highpass = ch.feedback = 0.0f;
    }
}

void SpringReverb::process (float* left, float* right, int numSamples, const SpringSettings& settings) noexcept
{
    if (! effect_math::engage (settings.on, active, [this] { reset(); }))
        return;
    if (left == nullptr || numSamples <= 0)
        return;

    const SpringSettings fallback;
    const float decay = finiteOr (settings.decay, fallback.decay);
    const float tone = finiteOr (settings.tone, fallback.tone);

    const float sr = sampleRate;
    BlockSetup setup;
    setup.loopCoeff = 1.0f - std::exp (-kTwoPi * kLoopBaseHz * std::pow (kLoopSpan, tone) / sr);
    setup.outCoeff = 1.0f - std::exp (-kTwoPi * kOutBaseHz * std::pow (kOutSpan, tone) / sr);
    setup.highCoeff = 1.0f - std::exp (-kTwoPi * kInputHighPassHz / sr);
    setup.drive = kMinDrive + kDriveSpan * decay;
    setup.mix = finiteOr (settings.mix, fallback.mix);
    setup.lfoIncrement = kLfoHz / sr;
    setup.sampleRate = sr;

    if (pipelineChunk > 0)
        processPipelined (left, right, numSamples, setup);
    else
        processDirect (left, right, numSamples, setup);

    resetIfPoisoned();
}

void SpringReverb::processDirect (float* left, float* right, int numSamples, const BlockSetup& b) noexcept
{
    SpringRun r0 (channels[0]);
    SpringRun r1 (channels[1]);
    float ap0[kAllpassStages], ap1[kAllpassStages];
    std::copy (std::begin (channels[0].allpass), std::end (channels[0].allpass), ap0);
    std::copy (std::begin (channels[1].allpass), std::end (channels[1].allpass), ap1);
    float phase = lfoPhase;

    for (int i = 0; i < numSamples; ++i)
    {
        phase += b.lfoIncrement;
        if (phase >= 1.0f)
            phase -= 1.0f;

        const float in0 = left[i];
        const float in1 = right != nullptr ? right[i] : in0;
        float x0 = r0.chainInput (in0, b.highCoeff);
        float x1 = r1.chainInput (in1, b.highCoeff);

        // Each stage is (-g + z^-1) / (1 - g z^-1); the two springs' chains run side by side.
        for (int k = 0; k < kAllpassStages; ++k)
        {
            const float y0 = ap0[k] - kAllpassCoeff * x0;
            const float y1 = ap1[k] - kAllpassCoeff * x1;
            ap0[k] = x0 + kAllpassCoeff * y0;
            ap1[k] = x1 + kAllpassCoeff * y1;
            x0 = y0;
            x1 = y1;
        }

        r0.samples[r0.write] = x0;
        r0.advance();
        r1.samples[r1.write] = x1;
        r1.advance();

        const float wobble0 = std::sin (kTwoPi * phase) * kLfoDepthSeconds * b.sampleRate;
        const float wobble1 = std::sin (kTwoPi * (kChannelPhaseOffset + phase)) * kLfoDepthSeconds * b.sampleRate;
        const float wet0 = r0.respond (wobble0, b.loopCoeff, b.drive, b.outCoeff);
        const float wet1 = r1.respond (wobble1, b.loopCoeff, b.drive, b.outCoeff);

        left[i] = wet0 * b.mix * kWetLevel + in0;
        if (right != nullptr)
            right[i] = wet1 * b.mix * kWetLevel + in1;
    }

    std::copy (ap0, ap0 + kAllpassStages, channels[0].allpass);
    std::copy (ap1, ap1 + kAllpassStages, channels[1].allpass);
    r0.store();
    r1.store();
    lfoPhase = phase;
}

void SpringReverb::processPipelined (float* left, float* right, int numSamples, const BlockSetup& b) noexcept
{
#if TINDER_SPRING_PIPELINE
    // Per chunk: first every sample's taps and output (the taps read only samples that left the
    // pipeline before the chunk), then the chains over the chunk, which deliver their outputs to
    // the line kPipelineLag samples late. The reference does the taps sample by sample. With
    // wider lanes each step is a loop of its own: the LFO's sines; the input filters and the tap
    // positions; the reads, lanes at a time; the loop and output filters; the feedback
    // saturators, in one call, which then complete the chain inputs (each sample's input carries
    // the previous sample's feedback). The library calls thus leave the loops around the state,
    // which keep it in registers instead of saving it around every call.
    alignas (16) float chainIn0[kMaxChunkSamples];
    alignas (16) float chainIn1[kMaxChunkSamples];
    alignas (16) float feedback[2 * kMaxChunkSamples]; // spring 0, then spring 1
    alignas (16) float wobble[2 * kMaxChunkSamples];   // spring 0, then spring 1
    // Each spring's main and second tap: where they read, then what they read.
    float position[4][kMaxChunkSamples];
    float taps[4][kMaxChunkSamples];
    SpringRun r0 (channels[0]);
    SpringRun r1 (channels[1]);
    float phase = lfoPhase;
    const EffectLanes lanes = activeEffectLanes();
    const bool batched = lanes != EffectLanes::reference;

    for (int start = 0; start < numSamples; start += pipelineChunk)
    {
        const int n = std::min (pipelineChunk, numSamples - start);
        const int slot0 = (r0.write - kPipelineLag + r0.length) % r0.length;
        const int slot1 = (r1.write - kPipelineLag + r1.length) % r1.length;

        const auto nextWobble = [&] (int j)
        {
            phase += b.lfoIncrement;
            if (phase >= 1.0f)
                phase -= 1.0f;
            wobble[j] = std::sin (kTwoPi * phase) * kLfoDepthSeconds * b.sampleRate;
            wobble[n + j] = std::sin (kTwoPi * (kChannelPhaseOffset + phase)) * kLfoDepthSeconds * b.sampleRate;
        };

        if (batched)
        {
            for (int j = 0; j < n; ++j)
                nextWobble (j);
            for (int j = 0; j < n; ++j)
            {
                const int i = start + j;
                const float in0 = left[i];
                const float in1 = right != nullptr ? right[i] : in0;
                chainIn0[j] = r0.filteredInput (in0, b.highCoeff);
                chainIn1[j] = r1.filteredInput (in1, b.highCoeff);
                r0.advance();
                r1.advance();
                position[0][j] = r0.mainTapPosition (wobble[j]);
                position[1][j] = r0.secondTapPosition();
                position[2][j] = r1.mainTapPosition (wobble[n + j]);
                position[3][j] = r1.secondTapPosition();
            }
            for (int t = 0; t < 4; ++t)
                readHermiteBlock (channels[t / 2].delay, position[t], taps[t], n, lanes);
            for (int j = 0; j < n; ++j)
            {
                const int i = start + j;
                const float in0 = left[i];
                const float in1 = right != nullptr ? right[i] : in0;
                const float wet0 = r0.respondTo (taps[0][j], taps[1][j], b.loopCoeff, b.drive, b.outCoeff, feedback[j]);
                const float wet1 = r1.respondTo (taps[2][j], taps[3][j], b.loopCoeff, b.drive, b.outCoeff, feedback[n + j]);
                left[i] = wet0 * b.mix * kWetLevel + in0;
                if (right != nullptr)
                    right[i] = wet1 * b.mix * kWetLevel + in1;
            }

            tanhInPlace (feedback, 2 * n, lanes);
            chainIn0[0] += r0.fb;
            chainIn1[0] += r1.fb;
            for (int j = 1; j < n; ++j)
            {
                chainIn0[j] += feedback[j - 1];
                chainIn1[j] += feedback[n + j - 1];
            }
            r0.fb = feedback[n - 1];
            r1.fb = feedback[2 * n - 1];
        }
        else
        {
            for (int j = 0; j < n; ++j)
            {
                const int i = start + j;
                nextWobble (j);
                const float in0 = left[i];
                const float in1 = right != nullptr ? right[i] : in0;
                chainIn0[j] = r0.chainInput (in0, b.highCoeff);
                chainIn1[j] = r1.chainInput (in1, b.highCoeff);
                r0.advance();
                r1.advance();
                const float wet0 = r0.respond (wobble[j], b.loopCoeff, b.drive, b.outCoeff);
                const float wet1 = r1.respond (wobble[n + j], b.loopCoeff, b.drive, b.outCoeff);
                left[i] = wet0 * b.mix * kWetLevel + in0;
                if (right != nullptr)
                    right[i] = wet1 * b.mix * kWetLevel + in1;
            }
        }

#if TINDER_AVX2_EFFECTS
        if (lanes == EffectLanes::avx2)
        {
            effects_avx2::SpringChain c0 { channels[0].allpass, channels[0].stageInput, chainIn0,
                                           channels[0].delay.samples.data(), r0.length, slot0 };
            effects_avx2::SpringChain c1 { channels[1].allpass, channels[1].stageInput, chainIn1,
                                           channels[1].delay.samples.data(), r1.length, slot1 };
            static_assert (kAllpassStages % 4 == 0 && kAllpassStages <= 64);
            effects_avx2::runSpringChains (c0, c1, kAllpassStages, kAllpassCoeff, n);
            continue;
        }
#endif
        runChains (channels[0], channels[1], chainIn0, chainIn1, n, slot0, slot1);
    }

    r0.store();
    r1.store();
    lfoPhase = phase;
#else
    processDirect (left, right, numSamples, b);
#endif
}

void SpringReverb::resetIfPoisoned() noexcept
{
    // Every sample a spring writes passes its allpass states, and a NaN or Inf that passes leaves
    // them NaN for good; the filter states likewise stay non-finite once hit. Checking the states
    // once per block therefore also covers what went into the lines.
    float states = 0.0f;
    for (const auto& ch : channels)
    {
        states += ch.highpass + ch.lowpass + ch.output + ch.feedback;
        for (int k = 0; k < kAllpassStages; ++k)
            states += ch.allpass[k] + ch.stageInput[k];
    }
    if (! std::isfinite (states))
        reset();
}
