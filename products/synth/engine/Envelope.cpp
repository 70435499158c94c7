/*
 * Turns segment times in seconds into the per-sample multipliers that stepEnvelope applies to the
 * level.
 */
#include "Envelope.h"

#include <algorithm>
#include <cmath>

void Envelope::setParameters (float attackSeconds, float decaySeconds, float sustainLevel, float releaseSeconds)
{
    // ln 4.333333 takes an exponential aimed at 1.3 from 0 to 1; ln 10001 takes one from 1 to
    // within 0.0001 of its goal.
    constexpr float attackLog = 1.466336991870347f;
    constexpr float settleLog = 9.210440366976517f;

    // Only the times are compared, so a changed sampleRate takes effect only once the last times
    // are reset, say to -1.
    if (attackSeconds != lastAttack)
    {
        lastAttack = attackSeconds;
        attackCoeff = std::exp (-attackLog / (std::max (0.0005f, attackSeconds) * sampleRate));
        // Makes 1.3 the fixed point of level * attackCoeff + attackBase.
        attackBase = (1.0f - attackCoeff) * 1.3f;
    }
    if (decaySeconds != lastDecay)
    {
        lastDecay = decaySeconds;
        decayCoeff = std::exp (-settleLog / (std::max (0.001f, decaySeconds) * sampleRate));
    }
    if (releaseSeconds != lastRelease)
    {
        lastRelease = releaseSeconds;
        // A zero time counts as 1 ms, 48 samples at 48 kHz, keeping the divisor above zero.
        releaseCoeff = std::exp (-settleLog / (std::max (0.001f, releaseSeconds) * sampleRate));
    }
    sustain = sustainLevel;
}
