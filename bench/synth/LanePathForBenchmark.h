#pragma once
// Makes the synthesizer's engines render with one voice kernel for the length of a benchmark,
// so that the SSE2 and AVX2 paths can be measured side by side in one run. Where the processor
// lacks the path the benchmark is skipped.

#include "VoiceKernel.h"

#include <benchmark/benchmark.h>

class LanePathForBenchmark
{
public:
    LanePathForBenchmark (benchmark::State& state, LanePath path) : previous (activeLanePath())
    {
        if (! forceLanePath (path))
            state.SkipWithError ("this processor lacks the lane path");
    }
    ~LanePathForBenchmark() { forceLanePath (previous); }
    LanePathForBenchmark (const LanePathForBenchmark&) = delete;
    LanePathForBenchmark& operator= (const LanePathForBenchmark&) = delete;

private:
    LanePath previous;
};
