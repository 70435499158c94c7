#include "DriveProcessor.h"

#include "DriveParameters.h"

#include <algorithm>

namespace
{
constexpr std::size_t kOversamplingExponent = 2; // two 2x stages
} // namespace

DriveProcessor::DriveProcessor()
    : pedal::Processor ("Tindervale Drive", drive::pedalInfo(), drive::createParameterLayout(), drive::createPresets())
{
    raw = pedal::rawParameterValues (parameters, drive::kParameterIds);

    // Ready, and reporting its latency, before any host preparation.
    prepare (getPreparedSampleRate(), getPreparedBlockSize());
}

DriveProcessor::~DriveProcessor() = default;

void DriveProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    for (std::size_t channels = 1; channels <= oversampling.size(); ++channels)
    {
        auto next = std::make_unique<Oversampler> (channels, kOversamplingExponent,
                                                   Oversampler::filterHalfBandFIREquiripple, true, true);
        next->initProcessing (static_cast<std::size_t> (maximumBlockSize));
        oversampling[channels - 1] = std::move (next);
    }

    const int latency = juce::roundToInt (oversampling[1]->getLatencyInSamples());
    if (latency != getLatencySamples())
        setLatencySamples (latency);

    engine.prepare (sampleRate, latency, maximumBlockSize);
}

DriveParams DriveProcessor::readParams() const noexcept
{
    DriveParams p;
    const auto value = [this] (std::size_t index) { return raw[index]->load(); };
    const float rawMode = value (drive::parameterIndex ("mode"));
    p.mode = rawMode >= 0.0f ? static_cast<int> (std::min (rawMode, 3.0f)) : 0;
    p.drive = value (drive::parameterIndex ("drive"));
    p.tone = value (drive::parameterIndex ("tone"));
    p.bias = value (drive::parameterIndex ("bias"));
    p.lowKeep = value (drive::parameterIndex ("lowkeep"));
    p.bits = value (drive::parameterIndex ("bits"));
    p.crushRate = value (drive::parameterIndex ("crushrate"));
    p.gate = value (drive::parameterIndex ("gate"));
    p.level = value (drive::parameterIndex ("level"));
    p.mix = value (drive::parameterIndex ("mix"));
    p.autoLevel = value (drive::parameterIndex ("autolevel")) > 0.5f;
    p.engaged = isEngaged();
    return p;
}

void DriveProcessor::process (float* left, float* right, int numSamples, const pedal::TransportInfo&)
{
    // The framework hands at most the prepared block size, which the engine and oversampler hold.
    const auto params = readParams();
    const std::size_t numChannels = right != nullptr ? 2 : 1;
    float* channels[2] = { left, right };

    engine.processPre (left, right, numSamples, params);

    juce::dsp::AudioBlock<float> block (channels, numChannels, static_cast<std::size_t> (numSamples));
    auto up = oversampling[numChannels - 1]->processSamplesUp (block);
    engine.processShaper (up.getChannelPointer (0), numChannels > 1 ? up.getChannelPointer (1) : nullptr,
                          static_cast<int> (up.getNumSamples()), params);
    oversampling[numChannels - 1]->processSamplesDown (block);

    engine.processPost (left, right, numSamples, params);
    lightLevel.store (engine.getLight());
}

bool DriveProcessor::resetIfNotFinite() noexcept
{
    // A fault that reached a filter state would ring for ever; start clean instead.
    if (engine.hasFiniteState())
        return false;
    engine.reset();
    for (auto& oversampler : oversampling)
        oversampler->reset();
    return true;
}
