#pragma once
// The voice kernel: renders a group of voices side by side in SIMD lanes (Lanes.h), a frame of
// samples at a time, from what every voice shares for that frame. It is built twice from one
// template: four lanes with SSE2, which every x86-64 processor runs, and eight with AVX2, in a
// file of its own that alone is compiled for AVX2. Which one the engines use is decided once, by
// what the processor supports.

#include "EngineSettings.h"
#include "Voice.h"

// Per-sample values shared by all voices are worked out for a frame of samples first; the
// voices then run through the frame side by side, their state in registers.
inline constexpr int kFrameSamples = 64;

struct SharedFrame
{
    // Per render call.
    float invSR = 0.0f;
    float contourOctaves = 0.0f;
    float driftDepth = 0.0f;
    float cutoffLimit = 0.0f;
    float voiceGain = 1.0f;
    float glideCoeff = 0.0f;

    // Per sample of the frame.
    float bendSemitones[kFrameSamples];
    float pitchMod[kFrameSamples];
    float filterMod[kFrameSamples];
    float feedback[kFrameSamples];
    float preGain[kFrameSamples];
    float noise[kFrameSamples];
    float log2Cutoff[kFrameSamples];
    float oscLevel[3][kFrameSamples];
    float volumeGain[kFrameSamples];
};

// Renders count samples of the groupSize (at most Width) voices from group on, voice l in lane
// l, adding their output to sum in voice order. Voices that are not active are left alone; a
// voice whose loudness envelope ends inside the frame is silenced there.
template <int Width>
void renderVoiceGroup (const SharedFrame& frame, const EngineSettings& s, Voice* group, int groupSize, int count,
                       float* sum);

extern template void renderVoiceGroup<4> (const SharedFrame&, const EngineSettings&, Voice*, int, int, float*);
#if TINDER_AVX2_LANES
extern template void renderVoiceGroup<8> (const SharedFrame&, const EngineSettings&, Voice*, int, int, float*);
#endif

enum class LanePath
{
    sse2, // four lanes
    avx2  // eight lanes
};

inline constexpr int laneWidth (LanePath path) { return path == LanePath::avx2 ? 8 : 4; }

// Whether this processor (and this build) can run the path.
bool lanePathAvailable (LanePath path);

// The path every engine renders with: the widest one available, found at the first call.
LanePath activeLanePath();

// For tests and benchmarks: every engine renders with the path from its next render call on.
// A path that is not available changes nothing and gives false.
bool forceLanePath (LanePath path);
