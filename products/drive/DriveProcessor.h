#pragma once
// The Drive distortion pedal: the pedal framework's processor with the Drive's parameters, presets
// and panel, running DriveEngine around a four-times oversampler.

#include "DriveEngine.h"
#include "DriveOversampling.h"
#include "DriveParameters.h"
#include "HalfBandOversampler.h"
#include "pedal/Processor.h"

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

    // Which implementation of the oversampling filters runs. Both filter alike; JUCE's is kept as
    // the reference the polyphase one is measured against (in the tests and the benchmark).
    // Prepares again, so call it from the message thread, never while the pedal is processing.
    enum class OversamplingPath
    {
        polyphase,
        juce
    };
    void setOversamplingPath (OversamplingPath path);

private:
    DriveParams readParams() const noexcept;

    DriveEngine engine;
    // One oversampler per channel count, both prepared: a host may hand a mono block to a stereo
    // layout, and an oversampler's channel count is fixed when it is prepared.
    std::array<HalfBandOversampler, 2> oversampling;
    OversamplingPath oversamplingPath = OversamplingPath::polyphase;
    // Built only while the JUCE path is chosen.
    std::array<std::unique_ptr<juce::dsp::Oversampling<float>>, 2> reference;

    // Raw values of the parameters in host order, resolved once at construction.
    std::array<std::atomic<float>*, drive::kParameterIds.size()> raw {};
};
