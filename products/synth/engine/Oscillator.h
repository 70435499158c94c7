#pragma once
// The oscillators' waveforms. Sawtooth and pulses are band-limited with a polynomial step
// correction (polyBLEP) around each jump; triangle and shark tooth have no jumps and are left
// as they are.

#include <cmath>

// Correction for a unit step at phase 0 of a wave advancing dt per sample.
inline float polyBlep (float t, float dt)
{
    if (t < dt)
    {
        const float x = t / dt;
        return 2.0f * x - x * x - 1.0f;
    }
    if (t > 1.0f - dt)
    {
        const float x = (t - 1.0f) / dt;
        return x * x + 2.0f * x + 1.0f;
    }
    return 0.0f;
}

// Band-limited pulse, +1 for the first `width` of the cycle and -1 for the rest.
inline float pulseWave (float phase, float dt, float width)
{
    float q = phase - width;
    if (q < 0.0f)
        q += 1.0f;
    return (phase < width ? 1.0f : -1.0f) + polyBlep (phase, dt) - polyBlep (q, dt);
}

enum class Waveform : int
{
    triangle = 0,
    sharkTooth = 1,
    sawtooth = 2,
    square = 3,
    widePulse = 4,
    narrowPulse = 5
};

// One sample of a waveform at phase p (0..1) advancing inc per sample.
inline float oscillatorSample (int wave, float p, float inc)
{
    // The shark tooth rises slowly over 82 % of the cycle and falls fast over the rest.
    constexpr float sharkRise = 0.82f;
    constexpr float sharkFall = 0.18f;
    // The pulses' offsets remove their mean (a 30 % pulse averages -0.4, a 12 % one -0.76).
    constexpr float widePulseMean = 0.4f;
    constexpr float narrowPulseMean = 0.76f;

    switch (wave)
    {
        case static_cast<int> (Waveform::triangle):
            return 4.0f * std::abs (p - 0.5f) - 1.0f;
        case static_cast<int> (Waveform::sharkTooth):
            return p < sharkRise ? 2.0f * p / sharkRise - 1.0f : 1.0f - 2.0f * (p - sharkRise) / sharkFall;
        case static_cast<int> (Waveform::sawtooth):
            return 2.0f * p - 1.0f - polyBlep (p, inc);
        case static_cast<int> (Waveform::square):
            return pulseWave (p, inc, 0.5f);
        case static_cast<int> (Waveform::widePulse):
            return pulseWave (p, inc, 0.3f) + widePulseMean;
        default:
            return pulseWave (p, inc, 0.12f) + narrowPulseMean;
    }
}
