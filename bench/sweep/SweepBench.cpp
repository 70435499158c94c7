// The Sweep's processBlock per filter mode, as a real-time factor: stereo and mono at 48 kHz with
// 512-sample blocks, stereo at 192 kHz, and 30 s of silence after a burst of playing (the cost
// must not climb as the filters ring out towards zero).
#include "SweepProcessor.h"

#include "RealTime.h"
#include "Signals.h"

#include <benchmark/benchmark.h>

namespace
{
struct Setting
{
    double sampleRate;
    bool mono;
    bool silenceAfterBurst;
};

constexpr int kBlock = 512;

void set (SweepProcessor& sweep, const char* id, float plain)
{
    auto* p = sweep.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (plain));
}

void runSweep (benchmark::State& state, Setting s)
{
    SweepProcessor sweep;
    if (s.mono)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::mono());
        sweep.setBusesLayout (layout);
    }
    sweep.prepareToPlay (s.sampleRate, kBlock);
    set (sweep, "mode", static_cast<float> (state.range (0)));
    // Busy settings: the follower and the LFO both move the cutoff of a sharp, driven filter.
    for (auto [id, value] : { std::pair { "resonance", 0.8f }, { "envelope", 0.7f }, { "depth", 0.6f },
                              { "rate", 3.0f }, { "drive", 0.5f }, { "mix", 0.8f } })
        set (sweep, id, value);

    const int channels = s.mono ? 1 : 2;
    const auto noise = tindertest::noise (static_cast<std::size_t> (kBlock), 17, 0.5f);
    juce::AudioBuffer<float> buffer (channels, kBlock);
    juce::MidiBuffer midi;
    auto fill = [&] (bool silent) {
        for (int ch = 0; ch < channels; ++ch)
            if (silent)
                buffer.clear (ch, 0, kBlock);
            else
                buffer.copyFrom (ch, 0, noise.data(), kBlock);
    };

    if (! s.silenceAfterBurst)
    {
        for (auto _ : state)
        {
            fill (false);
            sweep.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        tinderbench::reportRealTime (state, kBlock / s.sampleRate);
        return;
    }

    // Each iteration: half a second of playing, then 30 s of silence; only the silence is timed.
    const int burstBlocks = static_cast<int> (0.5 * s.sampleRate) / kBlock;
    const int silentBlocks = static_cast<int> (30.0 * s.sampleRate) / kBlock;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int b = 0; b < burstBlocks; ++b)
        {
            fill (false);
            sweep.processBlock (buffer, midi);
        }
        state.ResumeTiming();
        for (int b = 0; b < silentBlocks; ++b)
        {
            fill (true);
            sweep.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }
    tinderbench::reportRealTime (state, silentBlocks * kBlock / s.sampleRate);
}

void modes (benchmark::internal::Benchmark* b)
{
    b->ArgName ("mode")->DenseRange (0, 2);
}
} // namespace

BENCHMARK_CAPTURE (runSweep, stereo_48k_512, Setting { 48000.0, false, false })->Apply (modes);
BENCHMARK_CAPTURE (runSweep, mono_48k_512, Setting { 48000.0, true, false })->Apply (modes);
BENCHMARK_CAPTURE (runSweep, stereo_192k_512, Setting { 192000.0, false, false })->Apply (modes);
BENCHMARK_CAPTURE (runSweep, stereo_48k_silence_30s_after_burst, Setting { 48000.0, false, true })->Apply (modes);
