#pragma once
// The state that changes while voices render, for a group of voices side by side: voice l of
// the group lives in lane l (Lanes.h). Loaded from the voices at the start of a
// frame and stored back at its end, or when a voice ends inside it.

#include "Envelope.h"
#include "Lanes.h"
#include "Voice.h"

// The envelopes of a group of voices, one per lane.
template <typename L>
struct EnvelopeLanes
{
    using Float = typename L::Float;

    Float level {};
    typename L::Int stage {};
    Float attackCoeff {}, attackBase {}, decayCoeff {}, sustain {}, releaseCoeff {};

    void load (const Envelope& env, int l)
    {
        level[l] = env.level;
        stage[l] = env.stage;
        attackCoeff[l] = env.attackCoeff;
        attackBase[l] = env.attackBase;
        decayCoeff[l] = env.decayCoeff;
        sustain[l] = env.sustain;
        releaseCoeff[l] = env.releaseCoeff;
    }

    void store (Envelope& env, int l) const
    {
        env.level = level[l];
        env.stage = stage[l];
    }

    void step() { stepEnvelope (level, stage, attackCoeff, attackBase, decayCoeff, sustain, releaseCoeff); }
};

// What changes while a voice renders, for a group of voices side by side.
template <typename L>
struct VoiceLanes
{
    using Float = typename L::Float;

    Float currentPitch {}, targetPitch {}, velocityGain {};
    Float phase[3] {}, driftCurrent[3] {}, driftTarget[3] {};
    typename L::Int driftCounter {};
    EnvelopeLanes<L> ampEnv, filterEnv;
    Float ladder[4] {};

    void load (const Voice& voice, int l, float velocitySens)
    {
        currentPitch[l] = voice.currentPitch;
        targetPitch[l] = voice.targetPitch;
        velocityGain[l] = 1.0f - (1.0f - voice.velocity) * velocitySens;
        for (int j = 0; j < 3; ++j)
        {
            phase[j][l] = voice.phase[j];
            driftCurrent[j][l] = voice.driftCurrent[j];
            driftTarget[j][l] = voice.driftTarget[j];
        }
        driftCounter[l] = voice.driftCounter;
        ampEnv.load (voice.ampEnv, l);
        filterEnv.load (voice.filterEnv, l);
        for (int k = 0; k < 4; ++k)
            ladder[k][l] = voice.ladder[k];
    }

    void store (Voice& voice, int l) const
    {
        voice.currentPitch = currentPitch[l];
        for (int j = 0; j < 3; ++j)
        {
            voice.phase[j] = phase[j][l];
            voice.driftCurrent[j] = driftCurrent[j][l];
            voice.driftTarget[j] = driftTarget[j][l];
        }
        voice.driftCounter = driftCounter[l];
        ampEnv.store (voice.ampEnv, l);
        filterEnv.store (voice.filterEnv, l);
        for (int k = 0; k < 4; ++k)
            voice.ladder[k] = ladder[k][l];
    }
};
