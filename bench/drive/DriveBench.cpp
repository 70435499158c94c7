// The Drive's processBlock per mode, as a real-time factor: stereo and mono at 48 kHz with
// 512-sample blocks, stereo at 96 kHz, and 4096-sample host blocks on a Drive prepared for 512;
// and stereo at 48 kHz/512 once more on JUCE's oversampler, the one the polyphase path replaced.
#include "DriveProcessor.h"

#include "RealTime.h"
#include "Signals.h"

#include <benchmark/benchmark.h>

namespace
{
struct Setting
{
    double sampleRate;
    int preparedBlock;
    int hostBlock;
    bool mono;
    DriveProcessor::OversamplingPath path = DriveProcessor::OversamplingPath::polyphase;
};

void runDrive (benchmark::State& state, Setting s)
{
    DriveProcessor drive;
    if (s.mono)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::mono());
        drive.setBusesLayout (layout);
    }
    drive.prepareToPlay (s.sampleRate, s.preparedBlock);
    drive.setOversamplingPath (s.path);
    auto* mode = drive.parameters.getParameter ("mode");
    mode->setValueNotifyingHost (mode->convertTo0to1 (static_cast<float> (state.range (0))));
    // Busy settings: every stage has work to do.
    for (auto [id, value] : { std::pair { "lowkeep", 100.0f }, { "gate", 0.3f }, { "mix", 0.8f }, { "drive", 30.0f } })
    {
        auto* p = drive.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    const int channels = s.mono ? 1 : 2;
    const auto input = tindertest::noise (static_cast<std::size_t> (s.hostBlock), 17, 0.5f);
    juce::AudioBuffer<float> buffer (channels, s.hostBlock);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom (ch, 0, input.data(), s.hostBlock);
        drive.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    tinderbench::reportRealTime (state, s.hostBlock / s.sampleRate);
}

void modes (benchmark::internal::Benchmark* b)
{
    b->ArgName ("mode")->DenseRange (0, 3);
}
} // namespace

BENCHMARK_CAPTURE (runDrive, stereo_48k_512, Setting { 48000.0, 512, 512, false })->Apply (modes);
BENCHMARK_CAPTURE (runDrive, stereo_48k_512_juce_oversampler,
                   Setting { 48000.0, 512, 512, false, DriveProcessor::OversamplingPath::juce })
    ->Apply (modes);
BENCHMARK_CAPTURE (runDrive, mono_48k_512, Setting { 48000.0, 512, 512, true })->Apply (modes);
BENCHMARK_CAPTURE (runDrive, stereo_96k_512, Setting { 96000.0, 512, 512, false })->Apply (modes);
BENCHMARK_CAPTURE (runDrive, stereo_48k_host4096_prepared512, Setting { 48000.0, 512, 4096, false })->Apply (modes);
