#include "TapeEcho.h"

#include "EffectKernels.h"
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
// Samples per chunk of reads ahead of the writes, and the fewest worth the detour.
constexpr int kMaxChunkSamples = 256;
constexpr int kMinChunkSamples = 16;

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

namespace
{
// The loop's state in locals for a block: the compiler cannot prove that the audio buffers do not
// alias the members, and would otherwise reload and store them every sample.
struct EchoLoop
{
    float* const bufferL;
    float* const bufferR;
    const int lengthL, lengthR;
    const float longestL, longestR;
    float target, delayCoeff, toneCoeff, highCoeff, loopDrive;
    float slowIncrement, fastIncrement, slowDepth, fastDepth;

    int writeL, writeR;
    // Where the writes will be when nextPositions() is called: ahead of writeL/writeR while a
    // chunk reads before it writes.
    int cursorL, cursorR;
    float delay, slowPhase, fastPhase;
    float lowL = 0.0f, lowR = 0.0f, highL = 0.0f, highR = 0.0f;
    // Sum of everything written to the lines: non-finite exactly when a NaN or Inf got in.
    float written = 0.0f;

    EchoLoop (DelayLine& l, DelayLine& r) noexcept
        : bufferL (l.samples.data()), bufferR (r.samples.data()), lengthL (l.size()),
          lengthR (r.size()), longestL (static_cast<float> (l.size() - 4)), longestR (static_cast<float> (r.size() - 4)),
          writeL (l.writeIndex), writeR (r.writeIndex), cursorL (l.writeIndex), cursorR (r.writeIndex)
    {
    }

    // The wow's two sines for the next sample (their phases move on first).
    struct Wow
    {
        float slow, fast;
    };
    Wow nextWow() noexcept
    {
        advancePhase (slowPhase, slowIncrement);
        advancePhase (fastPhase, fastIncrement);
        return { std::sin (kTwoPi * slowPhase), std::sin (kTwoPi * fastPhase) };
    }

    // Moves the glide on by one sample and gives where this sample reads both lines, before its
    // write: a delay d returns the sample written d slots earlier.
    struct Positions
    {
        float left, right;
    };
    Positions nextPositions (Wow wow) noexcept
    {
        delay += (target - delay) * delayCoeff;
        const float m = wow.slow * slowDepth + wow.fast * fastDepth;
        const float dL = limit (m + delay + kReadGuardSamples, 1.0f, longestL);
        const float dR = limit (kRightWowRatio * m + kRightTimeRatio * delay + kReadGuardSamples, 1.0f, longestR);
        const Positions p { static_cast<float> (cursorL) - dL, static_cast<float> (cursorR) - dR };
        if (++cursorL >= lengthL)
            cursorL = 0;
        if (++cursorR >= lengthR)
            cursorR = 0;
        return p;
    }

    // Filters what is fed back and gives what the saturators in the loops receive: only the
    // fed-back signal is filtered, so the first echo is clean and each repeat darker.
    struct Drive
    {
        float left, right;
    };
    Drive filter (float wetL, float wetR) noexcept
    {
        lowL += (wetL - lowL) * toneCoeff;
        highL += (lowL - highL) * highCoeff;
        lowR += (wetR - lowR) * toneCoeff;
        highR += (lowR - highR) * highCoeff;
        return { loopDrive * (lowL - highL), loopDrive * (lowR - highR) };
    }

    // Writes this sample's loop signals, the saturated repeats plus the input, and moves the lines on.
    void write (float saturatedL, float saturatedR, float inL, float inR) noexcept
    {
        const float feedL = saturatedL / kSaturation + inL;
        bufferL[writeL] = feedL;
        if (++writeL >= lengthL)
            writeL = 0;
        const float feedR = saturatedR / kSaturation + inR;
        bufferR[writeR] = feedR;
        if (++writeR >= lengthR)
            writeR = 0;
        written += feedL;
        written += feedR;
    }

    // The most samples whose reads all reach behind the first slot the chunk writes, so that a
    // chunk can read first and write afterwards and still hear exactly what one sample at a time
    // would. The glide moves the delay only between its present value and the target, and the wow
    // takes at most its two depths off it.
    int readAheadLimit() const noexcept
    {
        const float wobble = std::fabs (slowDepth) + std::fabs (fastDepth);
        const float shortest = std::min (delay, target);
        const float nearestL = shortest - wobble + kReadGuardSamples;
        const float nearestR = kRightTimeRatio * shortest - kRightWowRatio * wobble + kReadGuardSamples;
        const float nearest = std::min ({ nearestL, nearestR, longestL, longestR });
        // A read at distance d reaches up to the slot d - 2 behind its own sample's write, so the
        // j-th sample of a chunk stays behind the chunk's first write while j < d - 2; three more
        // samples of margin for the rounding of the glide and the wow.
        const float room = nearest - 5.0f;
        return room >= static_cast<float> (kMaxChunkSamples) ? kMaxChunkSamples : (room >= 0.0f ? static_cast<int> (room) : 0);
    }
};
} // namespace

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
    EchoLoop loop (lines[0], lines[1]);
    loop.target = limit (timeMs, kMinTimeMs, kMaxTimeMs) * 0.001f * sr;
    if (smoothedDelay < 0.0f)
        smoothedDelay = loop.target;

    loop.delayCoeff = timeCoefficient (kGlideSeconds, sr);
    loop.toneCoeff = 1.0f - std::exp (-kTwoPi * kToneBaseHz * std::pow (kToneSpan, tone) / sr);
    loop.highCoeff = 1.0f - std::exp (-kTwoPi * kHighPassHz / sr);
    loop.loopDrive = kSaturation * limit (feedback, 0.0f, kMaxFeedback);
    loop.slowIncrement = kSlowWowHz / sr;
    loop.fastIncrement = kFastWowHz / sr;
    loop.slowDepth = wow * kSlowWowDepthSeconds * sr;
    loop.fastDepth = wow * kFastWowDepthSeconds * sr;
    loop.delay = smoothedDelay;
    loop.slowPhase = wowPhase[0];
    loop.fastPhase = wowPhase[1];
    loop.lowL = lowpass[0];
    loop.lowR = lowpass[1];
    loop.highL = highpass[0];
    loop.highR = highpass[1];

    const EffectLanes lanes = activeEffectLanes();
    const int chunk = lanes != EffectLanes::reference ? loop.readAheadLimit() : 0;
    if (chunk >= kMinChunkSamples)
    {
        // Per chunk, each step a loop of its own: the wow's sines; the read positions; the reads,
        // lanes at a time; the loop filters; the saturators, in one call; the writes and the
        // output. The library calls thus leave the loops around the state, which keep it in
        // registers instead of saving it around every call.
        EchoLoop::Wow wows[kMaxChunkSamples];
        float positionL[kMaxChunkSamples], positionR[kMaxChunkSamples];
        float wetL[kMaxChunkSamples], wetR[kMaxChunkSamples];
        float drive[2 * kMaxChunkSamples]; // left then right
        for (int start = 0; start < numSamples; start += chunk)
        {
            const int n = std::min (chunk, numSamples - start);
            for (int j = 0; j < n; ++j)
                wows[j] = loop.nextWow();
            for (int j = 0; j < n; ++j)
            {
                const auto p = loop.nextPositions (wows[j]);
                positionL[j] = p.left;
                positionR[j] = p.right;
            }
            readHermiteBlock (lines[0], positionL, wetL, n, lanes);
            readHermiteBlock (lines[1], positionR, wetR, n, lanes);
            for (int j = 0; j < n; ++j)
            {
                const auto d = loop.filter (wetL[j], wetR[j]);
                drive[j] = d.left;
                drive[n + j] = d.right;
            }
            tanhInPlace (drive, 2 * n, lanes);
            for (int j = 0; j < n; ++j)
            {
                const int i = start + j;
                const float inL = left[i];
                const float inR = right != nullptr ? right[i] : inL;
                loop.write (drive[j], drive[n + j], inL, inR);
                left[i] = wetL[j] * mix + inL;
                if (right != nullptr)
                    right[i] = wetR[j] * mix + inR;
            }
        }
    }
    else
    {
        // One sample at a time: for echoes too short for a chunk (a few milliseconds at very low
        // rates), and as the reference the benchmarks and tests hold the chunks against.
        for (int i = 0; i < numSamples; ++i)
        {
            const float inL = left[i];
            const float inR = right != nullptr ? right[i] : inL;
            const auto p = loop.nextPositions (loop.nextWow());
            const float wL = readHermite (lines[0], p.left);
            const float wR = readHermite (lines[1], p.right);
            const auto d = loop.filter (wL, wR);
            loop.write (std::tanh (d.left), std::tanh (d.right), inL, inR);
            left[i] = wL * mix + inL;
            if (right != nullptr)
                right[i] = wR * mix + inR;
        }
    }

    lines[0].writeIndex = loop.writeL;
    lines[1].writeIndex = loop.writeR;
    smoothedDelay = loop.delay;
    wowPhase[0] = loop.slowPhase;
    wowPhase[1] = loop.fastPhase;
    lowpass[0] = loop.lowL;
    lowpass[1] = loop.lowR;
    highpass[0] = loop.highL;
    highpass[1] = loop.highR;

    // A poisoned sample would circle in the loop for ever; one faulty block costs the echo's
    // memory instead.
    if (! std::isfinite (loop.written))
        reset();
}
