// The Echo's processBlock per mode, as a real-time factor: stereo in 512-sample blocks at 48, 96
// and 192 kHz with Wow 0 and 1, and at 48 kHz at full width (1.5) and held.
#include "EchoProcessor.h"

#include "RealTime.h"
#include "Signals.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kBlock = 512;

struct Setting
{
    double sampleRate;
    float wow;
    float width;
    bool hold;
};

// Takes the value in the parameter's own units and normalises it, since setValueNotifyingHost
// expects 0 to 1. The id must name an existing parameter.
void set (EchoProcessor& echo, const char* id, float plain)
{
    auto* p = echo.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (plain));
}

void runEcho (benchmark::State& state, Setting s)
{
    EchoProcessor echo;
    echo.prepareToPlay (s.sampleRate, kBlock);
    set (echo, "mode", static_cast<float> (state.range (0)));
    set (echo, "sync", 0.0f);
    set (echo, "time", 420.0f);
    set (echo, "feedback", 0.7f);
    set (echo, "mix", 0.4f);
    set (echo, "wow", s.wow);
    set (echo, "width", s.width);

    const auto input = tindertest::noise (static_cast<std::size_t> (kBlock), 17, 0.5f);
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    // processBlock overwrites the buffer with its output, so the input is copied in again before
    // every block; otherwise the echo would process its own result.
    auto fill = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data(), kBlock);
    };
    // A second of audio first, so the lines hold something to loop when held.
    for (int i = 0; i < static_cast<int> (s.sampleRate) / kBlock; ++i)
    {
        // The block count rounds down: 48000 / 512 gives 93 blocks, 47616 samples, just under a
        // second.
        fill();
        echo.processBlock (buffer, midi);
    }
    // Set only after the warm-up, so the held runs start with recorded sound.
    set (echo, "hold", s.hold ? 1.0f : 0.0f);

    for (auto _ : state)
    {
        fill();
        echo.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    // One iteration is 512 / 48000 s, about 10.7 ms of audio, but 2.7 ms at 192 kHz; dividing by
    // the rate keeps the factors comparable.
    tinderbench::reportRealTime (state, kBlock / s.sampleRate);
}

void modes (benchmark::internal::Benchmark* b)
{
    // Both ends are included, so each capture below runs four times, with modes 0, 1, 2 and 3 read
    // back through range(0).
    b->ArgName ("mode")->DenseRange (0, 3);
}
} // namespace

BENCHMARK_CAPTURE (runEcho, stereo_48k_wow0, Setting { 48000.0, 0.0f, 1.0f, false })->Apply (modes);
BENCHMARK_CAPTURE (runEcho, stereo_48k_wow1, Setting { 48000.0, 1.0f, 1.0f, false })->Apply (modes);
BENCHMARK_CAPTURE (runEcho, stereo_48k_wow1_width150, Setting { 48000.0, 1.0f, 1.5f, false })->Apply (modes);
// Differs from stereo_48k_wow1 only in hold, so the two can be compared directly.
BENCHMARK_CAPTURE (runEcho, stereo_48k_wow1_hold, Setting { 48000.0, 1.0f, 1.0f, true })->Apply (modes);
BENCHMARK_CAPTURE (runEcho, stereo_96k_wow0, Setting { 96000.0, 0.0f, 1.0f, false })->Apply (modes);
BENCHMARK_CAPTURE (runEcho, stereo_96k_wow1, Setting { 96000.0, 1.0f, 1.0f, false })->Apply (modes);
BENCHMARK_CAPTURE (runEcho, stereo_192k_wow0, Setting { 192000.0, 0.0f, 1.0f, false })->Apply (modes);
BENCHMARK_CAPTURE (runEcho, stereo_192k_wow1, Setting { 192000.0, 1.0f, 1.0f, false })->Apply (modes);
