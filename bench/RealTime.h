#pragma once
// Reports a benchmark as a real-time factor: seconds of audio per CPU second.

#include <benchmark/benchmark.h>

namespace tinderbench
{
inline void reportRealTime (benchmark::State& state, double audioSecondsPerIteration)
{
    state.counters["realtime_x"] = benchmark::Counter (
        audioSecondsPerIteration * static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}
} // namespace tinderbench
