#pragma once
// What the processor the code runs on can do, for choosing the widest lane kernels a build holds
// once at run time.

// Whether the processor has AVX2 and the operating system saves its registers.
inline bool processorRunsAvx2() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}
