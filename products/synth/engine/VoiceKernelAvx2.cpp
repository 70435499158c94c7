// The eight-lane voice kernel. This file alone is compiled for AVX2 (and not for FMA, which would
// round differently); the engine calls it only on a processor that has AVX2.

#include "VoiceKernelBody.h"

#if ! defined(__AVX2__) || defined(__FMA__)
    #error "the eight-lane kernel is compiled with AVX2 and without FMA"
#endif

template void renderVoiceGroup<8> (const SharedFrame&, const EngineSettings&, Voice*, int, int, float*);
