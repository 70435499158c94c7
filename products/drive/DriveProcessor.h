#pragma once
// The Drive distortion pedal: the pedal framework's processor with the Drive's parameters, presets
// and panel, running DriveEngine around a four-times oversampler.

#include "DriveEngine.h"
#include "DriveParameters.h"
#include "pedal/Processor.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

class DriveProcessor final : public pedal::Processor
{
public:
    DriveProcessor();
    ~DriveProcessor() override;

    double getTailLengthSeconds() const override { return 0.05; }
    void prepare (double sampleRate, int maximumBlockSize) override;
    void process (float* left, float* right, int numSamples, const pedal::TransportInfo& transport) override;
    bool resetIfNotFinite() noexcept override;

private:
    using Oversampler = juce::dsp::Oversampling<float>;

    DriveParams readParams() const noexcept;

    DriveEngine engine;
    // One oversampler per channel count, both built in prepare: a host may hand a mono block to
    // a stereo layout and the oversampler's channel count is fixed at construction.
    std::array<std::unique_ptr<Oversampler>, 2> oversampling;

    // Raw values of the parameters in host order, resolved once at construction.
    std::array<std::atomic<float>*, drive::kParameterIds.size()> raw {};
};
