// The synthesizer's voice engine and its two effects at 48 kHz in blocks of 512 samples. The
// eight-voice cases run on each voice kernel (SSE2 four lanes, AVX2 eight), side by side; with the
// effects, "Reference" is the four-lane voices with the effects saturating through the C library's
// tanh one sample at a time, as they first did, and the others give the voices and the effects
// the same lanes. The effects alone run on each of their kernels.

#include "LanePathForBenchmark.h"
#include "RealTime.h"

#include "SpringReverb.h"
#include "SynthEngine.h"
#include "TapeEcho.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#if defined(__SSE__)
    #include <xmmintrin.h>
#endif

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr double kBlockSeconds = kBlockSize / kSampleRate;

// The processor runs every block with denormals flushed to zero; so do the benchmarks.
class FlushDenormals
{
public:
    FlushDenormals()
    {
#if defined(__SSE__)
        saved = _mm_getcsr();
        _mm_setcsr (saved | 0x8040u);
#endif
    }
    ~FlushDenormals()
    {
#if defined(__SSE__)
        _mm_setcsr (saved);
#endif
    }
    FlushDenormals (const FlushDenormals&) = delete;
    FlushDenormals& operator= (const FlushDenormals&) = delete;

private:
    unsigned int saved = 0;
};

// Eight voices, three oscillators each, drifting, with the LFO on the filter and strong emphasis.
EngineSettings richPatch()
{
    EngineSettings s;
    s.poly = true;
    s.level[0] = 0.8f;
    s.level[1] = 0.6f;
    s.level[2] = 0.5f;
    s.wave[2] = 3;
    s.drift = 0.5f;
    s.modAmount = 0.5f;
    s.modFilter = 0.5f;
    s.modPitch = 0.0f;
    s.emphasis = 0.8f;
    s.ampSustain = 1.0f;
    return s;
}

void holdChord (SynthEngine& engine)
{
    for (const int note : { 36, 43, 48, 52, 55, 59, 62, 67 })
        engine.noteOn (note, 0.9f);
}

struct Effects
{
    TapeEcho echo;
    SpringReverb spring;
    EchoSettings echoSettings;
    SpringSettings springSettings;

    Effects()
    {
        echo.prepare (kSampleRate);
        spring.prepare (kSampleRate);
        echoSettings.on = true;
        springSettings.on = true;
    }

    void process (float* left, float* right)
    {
        echo.process (left, right, kBlockSize, echoSettings);
        spring.process (left, right, kBlockSize, springSettings);
    }
};

void runEngine (benchmark::State& state, const EngineSettings& settings, bool chord, bool withEffects,
                LanePath path = activeLanePath(), EffectLanes effectLanes = activeEffectLanes())
{
    FlushDenormals flush;
    const LanePathForBenchmark lanes (state, path, effectLanes);
    SynthEngine engine;
    engine.prepare (kSampleRate);
    engine.setParameters (settings);
    if (chord)
        holdChord (engine);
    else
        engine.noteOn (57, 0.9f);
    Effects effects;
    std::vector<float> left (kBlockSize), right (kBlockSize);

    for (auto _ : state)
    {
        engine.setParameters (settings);
        engine.render (left.data(), right.data(), kBlockSize);
        if (withEffects)
            effects.process (left.data(), right.data());
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    tinderbench::reportRealTime (state, kBlockSeconds);
}

void BM_InitPatchOneVoice (benchmark::State& state) { runEngine (state, EngineSettings {}, false, false); }

void BM_EightVoicesRichPatch (benchmark::State& state, LanePath path) { runEngine (state, richPatch(), true, false, path); }

void BM_EightVoicesRichPatchWithEchoAndSpring (benchmark::State& state, LanePath path, EffectLanes effectLanes)
{
    runEngine (state, richPatch(), true, true, path, effectLanes);
}

// Sixteen note events per block, split across the block as the processor splits it, cycling
// through the keyboard so that every note-on finds all voices busy and steals one.
void BM_DenseMidiWithSteals (benchmark::State& state)
{
    FlushDenormals flush;
    SynthEngine engine;
    engine.prepare (kSampleRate);
    const auto settings = richPatch();
    engine.setParameters (settings);
    holdChord (engine);
    std::vector<float> left (kBlockSize), right (kBlockSize);
    constexpr int kEventsPerBlock = 16;
    constexpr int kStride = kBlockSize / kEventsPerBlock;
    int note = 0;

    for (auto _ : state)
    {
        engine.setParameters (settings);
        for (int e = 0; e < kEventsPerBlock; ++e)
        {
            engine.render (left.data() + e * kStride, right.data() + e * kStride, kStride);
            if (e % 2 == 0)
                engine.noteOn (24 + note, 0.8f);
            else
                engine.noteOff (24 + (note + 90) % 96);
            note = (note + 7) % 96;
        }
        benchmark::DoNotOptimize (left.data());
    }
    tinderbench::reportRealTime (state, kBlockSeconds);
}

std::vector<float> benchInput()
{
    std::vector<float> in (kBlockSize);
    std::uint32_t x = 1;
    for (auto& v : in)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = static_cast<float> (x) * 2.3283064e-10f - 0.5f;
    }
    return in;
}

// One effect on its own, fed the same noise block every time.
template <typename Process>
void runEffectAlone (benchmark::State& state, EffectLanes effectLanes, Process&& process)
{
    FlushDenormals flush;
    const LanePathForBenchmark lanes (state, activeLanePath(), effectLanes);
    const auto in = benchInput();
    std::vector<float> left (kBlockSize), right (kBlockSize);
    for (auto _ : state)
    {
        left = in;
        right = in;
        process (left.data(), right.data());
        benchmark::DoNotOptimize (left.data());
    }
    tinderbench::reportRealTime (state, kBlockSeconds);
}

void BM_TapeEchoAlone (benchmark::State& state, EffectLanes effectLanes)
{
    Effects effects;
    runEffectAlone (state, effectLanes, [&] (float* left, float* right)
                    { effects.echo.process (left, right, kBlockSize, effects.echoSettings); });
}

void BM_SpringReverbAlone (benchmark::State& state, EffectLanes effectLanes)
{
    Effects effects;
    runEffectAlone (state, effectLanes, [&] (float* left, float* right)
                    { effects.spring.process (left, right, kBlockSize, effects.springSettings); });
}
} // namespace

BENCHMARK (BM_InitPatchOneVoice);
BENCHMARK_CAPTURE (BM_EightVoicesRichPatch, SSE2, LanePath::sse2);
BENCHMARK_CAPTURE (BM_EightVoicesRichPatch, AVX2, LanePath::avx2);
BENCHMARK_CAPTURE (BM_EightVoicesRichPatchWithEchoAndSpring, Reference, LanePath::sse2, EffectLanes::reference);
BENCHMARK_CAPTURE (BM_EightVoicesRichPatchWithEchoAndSpring, SSE2, LanePath::sse2, EffectLanes::sse2);
BENCHMARK_CAPTURE (BM_EightVoicesRichPatchWithEchoAndSpring, AVX2, LanePath::avx2, EffectLanes::avx2);
BENCHMARK (BM_DenseMidiWithSteals);
BENCHMARK_CAPTURE (BM_TapeEchoAlone, Reference, EffectLanes::reference);
BENCHMARK_CAPTURE (BM_TapeEchoAlone, SSE2, EffectLanes::sse2);
BENCHMARK_CAPTURE (BM_TapeEchoAlone, AVX2, EffectLanes::avx2);
BENCHMARK_CAPTURE (BM_SpringReverbAlone, Reference, EffectLanes::reference);
BENCHMARK_CAPTURE (BM_SpringReverbAlone, SSE2, EffectLanes::sse2);
BENCHMARK_CAPTURE (BM_SpringReverbAlone, AVX2, EffectLanes::avx2);
