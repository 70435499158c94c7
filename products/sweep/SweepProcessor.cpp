/*
 * Connects the host side to the engine: for each block the parameter values are read into a
 * SweepParams, the engine filters the audio in place, and its light level is published. The raw
 * pointers must be resolved before the first block, since readParams dereferences them unchecked.
 */
#include "SweepProcessor.h"

#include "SweepParameters.h"

SweepProcessor::SweepProcessor()
    : pedal::Processor ("Tindervale Sweep", sweep::pedalInfo(), sweep::createParameterLayout(), sweep::createPresets())
{
    raw = pedal::rawParameterValues (parameters, sweep::kParameterIds);

    // Ready before any host preparation.
    prepare (getPreparedSampleRate(), getPreparedBlockSize());
}

SweepProcessor::~SweepProcessor() = default;

// The block size is ignored because the engine keeps only scalars and needs no buffer sized to it.
void SweepProcessor::prepare (double sampleRate, int)
{
    engine.prepare (sampleRate);
}

SweepParams SweepProcessor::readParams (const pedal::TransportInfo& transport) const noexcept
{
    SweepParams p;
    // Each value is a separate atomic load, so a change made meanwhile may reach only some fields
    // of this block.
    const auto value = [this] (std::size_t index) { return raw[index]->load(); };
    // The 3 here and the 4 for shape must equal the number of choices in the layout.
    p.mode = pedal::choiceIndex (value (sweep::parameterIndex ("mode")), 3);
    p.cutoff = value (sweep::parameterIndex ("cutoff"));
    p.resonance = value (sweep::parameterIndex ("resonance"));
    p.envelope = value (sweep::parameterIndex ("envelope"));
    p.sens = value (sweep::parameterIndex ("sens"));
    const auto timing = sweep::lfoTiming (value (sweep::parameterIndex ("sync")), value (sweep::parameterIndex ("rate")), transport);
    p.rate = timing.rate;
    p.syncPhase = timing.syncPhase;
    p.depth = value (sweep::parameterIndex ("depth"));
    p.shape = pedal::choiceIndex (value (sweep::parameterIndex ("shape")), 4);
    p.drive = value (sweep::parameterIndex ("drive"));
    p.mix = value (sweep::parameterIndex ("mix"));
    p.output = value (sweep::parameterIndex ("output"));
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
    // Published again so that the light does not keep a level from before the reset.
    lightLevel.store (engine.getLight());
    return true;
}
