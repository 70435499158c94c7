// The Spring's processBlock per type and frozen, as a real-time factor: stereo at 48 kHz and
// 192 kHz with 512-sample blocks, and 30 s of silence after a burst (what a tail costs once the
// input has stopped, against the active figures).
#include "SpringProcessor.h"

#include "RealTime.h"
#include "Signals.h"

#include <benchmark/benchmark.h>

namespace
{
// Both runners set up their processor through configure, with the type taken from the benchmark
// argument. runSpring keeps one processor fed with the same noise block, its rate and freeze
// coming from the captured Setting. runSilenceAfterBurst builds a processor in each iteration,
// excites it with the clock paused and then times the silent blocks.
constexpr int kBlock = 512;

struct Setting
{
    double sampleRate;
    bool freeze;
};

void setPlain (SpringProcessor& spring, const char* id, float value)
{
    auto* p = spring.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// A long, modulated tail: every stage of the type has work to do.
void configure (SpringProcessor& spring, int type, bool freeze, double sampleRate)
{
    spring.prepareToPlay (sampleRate, kBlock);
    setPlain (spring, "type", static_cast<float> (type));
    setPlain (spring, "decay", 6.0f);
    setPlain (spring, "predelay", 30.0f);
    setPlain (spring, "mod", 0.6f);
    setPlain (spring, "mix", 0.5f);
    setPlain (spring, "freeze", freeze ? 1.0f : 0.0f);
}

void runSpring (benchmark::State& state, Setting s)
{
    SpringProcessor spring;
    configure (spring, static_cast<int> (state.range (0)), s.freeze, s.sampleRate);

    const auto input = tindertest::noise (kBlock, 17, 0.5f);
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        // processBlock writes its output over the input, so the noise is copied in again;
        // otherwise the reverb would feed on its own output.
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data(), kBlock);
        spring.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    tinderbench::reportRealTime (state, kBlock / s.sampleRate);
}

void runSilenceAfterBurst (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    // Whole blocks only: 1,440,000 samples / 512 gives 2812, about 29.995 s, and the duration
    // reported below uses this rounded count.
    constexpr int silentBlocks = static_cast<int> (30.0 * rate) / kBlock;
    const auto burst = tindertest::noise (kBlock, 5, 0.8f);
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        state.PauseTiming();
        // A new processor per iteration gives each one the same starting tail, from 20 blocks or
        // about 0.21 s of noise.
        SpringProcessor spring;
        configure (spring, static_cast<int> (state.range (0)), false, rate);
        for (int b = 0; b < 20; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, burst.data(), kBlock);
            spring.processBlock (buffer, midi);
        }
        state.ResumeTiming();
        for (int b = 0; b < silentBlocks; ++b)
        {
            // Cleared before every call, or the tail left in the buffer would be fed back as
            // input.
            buffer.clear();
            spring.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }
    tinderbench::reportRealTime (state, silentBlocks * kBlock / rate);
}

void types (benchmark::internal::Benchmark* b)
{
    // DenseRange includes both ends, so types 0, 1, 2 and 3 each run.
    b->ArgName ("type")->DenseRange (0, 3);
}
} // namespace

BENCHMARK_CAPTURE (runSpring, stereo_48k_512, Setting { 48000.0, false })->Apply (types);
BENCHMARK_CAPTURE (runSpring, stereo_48k_512_frozen, Setting { 48000.0, true })->Apply (types);
// 512 samples last about 2.67 ms here against 10.67 ms at 48 kHz, a quarter of the time budget per
// block.
BENCHMARK_CAPTURE (runSpring, stereo_192k_512, Setting { 192000.0, false })->Apply (types);
BENCHMARK_CAPTURE (runSpring, stereo_192k_512_frozen, Setting { 192000.0, true })->Apply (types);
BENCHMARK (runSilenceAfterBurst)->Name ("runSpring/silence_30s_after_burst_48k_512")->Apply (types)->Unit (benchmark::kMillisecond);
