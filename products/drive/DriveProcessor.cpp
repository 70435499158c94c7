#include "DriveProcessor.h"

#include "DriveParameters.h"
#include "EffectMath.h"

#include <algorithm>

namespace
{
// The processor runs from construction on, before any host preparation, and reports its latency
// from the start: it is built for a common setting until the host says otherwise.
constexpr double kInitialSampleRate = 48000.0;
constexpr int kInitialBlockSize = 512;
constexpr std::size_t kOversamplingExponent = 2; // two 2x stages
// Blocks are taken in chunks of at most this many samples whatever the host announces: the
// result does not depend on the chunking, and an announced size in the millions would otherwise
// size the oversampler (four times over, past the range of its int sample counts) and the
// engine's buffers for it.
constexpr int kMaxChunkSamples = 8192;
} // namespace

DriveProcessor::DriveProcessor()
    : pedal::Processor (drive::pedalInfo(), drive::createParameterLayout(), drive::createPresets())
{
    mode = parameters.getRawParameterValue ("mode");
    drive = parameters.getRawParameterValue ("drive");
    tone = parameters.getRawParameterValue ("tone");
    level = parameters.getRawParameterValue ("level");
    mix = parameters.getRawParameterValue ("mix");
    bias = parameters.getRawParameterValue ("bias");
    lowKeep = parameters.getRawParameterValue ("lowkeep");
    gate = parameters.getRawParameterValue ("gate");
    bits = parameters.getRawParameterValue ("bits");
    crushRate = parameters.getRawParameterValue ("crushrate");
    autoLevel = parameters.getRawParameterValue ("autolevel");

    build (kInitialSampleRate, kInitialBlockSize);
}

DriveProcessor::~DriveProcessor() = default;

void DriveProcessor::prepare (double sampleRate, int newMaximumBlockSize)
{
    // A host announcing no usable rate or no block size leaves the last usable one in force: the
    // chunk loop needs a positive chunk and the filters a rate they can be designed for.
    build (effect_math::isUsableSampleRate (sampleRate) ? sampleRate : preparedSampleRate,
           newMaximumBlockSize > 0 ? std::min (newMaximumBlockSize, kMaxChunkSamples) : maximumBlockSize);
}

void DriveProcessor::build (double sampleRate, int newMaximumBlockSize)
{
    for (std::size_t channels = 1; channels <= oversampling.size(); ++channels)
    {
        auto next = std::make_unique<Oversampler> (channels, kOversamplingExponent,
                                                   Oversampler::filterHalfBandFIREquiripple, true, true);
        next->initProcessing (static_cast<std::size_t> (newMaximumBlockSize));
        oversampling[channels - 1] = std::move (next);
    }

    const int latency = juce::roundToInt (oversampling[1]->getLatencyInSamples());
    if (latency != getLatencySamples())
        setLatencySamples (latency);

    engine.prepare (sampleRate, latency, newMaximumBlockSize);
    maximumBlockSize = newMaximumBlockSize;
    preparedSampleRate = sampleRate;
}

DriveParams DriveProcessor::readParams() const noexcept
{
    DriveParams p;
    const float rawMode = mode->load();
    p.mode = rawMode >= 0.0f ? static_cast<int> (std::min (rawMode, 3.0f)) : 0;
    p.drive = drive->load();
    p.tone = tone->load();
    p.bias = bias->load();
    p.lowKeep = lowKeep->load();
    p.bits = bits->load();
    p.crushRate = crushRate->load();
    p.gate = gate->load();
    p.level = level->load();
    p.mix = mix->load();
    p.autoLevel = autoLevel->load() > 0.5f;
    p.engaged = ! isBypassed();
    return p;
}

void DriveProcessor::process (float* left, float* right, int numSamples, const pedal::TransportInfo&)
{
    const auto params = readParams();
    const std::size_t numChannels = right != nullptr ? 2 : 1;
    auto& oversampler = *oversampling[numChannels - 1];
    const int chunkLimit = std::min (maximumBlockSize, engine.capacity());

    for (int offset = 0; offset < numSamples; offset += chunkLimit)
    {
        const int length = std::min (chunkLimit, numSamples - offset);
        float* chunk[2] = { left + offset, right != nullptr ? right + offset : nullptr };

        engine.processPre (chunk[0], chunk[1], length, params);

        juce::dsp::AudioBlock<float> block (chunk, numChannels, static_cast<std::size_t> (length));
        auto up = oversampler.processSamplesUp (block);
        engine.processShaper (up.getChannelPointer (0), numChannels > 1 ? up.getChannelPointer (1) : nullptr,
                              static_cast<int> (up.getNumSamples()), params);
        oversampler.processSamplesDown (block);

        engine.processPost (chunk[0], chunk[1], length, params);

        // A fault that reached a filter state would ring for ever; start clean instead.
        if (! engine.hasFiniteState())
        {
            engine.reset();
            oversampler.reset();
            block.clear();
        }
    }

    lightLevel.store (engine.getLight());
}
