/*
 * Runs the distortion engine in three stages: a pre stage at the host rate, the shaper at the
 * oversampled rate, and a post stage back at the host rate. Preparation sizes the oversamplers and
 * the engine and reports the latency, so it has to come before the first block. Each block takes
 * one snapshot of the parameters and hands it to all three stages. The oversampling path is chosen
 * during preparation, and processing follows from which objects exist.
 */
#include "DriveProcessor.h"

#include "DriveParameters.h"

// The shaper is handed kFactor times the block's samples, so the engine's own factor has to agree.
static_assert (DriveEngine::kOversamplingFactor == HalfBandOversampler::kFactor);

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
    const auto design = drive::designOversamplingFilters();
    for (std::size_t channels = 1; channels <= oversampling.size(); ++channels)
    {
        oversampling[channels - 1].prepare (design, static_cast<int> (channels), maximumBlockSize);
        auto& juceOversampler = reference[channels - 1];
        // Dropping the old object comes first: a null pointer here is what sends process() down
        // the polyphase path.
        juceOversampler.reset();
        if (oversamplingPath == OversamplingPath::juce)
        {
            juceOversampler = drive::makeReferenceOversampler (channels);
            juceOversampler->initProcessing (static_cast<std::size_t> (maximumBlockSize));
        }
    }

    // The stereo instance's latency stands for both channel counts, so a mono block does not
    // change what the host is told.
    const int latency = oversamplingPath == OversamplingPath::juce
                            ? juce::roundToInt (reference[1]->getLatencyInSamples())
                            : oversampling[1].getLatency();
    if (latency != getLatencySamples())
        setLatencySamples (latency);

    // Comes last because the engine needs the latency just worked out.
    engine.prepare (sampleRate, latency, maximumBlockSize);
}

void DriveProcessor::setOversamplingPath (OversamplingPath path)
{
    oversamplingPath = path;
    prepare (getPreparedSampleRate(), getPreparedBlockSize());
}

// Loads each value once, so a knob moved during a block takes effect in the next one.
DriveParams DriveProcessor::readParams() const noexcept
{
    DriveParams p;
    const auto value = [this] (std::size_t index) { return raw[index]->load(); };
    p.mode = pedal::choiceIndex (value (drive::parameterIndex ("mode")), 4);
    p.drive = value (drive::parameterIndex ("drive"));
    p.tone = value (drive::parameterIndex ("tone"));
    p.bias = value (drive::parameterIndex ("bias"));
    p.lowKeep = value (drive::parameterIndex ("lowkeep"));
    p.bits = value (drive::parameterIndex ("bits"));
    p.crushRate = value (drive::parameterIndex ("crushrate"));
    p.gate = value (drive::parameterIndex ("gate"));
    p.level = value (drive::parameterIndex ("level"));
    p.mix = value (drive::parameterIndex ("mix"));
    // The switch is stored as a float, so 0.5 splits off from on.
    p.autoLevel = value (drive::parameterIndex ("autolevel")) > 0.5f;
    p.engaged = isEngaged();
    return p;
}

void DriveProcessor::process (float* left, float* right, int numSamples, const pedal::TransportInfo&)
{
    // The framework hands at most the prepared block size, which the engine and oversampler hold.
    const auto params = readParams();
    // A null right channel means mono, which selects element 0 of either array.
    const std::size_t numChannels = right != nullptr ? 2 : 1;

    engine.processPre (left, right, numSamples, params);

    if (auto* juceOversampler = reference[numChannels - 1].get())
    {
        float* channels[2] = { left, right };
        juce::dsp::AudioBlock<float> block (channels, numChannels, static_cast<std::size_t> (numSamples));
        auto up = juceOversampler->processSamplesUp (block);
        engine.processShaper (up.getChannelPointer (0), numChannels > 1 ? up.getChannelPointer (1) : nullptr,
                              static_cast<int> (up.getNumSamples()), params);
        juceOversampler->processSamplesDown (block);
    }
    else
    {
        auto& oversampler = oversampling[numChannels - 1];
        oversampler.processUp (left, right, numSamples);
        // With a factor of 4, 64 host samples reach the shaper as 256.
        engine.processShaper (oversampler.getOversampled (0), numChannels > 1 ? oversampler.getOversampled (1) : nullptr,
                              HalfBandOversampler::kFactor * numSamples, params);
        oversampler.processDown (left, right, numSamples);
    }

    engine.processPost (left, right, numSamples, params);
    lightLevel.store (engine.getLight());
}

// Returns true only when it had to clear something.
bool DriveProcessor::resetIfNotFinite() noexcept
{
    // A fault that reached a filter state would ring for ever; start clean instead.
    if (engine.hasFiniteState())
        return false;
    engine.reset();
    // The oversamplers' filters keep history too, so clearing the engine alone could let a bad
    // value back in.
    for (auto& oversampler : oversampling)
        oversampler.reset();
    for (auto& juceOversampler : reference)
        if (juceOversampler != nullptr)
            juceOversampler->reset();
    return true;
}
