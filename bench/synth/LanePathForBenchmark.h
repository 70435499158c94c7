#pragma once
// Makes the synthesizer's engines render with one voice kernel, and its effects with one set of
// effect kernels, for the length of a benchmark, so that the paths can be measured side by side in
// one run. Where the processor lacks a path the benchmark is skipped.

#include "EffectLanes.h"
#include "VoiceKernel.h"

#include <benchmark/benchmark.h>

class LanePathForBenchmark
{
public:
    LanePathForBenchmark (benchmark::State& state, LanePath path, EffectLanes effects = activeEffectLanes())
        : previous (activeLanePath()), previousEffects (activeEffectLanes())
    {
        if (! forceLanePath (path) || ! forceEffectLanes (effects))
            state.SkipWithError ("this processor lacks the lane path");
    }
    ~LanePathForBenchmark()
    {
        forceLanePath (previous);
        forceEffectLanes (previousEffects);
    }
    LanePathForBenchmark (const LanePathForBenchmark&) = delete;
    LanePathForBenchmark& operator= (const LanePathForBenchmark&) = delete;

private:
    LanePath previous;
    EffectLanes previousEffects;
};
