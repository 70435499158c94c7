#pragma once
// Which SIMD kernels the effects' inner loops use. Every choice produces the same samples to the
// bit; they differ only in speed. The widest the processor has is chosen on first use; benchmarks
// and tests force the others to run them side by side.

enum class EffectLanes
{
    reference, // the loops one sample at a time as first written (the C library's tanh, one read
               // after another); the spring's allpass chains in four lanes
    sse2,      // four lanes throughout
    avx2       // eight lanes throughout (the spring's two chains in one register)
};

bool effectLanesAvailable (EffectLanes lanes);

EffectLanes activeEffectLanes();

// False, and nothing changes, where the processor lacks those lanes.
bool forceEffectLanes (EffectLanes lanes);
