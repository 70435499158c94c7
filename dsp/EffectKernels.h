#pragma once
// The effects' vectorised inner steps, on the lanes EffectLanes names. The tape echo and the spring
// reverb run their feedback loops in chunks: first what every sample of the chunk reads, then the
// filters, then the saturators, then the writes (TapeEcho.cpp and SpringReverb.cpp say why that
// leaves every sample as it was), and the steps that do not depend on the sample before go
// through here, lanes at a time.
//
// Both steps give exactly what their one-at-a-time forms give. The saturator in both loops was
// voiced with the C library's std::tanh and must stay exactly that; the library call cannot be
// vectorised and took about a third of both effects' time, so the lane kernel (TanhLanes.h)
// repeats the library's arithmetic operation for operation.

#include "DelayLine.h"
#include "EffectLanes.h"

// Replaces each of the count values by its tanh, equal to std::tanh to the bit. With the
// reference lanes it is std::tanh. A count of 0 or less does nothing.
void tanhInPlace (float* values, int count, EffectLanes lanes) noexcept;

// out[j] = readHermite (line, positions[j]) for j below n.
void readHermiteBlock (const DelayLine& line, const float* positions, float* out, int n, EffectLanes lanes) noexcept;
