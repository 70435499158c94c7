#include "EffectLanes.h"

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
    if (lanes != EffectLanes::avx2)
        return true;
#if TINDER_AVX2_EFFECTS
    // Also checks that the operating system saves the AVX registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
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
    chosenLanes().store (lanes, std::memory_order_relaxed);
    return true;
}
