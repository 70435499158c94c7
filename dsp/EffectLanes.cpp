/*
 * Holds one lane choice for the whole process, made on first use and replaced only through
 * forceEffectLanes.
 */
#include "EffectLanes.h"

#include "ProcessorFeatures.h"

#include <atomic>

namespace
{
EffectLanes widestAvailable()
{
    return effectLanesAvailable (EffectLanes::avx2) ? EffectLanes::avx2 : EffectLanes::sse2;
}

std::atomic<EffectLanes>& chosenLanes()
{
    static std::atomic<EffectLanes> lanes { widestAvailable() };
    return lanes;
}
} // namespace

bool effectLanesAvailable (EffectLanes lanes)
{
    // True for sse2 even in builds without it; tanhInPlace then runs its scalar loop.
    if (lanes != EffectLanes::avx2)
        return true;
#if TINDER_AVX2_EFFECTS
    return processorRunsAvx2();
#else
    return false;
#endif
}

EffectLanes activeEffectLanes()
{
    return chosenLanes().load (std::memory_order_relaxed);
}

bool forceEffectLanes (EffectLanes lanes)
{
    if (! effectLanesAvailable (lanes))
        return false;
    // Relaxed suffices because no other data is published through this value.
    chosenLanes().store (lanes, std::memory_order_relaxed);
    return true;
}
