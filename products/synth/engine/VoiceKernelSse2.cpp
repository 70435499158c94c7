// The four-lane voice kernel, for every x86-64 processor.

#include "VoiceKernelBody.h"

template void renderVoiceGroup<4> (const SharedFrame&, const EngineSettings&, Voice*, int, int, float*);
