#pragma once
// The Spring's test rigs: the engine run over whole signals in chunks, the pedal rig of the test
// support around a SpringProcessor, and the measurements the sound tests share.

#include "SpringEngine.h"
#include "PedalRig.h"
#include "SpringProcessor.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace springtest
{
using Channels = tindertest::Channels;

inline constexpr double kRate = 48000.0;
inline constexpr int kHall = 2;

// Wet only, with the input's character left alone: what the decay measurements listen to.
inline SpringParams wetParams (int type, float decay)
{
    SpringParams p;
    p.type = type;
    p.decay = decay;
    p.mix = 1.0f;
    p.lowcut = 20.0f;
    return p;
}

// Runs the engine in place over the channels (one channel is a mono run) in chunks.
inline void run (SpringEngine& engine, Channels& io, const SpringParams& params, int chunk = 512)
{
    const int length = static_cast<int> (io[0].size());
    for (int start = 0; start < length; start += chunk)
    {
        const int n = std::min (chunk, length - start);
        engine.process (io[0].data() + start, io.size() > 1 ? io[1].data() + start : nullptr, n, params);
    }
}

inline Channels stereo (const std::vector<float>& signal) { return { signal, signal }; }

inline Channels silence (std::size_t length, std::size_t channels = 2)
{
    return Channels (channels, std::vector<float> (length, 0.0f));
}

inline double energy (std::span<const float> x, std::size_t from, std::size_t to)
{
    double e = 0.0;
    for (std::size_t i = from; i < std::min (to, x.size()); ++i)
        e += static_cast<double> (x[i]) * x[i];
    return e;
}

// Energy of x at one frequency over [from, to), by Goertzel.
inline double toneEnergy (std::span<const float> x, std::size_t from, std::size_t to, double hz, double rate)
{
    const double w = 2.0 * 3.14159265358979323846 * hz / rate;
    const double k = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = from; i < std::min (to, x.size()); ++i)
    {
        const double s = x[i] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

struct SpringRig : tindertest::PedalRig<SpringProcessor>
{
    using PedalRig::PedalRig;
    SpringProcessor& spring = pedal;
};
} // namespace springtest
