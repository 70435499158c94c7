#include "SweepProcessor.h"

#include "SweepParameters.h"

#include <algorithm>

namespace
{
// A choice parameter's raw value as its index; NaN and values below the list count as its first
// entry, values above it as its last.
int choiceIndex (float raw, int count) noexcept
{
    return raw >= 0.0f ? static_cast<int> (std::min (raw, static_cast<float> (count - 1))) : 0;
}
} // namespace

SweepProcessor::SweepProcessor()
    : pedal::Processor ("Tindervale Sweep", sweep::pedalInfo(), sweep::createParameterLayout(), sweep::createPresets())
{
    mode = parameters.getRawParameterValue ("mode");
    cutoff = parameters.getRawParameterValue ("cutoff");
    resonance = parameters.getRawParameterValue ("resonance");
    envelope = parameters.getRawParameterValue ("envelope");
    sens = parameters.getRawParameterValue ("sens");
    sync = parameters.getRawParameterValue ("sync");
    rate = parameters.getRawParameterValue ("rate");
    depth = parameters.getRawParameterValue ("depth");
    shape = parameters.getRawParameterValue ("shape");
    drive = parameters.getRawParameterValue ("drive");
    mix = parameters.getRawParameterValue ("mix");
    output = parameters.getRawParameterValue ("output");

    prepare (getPreparedSampleRate(), getPreparedBlockSize());
}

SweepProcessor::~SweepProcessor() = default;

void SweepProcessor::prepare (double sampleRate, int)
{
    engine.prepare (sampleRate);
}

SweepParams SweepProcessor::readParams (const pedal::TransportInfo& transport) const noexcept
{
    SweepParams p;
    p.mode = choiceIndex (mode->load(), 3);
    p.cutoff = cutoff->load();
    p.resonance = resonance->load();
    p.envelope = envelope->load();
    p.sens = sens->load();
    const auto timing = sweep::lfoTiming (sync->load(), rate->load(), transport);
    p.rate = timing.rate;
    p.syncPhase = timing.syncPhase;
    p.depth = depth->load();
    p.shape = choiceIndex (shape->load(), 4);
    p.drive = drive->load();
    p.mix = mix->load();
    p.output = output->load();
    p.engaged = isEngaged();
    return p;
}

void SweepProcessor::process (float* left, float* right, int numSamples, const pedal::TransportInfo& transport)
{
    engine.process (left, right, numSamples, readParams (transport));
    lightLevel.store (engine.getLight());
}

bool SweepProcessor::resetIfNotFinite() noexcept
{
    if (engine.hasFiniteState())
        return false;
    engine.reset();
    lightLevel.store (engine.getLight());
    return true;
}
