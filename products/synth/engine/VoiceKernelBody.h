#pragma once
// The voice kernel's one definition, for the files that build it at a given width
// (VoiceKernelSse2.cpp, VoiceKernelAvx2.cpp). Nothing else includes it: a file compiled for
// AVX2 must not share inline code with the rest of the program, or the linker could pick its
// AVX2 copy for callers on a processor without AVX2 (a test inspects the AVX2 object file).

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

// A frame is rendered in segments that end where a voice ends (its loudness envelope turns
// idle), and each segment in three passes over its samples: the envelopes, glide and filter
// cutoffs; the oscillators; the ladder filters. Only the ladder carries a long chain of
// arithmetic from one sample to the next, so the first two passes run with the processor free to
// overlap their samples, and each pass keeps its few values in registers.
template <typename L>
struct VoiceGroupFrame
{
    using Float = typename L::Float;

    Float pitch[kFrameSamples];      // current pitch after the glide step
    Float ampLevel[kFrameSamples];   // loudness envelope
    Float stageGain[kFrameSamples];  // the ladder's prewarped stage gain
    Float signal[kFrameSamples];     // the ladder's input, then the voices' output
};

// Envelopes, glide and cutoff from sample start on, up to and including the first sample at
// which a voice in live ends; returns the sample after the last one rendered.
template <typename L>
int renderEnvelopesAndCutoff (VoiceLanes<L>& state, VoiceGroupFrame<L>& out, const SharedFrame& frame,
                              const EngineSettings& s, typename L::Int live, int start, int count)
{
    using Float = typename L::Float;

    Float currentPitch = state.currentPitch;
    const Float targetPitch = state.targetPitch;
    EnvelopeLanes<L> filterEnv = state.filterEnv;
    EnvelopeLanes<L> ampEnv = state.ampEnv;
    const float glideCoeff = frame.glideCoeff;

    int i = start;
    while (i < count)
    {
        const Float nextPitch = targetPitch + (currentPitch - targetPitch) * glideCoeff;
        if (anyLane ((nextPitch == currentPitch) & (currentPitch != targetPitch) & live))
        {
            for (int l = 0; l < L::width; ++l)
                currentPitch[l] = glideStep (currentPitch[l], targetPitch[l], glideCoeff);
        }
        else
        {
            currentPitch = nextPitch;
        }
        out.pitch[i] = currentPitch;

        filterEnv.step();
        ampEnv.step();
        out.ampLevel[i] = ampEnv.level;

        const Float log2fc = frame.log2Cutoff[i] + filterEnv.level * frame.contourOctaves
                             + (currentPitch - 60.0f) * s.keyTrack / 12.0f + frame.filterMod[i];
        const Float fc = minimum (maximum (exp2Lanes (log2fc), splat<Float> (kLowestFilterHz)),
                                  splat<Float> (frame.cutoffLimit));
        out.stageGain[i] = tanLanes (kPi * fc * frame.invSR);

        ++i;
        if (anyLane ((ampEnv.stage == int { Envelope::idle }) & live))
            break;
    }

    state.currentPitch = currentPitch;
    state.filterEnv = filterEnv;
    state.ampEnv = ampEnv;
    return i;
}

// The oscillators, their drift and the noise, into the ladder's input.
template <typename L>
void renderOscillators (VoiceLanes<L>& state, VoiceGroupFrame<L>& out, const SharedFrame& frame,
                        const EngineSettings& s, Voice* group, typename L::Int live, int start, int end)
{
    using Float = typename L::Float;

    const float invSR = frame.invSR;
    const auto noteToIncrement = [invSR] (Float pitch) { return 440.0f * exp2Lanes ((pitch - 69.0f) / 12.0f) * invSR; };
    float footage[3];
    for (int j = 0; j < 3; ++j)
        footage[j] = static_cast<float> ((s.range[j] - 2) * 12);

    auto driftCounter = state.driftCounter;
    for (int i = start; i < end; ++i)
    {
        driftCounter += 1;
        if (anyLane ((driftCounter >= kDriftIntervalSamples) & live))
        {
            for (int l = 0; l < L::width; ++l)
            {
                if (live[l] == 0 || driftCounter[l] < kDriftIntervalSamples)
                    continue;
                driftCounter[l] = 0;
                std::uint32_t& seed = group[l].seed;
                for (Float& target : state.driftTarget)
                    target[l] = bipolarDraw (seed);
            }
        }

        const Float basePitch = s.masterTune + out.pitch[i] + frame.bendSemitones[i] + frame.pitchMod[i];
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
        out.signal[i] = (oscSum + frame.noise[i]) * frame.preGain[i];
    }
    state.driftCounter = driftCounter;
}

// The ladder filters and the voices' loudness, in place of their input.
template <typename L>
void renderFilters (VoiceLanes<L>& state, VoiceGroupFrame<L>& out, const SharedFrame& frame, int start, int end)
{
    using Float = typename L::Float;

    Float ladder[4] = { state.ladder[0], state.ladder[1], state.ladder[2], state.ladder[3] };
    const Float gain = state.velocityGain;
    for (int i = start; i < end; ++i)
    {
        const Float y = ladderFilter (ladder, out.signal[i], out.stageGain[i], splat<Float> (frame.feedback[i]));
        out.signal[i] = y * out.ampLevel[i] * gain * frame.voiceGain;
    }
    for (int k = 0; k < 4; ++k)
        state.ladder[k] = ladder[k];
}

} // namespace

template <int Width>
void renderVoiceGroup (const SharedFrame& frame, const EngineSettings& s, Voice* group, int groupSize, int count,
                       float* sum)
{
    using L = Lanes<Width>;
    using Int = typename L::Int;

    // Lanes of voices that are not sounding are computed along but never read: they add nothing
    // to the sum and their state is not written back.
    int lanes[Width];
    int laneCount = 0;
    Int live {};
    for (int l = 0; l < Width && l < groupSize; ++l)
        if (group[l].active)
        {
            lanes[laneCount++] = l;
            live[l] = -1;
        }
    if (laneCount == 0)
        return;

    VoiceLanes<L> state;
    for (int n = 0; n < laneCount; ++n)
        state.load (group[lanes[n]], lanes[n], s.velocitySens);

    VoiceGroupFrame<L> out;
    for (int start = 0; start < count;)
    {
        const int end = renderEnvelopesAndCutoff (state, out, frame, s, live, start, count);
        renderOscillators (state, out, frame, s, group, live, start, end);
        renderFilters (state, out, frame, start, end);

        // Voices add up in index order, as a voice-by-voice loop would add them.
        for (int n = 0; n < laneCount; ++n)
            for (int i = start; i < end; ++i)
                sum[i] += out.signal[i][lanes[n]];

        // A voice whose loudness envelope has finished ends here and keeps its state as it is now.
        for (int n = 0; n < laneCount;)
        {
            const int l = lanes[n];
            if (state.ampEnv.stage[l] != Envelope::idle)
            {
                ++n;
                continue;
            }
            state.store (group[l], l);
            group[l].silence();
            live[l] = 0;
            std::copy (lanes + n + 1, lanes + laneCount, lanes + n);
            --laneCount;
        }
        if (laneCount == 0)
            return;
        start = end;
    }

    for (int n = 0; n < laneCount; ++n)
        state.store (group[lanes[n]], lanes[n]);
}
