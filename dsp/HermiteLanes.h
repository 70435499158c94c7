#pragma once
// readHermite (DelayLine.h) for several positions at once (Lanes.h), for the effects' chunked
// loops: TapeEcho.cpp, SpringReverb.cpp and EffectsAvx2.cpp. Each lane computes exactly what
// readHermite<float> computes for its position, so a chunk read this way hears every sample as
// the one-at-a-time reference does.

#include "DelayLine.h"
#include "Lanes.h"

#include <cstring>

// Internal linkage: each file that includes this compiles it for its own lanes, and none may
// hand its copy to another.
namespace hermite_lanes
{
namespace
{
// Reads line at positions[0 .. n) into out. A group with a position more than one length outside
// the line (or not finite) goes through readHermite lane by lane, as its wrap needs a division.
template <typename F>
inline void readBlock (const DelayLine& line, const float* positions, float* out, int n)
{
    using I = IntOf<F>;
    constexpr int width = static_cast<int> (sizeof (F) / sizeof (float));
    const int length = line.size();
    const float* const s = line.samples.data();

    int start = 0;
    for (; start + width <= n && length >= 4; start += width)
    {
        F position;
        std::memcpy (&position, positions + start, sizeof position);

        // floor: truncation, one down where that rounded up.
        const F truncated = __builtin_convertvector (
            __builtin_convertvector (position < 0.0f ? maximum (position, splat<F> (-2.0e9f)) : minimum (position, splat<F> (2.0e9f)), I), F);
        const F whole = truncated > position ? truncated - 1.0f : truncated;
        I i = __builtin_convertvector (whole, I);
        const auto outside = (i < -length) | (i >= 2 * length) | ! (absolute (whole) < 1.0e9f);
        if (anyLane (outside))
        {
            for (int lane = 0; lane < width; ++lane)
                out[start + lane] = readHermite (line, positions[start + lane]);
            continue;
        }

        const F f = position - whole;
        i += (i < 0) & length;
        i -= (i >= length) & length;
        F ym1, y0, y1, y2;
        for (int lane = 0; lane < width; ++lane)
        {
            const int k = i[lane];
            ym1[lane] = s[k >= 1 ? k - 1 : k - 1 + length];
            y0[lane] = s[k];
            y1[lane] = s[k + 1 < length ? k + 1 : k + 1 - length];
            y2[lane] = s[k + 2 < length ? k + 2 : k + 2 - length];
        }

        const F a1 = 0.5f * (y1 - ym1);
        const F a2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
        const F a3 = 1.5f * (y0 - y1) + 0.5f * (y2 - ym1);
        const F result = ((a3 * f + a2) * f + a1) * f + y0;
        std::memcpy (out + start, &result, sizeof result);
    }
    for (; start < n; ++start)
        out[start] = readHermite (line, positions[start]);
}
} // namespace
} // namespace hermite_lanes
