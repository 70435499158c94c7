// Pulse as a host runs it, at 48 kHz with a moving transport: processBlock idle at the defaults,
// with the seed automated every block (a new pattern each block), and dense (1/32 at 400 bpm, 32
// steps, mutate 1, 4096-sample blocks). Reported as a real-time factor and as blocks per second;
// the generator and the sequencer are measured alone beside them.
#include "MovingPlayHead.h"
#include "PatternSequencer.h"
#include "PulseProcessor.h"
#include "RealTime.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
// Each Pulse benchmark hands a Scenario to runProcessor, which prepares one processor, sets its
// parameters, attaches a transport and times processBlock in a loop, so state carries over from
// block to block. The generator and sequencer benchmarks bypass the processor and fill in the
// snapshots they need themselves. kSampleRate turns block lengths into seconds and tempo into
// beats per sample.
constexpr double kSampleRate = 48000.0;

struct Scenario
{
    int blockSize;
    double bpm;
    bool automateSeed;
    bool dense;
};

void setPlain (PulseProcessor& processor, const char* id, float value)
{
    // setValueNotifyingHost takes a normalised value, so the plain one goes through the
    // parameter's own range first. The id must name an existing parameter, since an unknown one
    // yields null.
    auto* p = processor.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

void runProcessor (benchmark::State& state, Scenario s)
{
    PulseProcessor processor;
    processor.prepareToPlay (kSampleRate, s.blockSize);
    if (s.dense)
    {
        setPlain (processor, "rate", 3.0f);
        setPlain (processor, "steps", 32.0f);
        setPlain (processor, "mutate", 1.0f);
    }
    tindertest::MovingPlayHead head (kSampleRate, { .bpm = s.bpm });
    processor.setPlayHead (&head);
    juce::AudioBuffer<float> buffer (2, s.blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    auto* seed = processor.parameters.getRawParameterValue ("seed");
    int block = 0;
    for (auto _ : state)
    {
        // Cycles through 1 to 9999: block 0 gives 1, block 9998 gives 9999, block 9999 gives 1
        // again.
        if (s.automateSeed)
            seed->store (static_cast<float> (1 + block % 9999));
        // Emptied each time, or the last block's events would come back in as input.
        midi.clear();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (midi.getNumEvents());
        head.advance (s.blockSize);
        ++block;
    }
    // The head, declared after the processor, is destroyed before it, so the processor must let go
    // of the pointer first.
    processor.setPlayHead (nullptr);
    tinderbench::reportRealTime (state, s.blockSize / kSampleRate);
    state.counters["blocks_per_s"] = benchmark::Counter (static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PulseIdle (benchmark::State& state) { runProcessor (state, { 512, 120.0, false, false }); }
void BM_PulseSeedEveryBlock (benchmark::State& state) { runProcessor (state, { 512, 120.0, true, false }); }
void BM_PulseDense (benchmark::State& state) { runProcessor (state, { 4096, 400.0, false, true }); }

void BM_GeneratePattern (benchmark::State& state)
{
    pulse::PatternSnapshot snapshot;
    snapshot.steps = 32;
    for (auto _ : state)
    {
        // Steps the seed within 1 to 9999, with 9999 wrapping to 1, so consecutive calls get
        // different snapshots.
        snapshot.seed = snapshot.seed % 9999 + 1;
        benchmark::DoNotOptimize (pulse::generatePattern (snapshot));
    }
}

// The sequencer alone in the dense scenario.
void BM_SequencerDense (benchmark::State& state)
{
    pulse::PatternSnapshot pattern;
    pattern.steps = 32;
    pulse::PatternSequencer sequencer;
    sequencer.basePattern = sequencer.workingPattern = pulse::generatePattern (pattern);
    pulse::PerformanceSnapshot performance;
    performance.stepBeats = 0.125;
    performance.mutate = 1.0f;
    std::vector<pulse::PulseEvent> events;
    pulse::PatternSequencer::reserve (events);
    constexpr int kBlock = 4096;
    // Beats per sample at 400 bpm: a 0.125-beat step lasts 900 samples, so a block of 4096 spans
    // about 4.55 steps.
    const double ppqPerSample = 400.0 / 60.0 / kSampleRate;
    double ppq = 0.0;
    for (auto _ : state)
    {
        sequencer.process (true, ppq, ppqPerSample, kBlock, performance, events);
        benchmark::DoNotOptimize (events.data());
        ppq += kBlock * ppqPerSample;
    }
    tinderbench::reportRealTime (state, kBlock / kSampleRate);
}
} // namespace

BENCHMARK (BM_PulseIdle);
BENCHMARK (BM_PulseSeedEveryBlock);
BENCHMARK (BM_PulseDense);
BENCHMARK (BM_GeneratePattern);
BENCHMARK (BM_SequencerDense);
