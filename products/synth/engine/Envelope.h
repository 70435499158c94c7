#pragma once
// Attack-decay-sustain-release envelope with exponential segments. The attack aims past 1 (at
// 1.3) so that it arrives at 1 in the set time instead of creeping towards it; decay and release
// aim 0.0001 below their goal for the same reason.

#include "Lanes.h"

struct Envelope
{
    enum Stage : int
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustainStage = 3,
        release = 4
    };

    float level = 0.0f;
    int stage = idle;
    float sampleRate = 48000.0f;
    float sustain = 1.0f;
    // Times the coefficients were computed from; -1 forces the first computation.
    float lastAttack = -1.0f;
    float lastDecay = -1.0f;
    float lastRelease = -1.0f;
    float attackCoeff = 0.0f;
    float attackBase = 0.0f;
    float decayCoeff = 0.0f;
    float releaseCoeff = 0.0f;

    // Recomputes a coefficient only when its time changed, so a steady parameter costs no
    // exponential per block.
    void setParameters (float attackSeconds, float decaySeconds, float sustainLevel, float releaseSeconds);

    // Releases the envelope unless it is idle.
    void releaseIfSounding()
    {
        if (stage != idle)
            stage = release;
    }

    void step();
};

// One envelope step, for a plain float and int or for a voice per lane (Lanes.h): every stage's
// outcome is worked out and the envelope's own stage picks one.
template <typename F, typename I>
inline void stepEnvelope (F& level, I& stage, F attackCoeff, F attackBase, F decayCoeff, F sustain, F releaseCoeff)
{
    const F attackLevel = level * attackCoeff + attackBase;
    const F decayLevel = (1.0f - decayCoeff) * (sustain - 0.0001f) + decayCoeff * level;
    // The sustain stage follows a changed sustain parameter smoothly.
    const F sustainLevel = level + (sustain - level) * 0.002f;
    const F releaseLevel = releaseCoeff * level - (1.0f - releaseCoeff) * 0.0001f;

    const auto inAttack = stage == int { Envelope::attack };
    const auto inDecay = stage == int { Envelope::decay };
    const auto inSustain = stage == int { Envelope::sustainStage };
    const auto inRelease = stage == int { Envelope::release };
    const auto attackDone = attackLevel >= 1.0f;
    // Close to the sustain level a decay step can round back to the same float (decay 2 s to
    // sustain 0.5 at 48 kHz settles at 0.50031), so a step that no longer lowers the level ends
    // the decay as well.
    const auto decayDone = (decayLevel <= sustain) | (decayLevel >= level);
    const auto releaseDone = releaseLevel <= 0.0f;

    const F one = splat<F> (1.0f);
    const F zero {};
    level = inAttack    ? (attackDone ? one : attackLevel)
            : inDecay   ? (decayDone ? sustain : decayLevel)
            : inSustain ? sustainLevel
            : inRelease ? (releaseDone ? zero : releaseLevel)
                        : level;
    stage = (inAttack & attackDone)     ? splat<I> (int { Envelope::decay })
            : (inDecay & decayDone)     ? splat<I> (int { Envelope::sustainStage })
            : (inRelease & releaseDone) ? splat<I> (int { Envelope::idle })
                                        : stage;
}

inline void Envelope::step()
{
    stepEnvelope (level, stage, attackCoeff, attackBase, decayCoeff, sustain, releaseCoeff);
}
