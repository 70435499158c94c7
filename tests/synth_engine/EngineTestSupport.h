#pragma once
// Small helpers for driving the voice engine in tests.

#include "SynthEngine.h"

#include <functional>
#include <vector>

namespace enginetest
{
// An engine prepared for the rate with the settings applied, as the processor leaves it.
inline void prepareEngine (SynthEngine& engine, const EngineSettings& settings, double sampleRate = 48000.0)
{
    engine.prepare (sampleRate);
    engine.setParameters (settings);
}

// Renders numSamples in blocks of blockSize and returns the left channel.
inline std::vector<float> renderSamples (SynthEngine& engine, int numSamples, int blockSize = 512)
{
    std::vector<float> out (static_cast<std::size_t> (numSamples));
    for (int done = 0; done < numSamples; done += blockSize)
    {
        const int n = std::min (blockSize, numSamples - done);
        engine.render (out.data() + done, nullptr, n);
    }
    return out;
}

// Renders one sample at a time until done() holds; returns the number of samples rendered, or
// limit + 1 when done() never held.
inline int samplesUntil (SynthEngine& engine, const std::function<bool()>& done, int limit)
{
    float scratch = 0.0f;
    for (int n = 0; n <= limit; ++n)
    {
        if (done())
            return n;
        engine.render (&scratch, nullptr, 1);
    }
    return limit + 1;
}

// Makes every engine render with one voice kernel while it lives, then goes back to the one
// that was active. available() says whether this processor runs the path at all (when it does
// not, the active path stays).
class ScopedLanePath
{
public:
    explicit ScopedLanePath (LanePath path) : previous (activeLanePath()), isAvailable (forceLanePath (path)) {}
    ~ScopedLanePath() { forceLanePath (previous); }
    ScopedLanePath (const ScopedLanePath&) = delete;
    ScopedLanePath& operator= (const ScopedLanePath&) = delete;

    bool available() const { return isAvailable; }

private:
    LanePath previous;
    bool isAvailable;
};

inline const char* lanePathName (LanePath path) { return path == LanePath::avx2 ? "AVX2" : "SSE2"; }

// Settings without drift, modulation or glide, so pitches and phases are exactly predictable.
inline EngineSettings steadySettings()
{
    EngineSettings s;
    s.drift = 0.0f;
    s.modAmount = 0.0f;
    s.glide = 0.0f;
    return s;
}
} // namespace enginetest
