/*
 * Chooses the kernel width at first use and keeps it in one process-wide atomic, which a forced
 * path can replace.
 */
#include "VoiceKernel.h"

#include "ProcessorFeatures.h"

#include <atomic>

namespace
{
LanePath widestAvailablePath()
{
    return lanePathAvailable (LanePath::avx2) ? LanePath::avx2 : LanePath::sse2;
}

std::atomic<LanePath>& chosenPath()
{
    // Initialised on the first call, which C++ guarantees to happen once even with several
    // threads.
    static std::atomic<LanePath> path { widestAvailablePath() };
    return path;
}
} // namespace

bool lanePathAvailable (LanePath path)
{
    if (path == LanePath::sse2)
        return true;
#if TINDER_AVX2_LANES
    return processorRunsAvx2();
#else
    return false;
#endif
}

LanePath activeLanePath()
{
    // Relaxed order suffices: no other data depends on the path.
    return chosenPath().load (std::memory_order_relaxed);
}

bool forceLanePath (LanePath path)
{
    if (! lanePathAvailable (path))
        return false;
    chosenPath().store (path, std::memory_order_relaxed);
    return true;
}
