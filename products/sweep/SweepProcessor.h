#pragma once
// The Sweep filter pedal: the pedal framework's processor with the Sweep's parameters, presets and
// panel, running SweepEngine with the LFO free or locked to the host's tempo and bar.

#include "SweepEngine.h"
#include "pedal/Processor.h"

#include <atomic>

class SweepProcessor final : public pedal::Processor
{
public:
    SweepProcessor();
    ~SweepProcessor() override;

    double getTailLengthSeconds() const override { return 0.1; }
    void prepare (double sampleRate, int maximumBlockSize) override;
    void process (float* left, float* right, int numSamples, const pedal::TransportInfo& transport) override;
    bool resetIfNotFinite() noexcept override;

private:
    SweepParams readParams (const pedal::TransportInfo& transport) const noexcept;

    SweepEngine engine;

    std::atomic<float>* mode = nullptr;
    std::atomic<float>* cutoff = nullptr;
    std::atomic<float>* resonance = nullptr;
    std::atomic<float>* envelope = nullptr;
    std::atomic<float>* sens = nullptr;
    std::atomic<float>* sync = nullptr;
    std::atomic<float>* rate = nullptr;
    std::atomic<float>* depth = nullptr;
    std::atomic<float>* shape = nullptr;
    std::atomic<float>* drive = nullptr;
    std::atomic<float>* mix = nullptr;
    std::atomic<float>* output = nullptr;
};
