#pragma once
// The Sweep filter pedal: the pedal framework's processor with the Sweep's parameters, presets and
// panel, running SweepEngine with the LFO free or locked to the host's tempo and bar.

#include "SweepEngine.h"
#include "SweepParameters.h"
#include "pedal/Processor.h"

#include <array>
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

    // Raw values of the parameters in host order, resolved once at construction.
    std::array<std::atomic<float>*, sweep::kParameterIds.size()> raw {};
};
