#pragma once
// The Spring reverb pedal: the pedal framework's processor with the Spring's parameters, presets
// and panel, running SpringEngine.

#include "SpringEngine.h"
#include "pedal/Processor.h"

#include <atomic>

class SpringProcessor final : public pedal::Processor
{
public:
    SpringProcessor();
    ~SpringProcessor() override;

    // Hosts keep processing this long after the input stops, so the longest tail rings out.
    double getTailLengthSeconds() const override { return 20.0; }
    void prepare (double sampleRate, int maximumBlockSize) override;
    void process (float* left, float* right, int numSamples, const pedal::TransportInfo& transport) override;
    bool resetIfNotFinite() noexcept override;

private:
    SpringParams readParams() const noexcept;

    SpringEngine engine;

    std::atomic<float>* type = nullptr;
    std::atomic<float>* decay = nullptr;
    std::atomic<float>* predelay = nullptr;
    std::atomic<float>* tone = nullptr;
    std::atomic<float>* mod = nullptr;
    std::atomic<float>* lowcut = nullptr;
    std::atomic<float>* width = nullptr;
    std::atomic<float>* mix = nullptr;
    std::atomic<float>* output = nullptr;
    std::atomic<float>* freeze = nullptr;
};
