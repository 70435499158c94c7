#pragma once
// Signal generators and measurements shared by the tests and benchmarks. Plain C++, no JUCE.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tindertest
{
std::vector<float> impulse (std::size_t length, std::size_t position = 0, float amplitude = 1.0f);
// Uniform noise in [-amplitude, amplitude] from a fixed-seed xorshift32: the same seed gives the
// same samples on every run.
std::vector<float> noise (std::size_t length, std::uint32_t seed = 1, float amplitude = 1.0f);
std::vector<float> sine (std::size_t length, double frequencyHz, double sampleRate,
                         float amplitude = 1.0f, double phaseRadians = 0.0);

double rms (std::span<const float> samples);
float peak (std::span<const float> samples);
bool allFinite (std::span<const float> samples);
// Counts non-zero samples whose magnitude is below the smallest normal float.
std::size_t countSubnormals (std::span<const float> samples);
// Index of the first sample whose magnitude exceeds threshold, or samples.size() if none.
std::size_t firstAbove (std::span<const float> samples, float threshold);
// Lag in [0, maxLag] at which sum(a[n] * b[n + lag]) peaks.
std::size_t crossCorrelationPeak (std::span<const float> a, std::span<const float> b, std::size_t maxLag);
} // namespace tindertest
