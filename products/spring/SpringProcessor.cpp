/*
 * Connects SpringEngine to the pedal framework. The constructor keeps pointers to the live
 * parameter values and prepares the engine; each block then reads those values into one
 * SpringParams, runs the engine in place and publishes its tail level for the light.
 */
#include "SpringProcessor.h"

#include "SpringParameters.h"
#include "pedal/Parameters.h"

SpringProcessor::SpringProcessor()
    : pedal::Processor ("Tindervale Spring", spring::pedalInfo(), spring::createParameterLayout(),
                        spring::createPresets())
{
    // These IDs must match the layout's: an unknown one gives a null pointer, which readParams
    // would dereference.
    type = parameters.getRawParameterValue ("type");
    decay = parameters.getRawParameterValue ("decay");
    predelay = parameters.getRawParameterValue ("predelay");
    tone = parameters.getRawParameterValue ("tone");
    mod = parameters.getRawParameterValue ("mod");
    lowcut = parameters.getRawParameterValue ("lowcut");
    width = parameters.getRawParameterValue ("width");
    mix = parameters.getRawParameterValue ("mix");
    output = parameters.getRawParameterValue ("output");
    freeze = parameters.getRawParameterValue ("freeze");

    // Ready before any host preparation.
    prepare (getPreparedSampleRate(), getPreparedBlockSize());
}

SpringProcessor::~SpringProcessor() = default;

void SpringProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    engine.prepare (sampleRate, maximumBlockSize);
}

SpringParams SpringProcessor::readParams() const noexcept
{
    SpringParams p;
    // The 4 is the number of types in the layout's list and has to grow with it.
    p.type = pedal::choiceIndex (type->load(), 4);
    p.decay = decay->load();
    p.predelay = predelay->load();
    p.tone = tone->load();
    p.mod = mod->load();
    p.lowcut = lowcut->load();
    p.width = width->load();
    p.mix = mix->load();
    p.outputDb = output->load();
    // The switch is stored as a float, 0 or 1, hence the threshold halfway.
    p.freeze = freeze->load() > 0.5f;
    p.engaged = isEngaged();
    return p;
}

void SpringProcessor::process (float* left, float* right, int numSamples, const pedal::TransportInfo&)
{
    engine.process (left, right, numSamples, readParams());
    lightLevel.store (engine.getTailLevel());
}

bool SpringProcessor::resetIfNotFinite() noexcept
{
    // True is returned only when the engine was reset, which cuts off a ringing tail.
    if (engine.hasFiniteState())
        return false;
    engine.reset();
    return true;
}
