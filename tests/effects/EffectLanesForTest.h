#pragma once
// Runs a piece of a test with each set of effect kernels the processor has, the reference first,
// restoring the chosen one afterwards.

#include "EffectLanes.h"

#include <gtest/gtest.h>

#include <iostream>
#include <vector>

inline const char* effectLanesName (EffectLanes lanes)
{
    switch (lanes)
    {
        case EffectLanes::reference: return "reference lanes";
        case EffectLanes::sse2: return "SSE2 lanes";
        case EffectLanes::avx2: return "AVX2 lanes";
    }
    return "?";
}

inline std::vector<EffectLanes> availableEffectLanes()
{
    std::vector<EffectLanes> all;
    for (const auto lanes : { EffectLanes::reference, EffectLanes::sse2, EffectLanes::avx2 })
        if (effectLanesAvailable (lanes))
            all.push_back (lanes);
    return all;
}

class ScopedEffectLanes
{
public:
    explicit ScopedEffectLanes (EffectLanes lanes) : previous (activeEffectLanes()) { forceEffectLanes (lanes); }
    ~ScopedEffectLanes() { forceEffectLanes (previous); }
    ScopedEffectLanes (const ScopedEffectLanes&) = delete;
    ScopedEffectLanes& operator= (const ScopedEffectLanes&) = delete;

private:
    EffectLanes previous;
};

// Calls body (lanes) for every available set, each under its own trace.
template <typename Body>
void forEachEffectLanes (Body&& body)
{
    if (! effectLanesAvailable (EffectLanes::avx2))
        std::cout << "[ NOTE     ] this processor lacks AVX2: its effect kernels are not tested here\n";
    for (const auto lanes : availableEffectLanes())
    {
        SCOPED_TRACE (effectLanesName (lanes));
        const ScopedEffectLanes scoped (lanes);
        body (lanes);
    }
}
