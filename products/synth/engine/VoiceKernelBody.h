#pragma once
// The voice kernel's one definition, for the files that build it at a given width
// (VoiceKernelSse2.cpp, VoiceKernelAvx2.cpp). Nothing else includes it: a file compiled for
// AVX2 must not share inline code with the rest of the program, or the linker could pick its
// AVX2 copy for callers on a processor without AVX2.

#include "LadderFilter.h"
#include "LaneMath.h"
#include "Lanes.h"
#include "Oscillator.h"
#include "VoiceKernel.h"
#include "VoiceLanes.h"
#include "Xorshift.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr float kLowestFilterHz = 16.0f;
constexpr float kMaxPhaseIncrement = 0.45f;
constexpr float kSilentOscillatorLevel = 0.0001f;
constexpr int kDriftIntervalSamples = 12000;
constexpr float kDriftFollow = 0.00003f;
constexpr float kPi = 3.14159265358979f;

// Close to the target a glide step rounds back to the pitch it started from (a 2 s glide at
// 48 kHz would stop a third of a semitone short, for good); from there the pitch moves on by one
// float step per sample, about the speed the glide had when it got stuck.
float glideStep (float current, float target, float coeff)
{
    const float next = target + (current - target) * coeff;
    if (next == current && current != target)
        return std::nextafter (current, target);
    return next;
}
} // namespace

template <int Width>
void renderVoiceGroup (const SharedFrame& frame, const EngineSettings& s, Voice* group, int groupSize, int count,
                       float* sum)
{
    using L = Lanes<Width>;
    using Float = typename L::Float;

    // Lanes of voices that are not sounding are computed along but never read: they add nothing
    // to the sum and their state is not written back.
    int lanes[Width];
    int laneCount = 0;
    for (int l = 0; l < Width && l < groupSize; ++l)
        if (group[l].active)
            lanes[laneCount++] = l;
    if (laneCount == 0)
        return;

    VoiceLanes<L> state;
    for (int n = 0; n < laneCount; ++n)
        state.load (group[lanes[n]], lanes[n], s.velocitySens);

    const float invSR = frame.invSR;
    const float glideCoeff = frame.glideCoeff;
    const auto noteToIncrement = [invSR] (Float pitch) { return 440.0f * exp2Lanes ((pitch - 69.0f) / 12.0f) * invSR; };
    float footage[3];
    for (int j = 0; j < 3; ++j)
        footage[j] = static_cast<float> ((s.range[j] - 2) * 12);

    for (int i = 0; i < count; ++i)
    {
        const Float nextPitch = state.targetPitch + (state.currentPitch - state.targetPitch) * glideCoeff;
        if (anyLane ((nextPitch == state.currentPitch) & (state.currentPitch != state.targetPitch)))
        {
            for (int n = 0; n < laneCount; ++n)
            {
                const int l = lanes[n];
                state.currentPitch[l] = glideStep (state.currentPitch[l], state.targetPitch[l], glideCoeff);
            }
        }
        else
        {
            state.currentPitch = nextPitch;
        }

        for (int n = 0; n < laneCount; ++n)
        {
            const int l = lanes[n];
            if (++state.driftCounter[l] >= kDriftIntervalSamples)
            {
                state.driftCounter[l] = 0;
                std::uint32_t& seed = group[l].seed;
                for (Float& target : state.driftTarget)
                    target[l] = bipolarDraw (seed);
            }
        }

        const Float basePitch = s.masterTune + state.currentPitch + frame.bendSemitones[i] + frame.pitchMod[i];
        Float oscSum {};
        bool haveSilentIncrement = false;
        Float silentIncrement {};
        for (int j = 0; j < 3; ++j)
        {
            state.driftCurrent[j] += (state.driftTarget[j] - state.driftCurrent[j]) * kDriftFollow;
            Float& phase = state.phase[j];
            const float level = frame.oscLevel[j][i];
            if (level < kSilentOscillatorLevel)
            {
                // A silent oscillator keeps its phase running at the voice's pitch, so it comes
                // back in step when it is turned up again.
                if (! haveSilentIncrement)
                {
                    silentIncrement = noteToIncrement (basePitch);
                    haveSilentIncrement = true;
                }
                const Float advanced = phase + silentIncrement;
                phase = advanced - floorNonNegative (advanced);
                continue;
            }
            const Float pitch = basePitch + footage[j] + s.tune[j] + state.driftCurrent[j] * frame.driftDepth;
            const Float inc = minimum (noteToIncrement (pitch), splat<Float> (kMaxPhaseIncrement));
            oscSum += oscillatorSample (s.wave[j], phase, inc) * level;
            const Float next = phase + inc;
            phase = next >= 1.0f ? next - 1.0f : next;
        }
        oscSum += frame.noise[i];

        state.filterEnv.step();
        state.ampEnv.step();

        const Float log2fc = frame.log2Cutoff[i] + state.filterEnv.level * frame.contourOctaves
                             + (state.currentPitch - 60.0f) * s.keyTrack / 12.0f + frame.filterMod[i];
        const Float fc = minimum (maximum (exp2Lanes (log2fc), splat<Float> (kLowestFilterHz)),
                                  splat<Float> (frame.cutoffLimit));
        const Float g = tanLanes (kPi * fc * invSR);
        const Float y = ladderFilter (state.ladder, oscSum * frame.preGain[i], g, splat<Float> (frame.feedback[i]));
        const Float voiceOut = y * state.ampEnv.level * state.velocityGain * frame.voiceGain;

        // Voices add up in index order, as a voice-by-voice loop would add them.
        for (int n = 0; n < laneCount; ++n)
            sum[i] += voiceOut[lanes[n]];

        // A voice whose loudness envelope has finished ends here and keeps its state as it is now.
        if (anyLane (state.ampEnv.stage == int { Envelope::idle }))
        {
            for (int n = 0; n < laneCount;)
            {
                const int l = lanes[n];
                if (state.ampEnv.stage[l] != Envelope::idle)
                {
                    ++n;
                    continue;
                }
                Voice& voice = group[l];
                state.store (voice, l);
                voice.silence();
                std::copy (lanes + n + 1, lanes + laneCount, lanes + n);
                --laneCount;
            }
            if (laneCount == 0)
                return;
        }
    }

    for (int n = 0; n < laneCount; ++n)
        state.store (group[lanes[n]], lanes[n]);
}
