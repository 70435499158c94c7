// The Drums processBlock as a real-time factor, stereo at 48 kHz, at host blocks of 32, 512 and
// 4096 samples: idle (nothing sounding), the Techno pattern under a running transport at 120 bpm,
// and every one of the sixteen voice slots sounding at once.
#include "DrumProcessor.h"

#include "MovingPlayHead.h"
#include "RealTime.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double kRate = 48000.0;

enum Scenario
{
    idle,
    technoPattern,
    allSlots,
};

// One note per voice every 128 samples keeps both slots of every voice sounding: each hit lands
// while the other slot is still fading out from the hit before (a fade takes 192 samples).
constexpr int kRetriggerSamples = 128;
constexpr int kVoiceNotes[] { 36, 38, 39, 37, 42, 46, 41, 69 };

void runDrums (benchmark::State& state, Scenario scenario)
{
    const int blockSize = static_cast<int> (state.range (0));
    DrumProcessor drums;
    drums.prepareToPlay (kRate, blockSize);
    tindertest::MovingPlayHead head (kRate, { .bpm = 120.0, .playing = scenario == technoPattern });
    drums.setPlayHead (&head);
    drums.loadPattern (scenario == technoPattern ? 1 : 7);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    juce::int64 sample = 0;
    for (auto _ : state)
    {
        midi.clear();
        if (scenario == allSlots)
            for (auto next = (sample + kRetriggerSamples - 1) / kRetriggerSamples * kRetriggerSamples; next < sample + blockSize;
                 next += kRetriggerSamples)
                for (const int note : kVoiceNotes)
                    midi.addEvent (juce::MidiMessage::noteOn (10, note, static_cast<juce::uint8> (100)), static_cast<int> (next - sample));
        drums.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        head.advance (blockSize);
        sample += blockSize;
    }
    drums.setPlayHead (nullptr);
    tinderbench::reportRealTime (state, blockSize / kRate);
}

void blocks (benchmark::internal::Benchmark* b)
{
    b->ArgName ("block")->Arg (32)->Arg (512)->Arg (4096);
}
} // namespace

BENCHMARK_CAPTURE (runDrums, idle, idle)->Apply (blocks);
BENCHMARK_CAPTURE (runDrums, techno_120bpm, technoPattern)->Apply (blocks);
BENCHMARK_CAPTURE (runDrums, all_16_slots, allSlots)->Apply (blocks);
