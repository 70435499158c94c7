#pragma once
// Attack-decay-sustain-release envelope with exponential segments. The attack aims past 1 (at
// 1.3) so that it arrives at 1 in the set time instead of creeping towards it; decay and release
// aim 0.0001 below their goal for the same reason.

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

    void step()
    {
        switch (stage)
        {
            case attack:
                level = level * attackCoeff + attackBase;
                if (level >= 1.0f)
                {
                    level = 1.0f;
                    stage = decay;
                }
                break;

            case decay:
            {
                const float previous = level;
                level = (1.0f - decayCoeff) * (sustain - 0.0001f) + decayCoeff * level;
                // Close to the sustain level a step can round back to the same float (decay 2 s
                // to sustain 0.5 at 48 kHz settles at 0.50031), so a step that no longer lowers
                // the level ends the decay as well.
                if (level <= sustain || level >= previous)
                {
                    level = sustain;
                    stage = sustainStage;
                }
                break;
            }

            case sustainStage:
                level += (sustain - level) * 0.002f;
                break;

            case release:
                level = releaseCoeff * level - (1.0f - releaseCoeff) * 0.0001f;
                if (level <= 0.0f)
                {
                    level = 0.0f;
                    stage = idle;
                }
                break;

            default:
                break;
        }
    }
};
