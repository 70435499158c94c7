/*
 * Generates test signals and measures sample runs. The functions keep no state between calls, so
 * equal arguments give equal results, and the measurements only read the span they are given.
 */
#include "Signals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tindertest
{
std::vector<float> impulse (std::size_t length, std::size_t position, float amplitude)
{
    std::vector<float> out (length, 0.0f);
    // A position at or past the end leaves the signal silent.
    if (position < length)
        out[position] = amplitude;
    return out;
}

std::vector<float> noise (std::size_t length, std::uint32_t seed, float amplitude)
{
    std::vector<float> out (length);
    // Xorshift never leaves a state of zero, so seed 0 is replaced and gives the same samples as
    // seed 1.
    std::uint32_t state = seed != 0 ? seed : 1u;
    for (auto& s : out)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps the 32-bit state onto -1 to 1 before scaling: a state of 2147483648 gives 0.
        s = amplitude * (static_cast<float> (state) * (2.0f / 4294967296.0f) - 1.0f);
    }
    return out;
}

std::vector<float> sine (std::size_t length, double frequencyHz, double sampleRate, float amplitude, double phaseRadians)
{
    std::vector<float> out (length);
    const double step = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
    for (std::size_t i = 0; i < length; ++i)
        out[i] = amplitude * static_cast<float> (std::sin (phaseRadians + step * static_cast<double> (i)));
    return out;
}

double rms (std::span<const float> samples)
{
    if (samples.empty())
        return 0.0;
    double sum = 0.0;
    for (float s : samples)
        sum += static_cast<double> (s) * s;
    return std::sqrt (sum / static_cast<double> (samples.size()));
}

// A NaN leaves the running maximum unchanged because its comparison is false, so pair this with
// allFinite when NaN matters.
float peak (std::span<const float> samples)
{
    float p = 0.0f;
    for (float s : samples)
        p = std::max (p, std::abs (s));
    return p;
}

bool allFinite (std::span<const float> samples)
{
    return std::all_of (samples.begin(), samples.end(), [] (float s) { return std::isfinite (s); });
}

std::size_t countSubnormals (std::span<const float> samples)
{
    return static_cast<std::size_t> (std::count_if (samples.begin(), samples.end(), [] (float s)
        { return s != 0.0f && std::abs (s) < std::numeric_limits<float>::min(); }));
}

std::size_t firstAbove (std::span<const float> samples, float threshold)
{
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::abs (samples[i]) > threshold)
            return i;
    return samples.size();
}

// A positive lag means b trails a: impulses at 10 in a and 14 in b give 4. The sums are not
// normalised by overlap, so longer lags add up fewer products.
std::size_t crossCorrelationPeak (std::span<const float> a, std::span<const float> b, std::size_t maxLag)
{
    std::size_t best = 0;
    // Starting at minus infinity lets a negative sum win when all are negative.
    double bestValue = -std::numeric_limits<double>::infinity();
    for (std::size_t lag = 0; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (std::size_t n = 0; n + lag < b.size() && n < a.size(); ++n)
            sum += static_cast<double> (a[n]) * b[n + lag];
        // The strict comparison keeps the smallest lag on a tie, so silent input gives 0.
        if (sum > bestValue)
        {
            bestValue = sum;
            best = lag;
        }
    }
    return best;
}
} // namespace tindertest
