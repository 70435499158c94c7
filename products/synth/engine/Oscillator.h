#pragma once
// The oscillators' waveforms. Sawtooth and pulses are band-limited with a polynomial step
// correction (polyBLEP) around each jump; triangle and shark tooth have no jumps and are left
// as they are. Written for a plain float and for a voice per lane alike (Lanes.h): every branch
// is a selection, so both give the same numbers.

#include "Lanes.h"

// Correction for a unit step at phase 0 of a wave advancing dt per sample.
template <typename F>
inline F polyBlep (F t, F dt)
{
    // Most samples are nowhere near a jump in any lane; they skip the two divisions.
    if (! anyLane ((t < dt) | (t > 1.0f - dt)))
        return F {};
    // Where the jump is: t / dt samples behind, or (t - 1) / dt samples ahead. A lane uses only
    // one of the two, so one division serves both.
    const auto justAfterJump = t < dt;
    const F x = (justAfterJump ? t : t - 1.0f) / dt;
    const F rising = 2.0f * x - x * x - 1.0f;
    const F falling = x * x + 2.0f * x + 1.0f;
    return justAfterJump ? rising : (t > 1.0f - dt ? falling : F {});
}

// Band-limited pulse, +1 for the first `width` of the cycle and -1 for the rest.
template <typename F>
inline F pulseWave (F phase, F dt, float width)
{
    F q = phase - width;
    q = q < 0.0f ? q + 1.0f : q;
    const F naive = phase < width ? splat<F> (1.0f) : splat<F> (-1.0f);
    return naive + polyBlep (phase, dt) - polyBlep (q, dt);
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

// One sample of a waveform at phase p (0..1) advancing inc per sample. Indices from 5 on give
// the narrow pulse.
template <typename F>
inline F oscillatorSample (int wave, F p, F inc)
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
            return 4.0f * absolute (p - 0.5f) - 1.0f;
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
