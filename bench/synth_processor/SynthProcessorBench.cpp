// The whole synthesizer processor (parameter snapshot, MIDI split, eight voices, echo, spring)
// for its most expensive patch, as a real-time factor at three block sizes. The MIDI stream is
// laid out in absolute time, so every block size sees the same events per second and the
// difference between them is the per-block cost alone. Each runs on both voice kernels (SSE2 four
// lanes, AVX2 eight) with the effect kernels of the same width, and as a reference on the SSE2
// voices with the effects saturating through the C library's tanh one sample at a time, as they
// first did; side by side.
#include "../synth/LanePathForBenchmark.h"
#include "RealTime.h"
#include "TindervaleProcessor.h"

#include <juce_events/juce_events.h>

#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;
// One pass of the MIDI schedule; a multiple of every block size measured.
constexpr int kCycleSamples = 1 << 16;

void setPlain (TindervaleProcessor& processor, const char* id, float value)
{
    auto* p = processor.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// Everything that costs: eight voices of three audible band-limited oscillators each, pink
// noise, full drift, modulation, glide, heavy filter, and both effects at their busiest.
void worstCasePatch (TindervaleProcessor& processor)
{
    setPlain (processor, "voiceMode", 1.0f);
    setPlain (processor, "osc1Wave", 3.0f);
    setPlain (processor, "osc2Wave", 4.0f);
    setPlain (processor, "osc3Wave", 5.0f);
    setPlain (processor, "osc1Level", 0.8f);
    setPlain (processor, "osc2Level", 0.7f);
    setPlain (processor, "osc3Level", 0.6f);
    setPlain (processor, "noise", 0.5f);
    setPlain (processor, "noiseColor", 1.0f);
    setPlain (processor, "drift", 1.0f);
    setPlain (processor, "modAmount", 1.0f);
    setPlain (processor, "lfoWave", 2.0f);
    setPlain (processor, "glide", 0.1f);
    setPlain (processor, "emphasis", 0.9f);
    setPlain (processor, "drive", 1.0f);
    setPlain (processor, "aSustain", 1.0f);
    setPlain (processor, "dlyOn", 1.0f);
    setPlain (processor, "dlyFeedback", 1.0f);
    setPlain (processor, "dlyWow", 1.0f);
    setPlain (processor, "rvbOn", 1.0f);
    setPlain (processor, "rvbDecay", 1.0f);
}

// Eight held notes, one of them struck again every 4096 samples, the pitch and mod wheels
// moving every 1024.
juce::MidiBuffer schedule()
{
    juce::MidiBuffer midi;
    const int chord[] = { 36, 43, 48, 52, 55, 60, 64, 67 };
    for (int note : chord)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
    for (int t = 1024, i = 0; t < kCycleSamples; t += 1024, ++i)
    {
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + ((i * 1500) % 6000) - 3000), t);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, (i * 13) % 128), t);
        if (t % 4096 == 0)
        {
            const int note = chord[i % 8];
            midi.addEvent (juce::MidiMessage::noteOff (1, note), t);
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), t);
        }
    }
    return midi;
}

void processorAtBlockSize (benchmark::State& state, LanePath path, EffectLanes effectLanes)
{
    const int blockSize = static_cast<int> (state.range (0));
    const LanePathForBenchmark lanes (state, path, effectLanes);

    TindervaleProcessor processor;
    worstCasePatch (processor);
    processor.prepareToPlay (kSampleRate, blockSize);

    const auto events = schedule();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    int position = 0;
    for (auto _ : state)
    {
        midi.clear();
        midi.addEvents (events, position, blockSize, -position);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        position = (position + blockSize) % kCycleSamples;
    }

    if (processor.activeVoices.load() != 8)
        state.SkipWithError ("the patch did not keep eight voices sounding");
    tinderbench::reportRealTime (state, blockSize / kSampleRate);
}

// As a host plays a busy preset: "Pluck" with the echo switched on besides its spring, at 48 kHz
// in blocks of 512, an eight-note chord struck every 2 s and let go after 1 s.
void pluckChords (benchmark::State& state, LanePath path, EffectLanes effectLanes)
{
    constexpr int kBlockSize = 512;
    constexpr int kChordSamples = 96000;
    const LanePathForBenchmark lanes (state, path, effectLanes);

    TindervaleProcessor processor;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        if (processor.getProgramName (i) == "Pluck")
            processor.setCurrentProgram (i);
    setPlain (processor, "dlyOn", 1.0f);
    processor.prepareToPlay (kSampleRate, kBlockSize);

    juce::AudioBuffer<float> buffer (2, kBlockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    const int chord[] = { 48, 52, 55, 59, 62, 64, 67, 71 };
    int position = 0; // within the chord's cycle
    for (auto _ : state)
    {
        midi.clear();
        const auto at = [&] (int sample) { return (sample - position + kChordSamples) % kChordSamples; };
        for (int note : chord)
        {
            if (at (0) < kBlockSize)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), at (0));
            if (at (kChordSamples / 2) < kBlockSize)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), at (kChordSamples / 2));
        }
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        position = (position + kBlockSize) % kChordSamples;
    }
    tinderbench::reportRealTime (state, kBlockSize / kSampleRate);
}
} // namespace

BENCHMARK_CAPTURE (processorAtBlockSize, Reference, LanePath::sse2, EffectLanes::reference)->Arg (64)->Arg (512)->Arg (2048)->MinTime (2.0);
BENCHMARK_CAPTURE (processorAtBlockSize, SSE2, LanePath::sse2, EffectLanes::sse2)->Arg (64)->Arg (512)->Arg (2048)->MinTime (2.0);
BENCHMARK_CAPTURE (processorAtBlockSize, AVX2, LanePath::avx2, EffectLanes::avx2)->Arg (64)->Arg (512)->Arg (2048)->MinTime (2.0);
BENCHMARK_CAPTURE (pluckChords, Reference, LanePath::sse2, EffectLanes::reference)->MinTime (2.0);
BENCHMARK_CAPTURE (pluckChords, SSE2, LanePath::sse2, EffectLanes::sse2)->MinTime (2.0);
BENCHMARK_CAPTURE (pluckChords, AVX2, LanePath::avx2, EffectLanes::avx2)->MinTime (2.0);
