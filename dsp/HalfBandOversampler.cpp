#include "HalfBandOversampler.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Four lanes: both channels of two frames, or four frames of one channel. The plain form keeps the
// code building without SSE2 and computes the same values.
#if defined(__SSE2__)
struct Vec4
{
    __m128 v;
};
inline Vec4 load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
inline void store (float* p, Vec4 a) noexcept { _mm_storeu_ps (p, a.v); }
inline Vec4 zero() noexcept { return { _mm_setzero_ps() }; }
inline Vec4 broadcast (float x) noexcept { return { _mm_set1_ps (x) }; }
inline Vec4 operator+ (Vec4 a, Vec4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
inline Vec4 operator* (Vec4 a, Vec4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
// {a0 a1 b0 b1} and {a2 a3 b2 b3}: pairs of lanes, i.e. stereo frames.
inline Vec4 lowPairs (Vec4 a, Vec4 b) noexcept { return { _mm_movelh_ps (a.v, b.v) }; }
inline Vec4 highPairs (Vec4 a, Vec4 b) noexcept { return { _mm_movehl_ps (b.v, a.v) }; }
// {a0 b0 a1 b1} and {a2 b2 a3 b3}.
inline Vec4 zipLow (Vec4 a, Vec4 b) noexcept { return { _mm_unpacklo_ps (a.v, b.v) }; }
inline Vec4 zipHigh (Vec4 a, Vec4 b) noexcept { return { _mm_unpackhi_ps (a.v, b.v) }; }
// {a0 a2 b0 b2} and {a1 a3 b1 b3}.
inline Vec4 evenLanes (Vec4 a, Vec4 b) noexcept { return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (2, 0, 2, 0)) }; }
inline Vec4 oddLanes (Vec4 a, Vec4 b) noexcept { return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (3, 1, 3, 1)) }; }
#else
struct Vec4
{
    float v[4];
};
inline Vec4 load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
inline void store (float* p, Vec4 a) noexcept { std::copy (a.v, a.v + 4, p); }
inline Vec4 zero() noexcept { return {}; }
inline Vec4 broadcast (float x) noexcept { return { { x, x, x, x } }; }
inline Vec4 operator+ (Vec4 a, Vec4 b) noexcept { return { { a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3] } }; }
inline Vec4 operator* (Vec4 a, Vec4 b) noexcept { return { { a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3] } }; }
inline Vec4 lowPairs (Vec4 a, Vec4 b) noexcept { return { { a.v[0], a.v[1], b.v[0], b.v[1] } }; }
inline Vec4 highPairs (Vec4 a, Vec4 b) noexcept { return { { a.v[2], a.v[3], b.v[2], b.v[3] } }; }
inline Vec4 zipLow (Vec4 a, Vec4 b) noexcept { return { { a.v[0], b.v[0], a.v[1], b.v[1] } }; }
inline Vec4 zipHigh (Vec4 a, Vec4 b) noexcept { return { { a.v[2], b.v[2], a.v[3], b.v[3] } }; }
inline Vec4 evenLanes (Vec4 a, Vec4 b) noexcept { return { { a.v[0], a.v[2], b.v[0], b.v[2] } }; }
inline Vec4 oddLanes (Vec4 a, Vec4 b) noexcept { return { { a.v[1], a.v[3], b.v[1], b.v[3] } }; }
#endif

// Every loop runs over whole groups of eight floats; the buffers carry this much room past the
// longest block so the last group may read and write beyond it. The lanes past the block are
// never used.
constexpr int kPadding = 16;

int roundUpToEight (int n) noexcept
{
    return (n + 7) & ~7;
}

// The side taps: every other one from the first to the last before the centre, broadcast.
std::vector<float> sideTaps (const std::vector<float>& impulse, int half, float scale)
{
    std::vector<float> taps;
    for (int k = 0; k < half; k += 2)
        taps.insert (taps.end(), 4, impulse[static_cast<std::size_t> (k)] * scale);
    return taps;
}

// One even-position output per lane, for eight lanes starting at float j of the block: tap m
// takes the input from half - m frames back and the one from m frames back, which it weighs
// alike. The sum runs from the outermost pair inwards, as a direct-form convolution adds them.
template <int C>
void convolve (const float* history, const float* taps, int pairs, int half, int j, Vec4& sum0, Vec4& sum1) noexcept
{
    const float* older = history + j;
    const float* newer = history + C * half + j;
    sum0 = zero();
    sum1 = zero();
    for (int m = 0; m < pairs; ++m)
    {
        const Vec4 tap = load (taps + 4 * m);
        sum0 = sum0 + (load (older + C * m) + load (newer - C * m)) * tap;
        sum1 = sum1 + (load (older + C * m + 4) + load (newer - C * m + 4)) * tap;
    }
}

template <int C>
void upsample (const float* history, const float* taps, int pairs, int half, int centreDelay, float centre,
               float* output, int numFrames) noexcept
{
    const Vec4 centreTap = broadcast (centre);
    const int lanes = roundUpToEight (C * numFrames);
    for (int j = 0; j < lanes; j += 8)
    {
        Vec4 even0, even1;
        convolve<C> (history, taps, pairs, half, j, even0, even1);
        const float* delayed = history + C * (half - centreDelay) + j;
        const Vec4 odd0 = load (delayed) * centreTap;
        const Vec4 odd1 = load (delayed + 4) * centreTap;

        // Each input frame becomes an even-position frame followed by an odd-position one.
        float* out = output + 2 * j;
        if constexpr (C == 2)
        {
            store (out, lowPairs (even0, odd0));
            store (out + 4, highPairs (even0, odd0));
            store (out + 8, lowPairs (even1, odd1));
            store (out + 12, highPairs (even1, odd1));
        }
        else
        {
            store (out, zipLow (even0, odd0));
            store (out + 4, zipHigh (even0, odd0));
            store (out + 8, zipLow (even1, odd1));
            store (out + 12, zipHigh (even1, odd1));
        }
    }
}

template <int C>
void decimate (const float* even, const float* odd, const float* taps, int pairs, int half, int centreDelay,
               float centre, float* output, int numFrames) noexcept
{
    const Vec4 centreTap = broadcast (centre);
    const int lanes = roundUpToEight (C * numFrames);
    for (int j = 0; j < lanes; j += 8)
    {
        Vec4 sum0, sum1;
        convolve<C> (even, taps, pairs, half, j, sum0, sum1);
        const float* delayed = odd + C * (half - centreDelay) + j;
        store (output + j, sum0 + load (delayed) * centreTap);
        store (output + j + 4, sum1 + load (delayed + 4) * centreTap);
    }
}

// Keeps the last `half` frames of a history that has just been given numFrames new ones.
void keepPast (std::vector<float>& history, int channels, int half, int numFrames) noexcept
{
    const auto begin = history.begin() + channels * numFrames;
    std::copy (begin, begin + channels * half, history.begin());
}

std::size_t floats (int n) noexcept
{
    return static_cast<std::size_t> (n);
}
} // namespace

void HalfBandOversampler::Upsampler::process (float* output, int numFrames) noexcept
{
    const int pairs = static_cast<int> (taps.size() / 4);
    if (channels == 2)
        upsample<2> (history.data(), taps.data(), pairs, half, centreDelay, centre, output, numFrames);
    else
        upsample<1> (history.data(), taps.data(), pairs, half, centreDelay, centre, output, numFrames);
    keepPast (history, channels, half, numFrames);
}

void HalfBandOversampler::Decimator::pushInterleaved (const float* input, int numFrames) noexcept
{
    float* e = even.data() + channels * half;
    float* o = odd.data() + channels * half;
    const int count = roundUpToEight (channels * numFrames);
    const bool stereo = channels == 2;
    for (int i = 0; i < count; i += 8)
    {
        const Vec4 a = load (input + i);
        const Vec4 b = load (input + i + 4);
        store (e + i / 2, stereo ? lowPairs (a, b) : evenLanes (a, b));
        store (o + i / 2, stereo ? highPairs (a, b) : oddLanes (a, b));
    }
}

void HalfBandOversampler::Decimator::pushPlanar (const float* left, const float* right, int numFrames) noexcept
{
    float* e = even.data() + 2 * half;
    float* o = odd.data() + 2 * half;
    for (int i = 0; i < numFrames; i += 4)
    {
        const Vec4 l = load (left + i);
        const Vec4 r = load (right + i);
        const Vec4 a = zipLow (l, r);  // frames i and i + 1
        const Vec4 b = zipHigh (l, r); // frames i + 2 and i + 3
        store (e + i, lowPairs (a, b));
        store (o + i, highPairs (a, b));
    }
}

void HalfBandOversampler::Decimator::process (float* output, int numOutputFrames) noexcept
{
    const int pairs = static_cast<int> (taps.size() / 4);
    if (channels == 2)
        decimate<2> (even.data(), odd.data(), taps.data(), pairs, half, centreDelay, centre, output, numOutputFrames);
    else
        decimate<1> (even.data(), odd.data(), taps.data(), pairs, half, centreDelay, centre, output, numOutputFrames);
    keepPast (even, channels, half, numOutputFrames);
    keepPast (odd, channels, half, numOutputFrames);
}

void HalfBandOversampler::prepare (const HalfBandDesign& design, int numChannels, int maximumBlockSize)
{
    channels = std::clamp (numChannels, 1, 2);
    maximumBlock = std::max (maximumBlockSize, 1);

    // Each stage's delay is half the sum of its two filters' orders, in samples of its own rate.
    float uncompensated = 0.0f;
    int rate = 1;
    for (std::size_t s = 0; s < 2; ++s)
    {
        rate *= 2;
        const auto upOrder = static_cast<int> (design.up[s].size()) - 1;
        const auto downOrder = static_cast<int> (design.down[s].size()) - 1;
        uncompensated += static_cast<float> (upOrder + downOrder) * 0.5f / static_cast<float> (rate);
    }

    // Stage s works on blocks 2^s times the host block.
    const auto setUp = [this] (Upsampler& stage, const std::vector<float>& impulse, int blockFrames) {
        assert (impulse.size() % 4 == 3);
        // A filter of length 4k + 3 reaches half = 2k + 1 input frames back; its centre tap
        // makes the odd-position outputs, each the input of k frames ago.
        stage.half = static_cast<int> (impulse.size() / 2);
        stage.centreDelay = stage.half / 2;
        // Doubling the taps rather than the input gives the same products: scaling by two is exact.
        stage.taps = sideTaps (impulse, stage.half, 2.0f);
        stage.centre = 2.0f * impulse[static_cast<std::size_t> (stage.half)];
        stage.channels = channels;
        stage.history.assign (floats (channels * (stage.half + blockFrames) + kPadding), 0.0f);
    };
    const auto setDown = [this] (Decimator& stage, const std::vector<float>& impulse, int outputFrames) {
        assert (impulse.size() % 4 == 3);
        // Going down, the centre tap, 2k + 1 input samples back, meets the odd-phase input of
        // k + 1 frames ago.
        stage.half = static_cast<int> (impulse.size() / 2);
        stage.centreDelay = stage.half / 2 + 1;
        stage.taps = sideTaps (impulse, stage.half, 1.0f);
        stage.centre = impulse[static_cast<std::size_t> (stage.half)];
        stage.channels = channels;
        for (auto* phase : { &stage.even, &stage.odd })
            phase->assign (floats (channels * (stage.half + outputFrames) + kPadding), 0.0f);
    };
    setUp (up1, design.up[0], maximumBlock);
    setUp (up2, design.up[1], 2 * maximumBlock);
    setDown (down2, design.down[1], 2 * maximumBlock);
    setDown (down1, design.down[0], maximumBlock);

    scratch.assign (floats (channels * kFactor * maximumBlock + kPadding), 0.0f);
    for (auto& plane : oversampled)
        plane.assign (floats (kFactor * maximumBlock + kPadding), 0.0f);

    // A first-order all-pass tops the stages' delay up to a whole number of samples. Its delay
    // is kept between 0.618 and 1.618 samples, where its phase stays close to a pure delay over
    // the widest band; a whole-number sum needs none.
    float fraction = 1.0f - (uncompensated - std::floor (uncompensated));
    if (fraction == 1.0f)
        fraction = 0.0f;
    else if (fraction < 0.618f)
        fraction += 1.0f;
    fractionalDelay = fraction > 0.0f;
    allpass = (1.0f - fraction) / (1.0f + fraction);
    latency = static_cast<int> (std::lround (uncompensated + fraction));

    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (auto* buffer : { &up1.history, &up2.history, &down2.even, &down2.odd, &down1.even, &down1.odd, &scratch,
                          &oversampled[0], &oversampled[1] })
        std::fill (buffer->begin(), buffer->end(), 0.0f);
    allpassInput = allpassOutput = {};
}

void HalfBandOversampler::processUp (const float* left, const float* right, int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maximumBlock);
    float* in = up1.input();
    if (channels == 2)
    {
        for (int i = 0; i < n; ++i)
        {
            in[2 * i] = left[i];
            in[2 * i + 1] = right[i];
        }
    }
    else
    {
        std::copy (left, left + n, in);
    }

    up1.process (up2.input(), n);
    if (channels == 2)
    {
        up2.process (scratch.data(), 2 * n);
        float* l = oversampled[0].data();
        float* r = oversampled[1].data();
        for (int i = 0; i < kFactor * n; i += 4)
        {
            const Vec4 a = load (scratch.data() + 2 * i);
            const Vec4 b = load (scratch.data() + 2 * i + 4);
            store (l + i, evenLanes (a, b));
            store (r + i, oddLanes (a, b));
        }
    }
    else
    {
        up2.process (oversampled[0].data(), 2 * n);
    }
}

void HalfBandOversampler::processDown (float* left, float* right, int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maximumBlock);
    if (channels == 2)
        down2.pushPlanar (oversampled[0].data(), oversampled[1].data(), kFactor * n);
    else
        down2.pushInterleaved (oversampled[0].data(), kFactor * n);
    down2.process (scratch.data(), 2 * n);
    down1.pushInterleaved (scratch.data(), 2 * n);
    down1.process (scratch.data(), n);

    if (channels == 2)
        finish<2> (left, right, n);
    else
        finish<1> (left, nullptr, n);
}

template <int C>
void HalfBandOversampler::finish (float* left, float* right, int numSamples) noexcept
{
    float* outputs[2] = { left, right };
    const float* in = scratch.data();
    if (! fractionalDelay)
    {
        for (int i = 0; i < numSamples; ++i)
            for (int ch = 0; ch < C; ++ch)
                outputs[ch][i] = in[C * i + ch];
        return;
    }

    // y[n] = x[n - 1] + a (x[n] - y[n - 1]), written as it is evaluated. The channels' chains
    // are independent and run side by side.
    float previousInput[C], previousOutput[C];
    for (int ch = 0; ch < C; ++ch)
    {
        previousInput[ch] = allpassInput[static_cast<std::size_t> (ch)];
        previousOutput[ch] = allpassOutput[static_cast<std::size_t> (ch)];
    }
    for (int i = 0; i < numSamples; ++i)
        for (int ch = 0; ch < C; ++ch)
        {
            const float x = in[C * i + ch];
            previousOutput[ch] = previousInput[ch] + allpass * (x - previousOutput[ch]);
            previousInput[ch] = x;
            outputs[ch][i] = previousOutput[ch];
        }
    for (int ch = 0; ch < C; ++ch)
    {
        allpassInput[static_cast<std::size_t> (ch)] = previousInput[ch];
        allpassOutput[static_cast<std::size_t> (ch)] = previousOutput[ch];
    }
}
