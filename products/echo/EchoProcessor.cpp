#include "EchoProcessor.h"

#include "EchoEditor.h"
#include "EchoParameters.h"
#include "pedal/BusLayout.h"
#include "pedal/Bypass.h"
#include "pedal/Parameters.h"
#include "pedal/Programs.h"
#include "pedal/TransportInfo.h"

#include <cmath>

namespace
{
const juce::Identifier kStateType { "ECHO" };


void setPlainValue (juce::RangedAudioParameter& parameter, float plain)
{
    const auto& range = parameter.getNormalisableRange();
    parameter.setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plain)));
}
} // namespace

EchoProcessor::EchoProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, kStateType, echo::createParameterLayout())
{
    bypassParameter = pedal::findBypassParameter (parameters);
    modeValue = parameters.getRawParameterValue ("mode");
    syncValue = parameters.getRawParameterValue ("sync");
    timeValue = parameters.getRawParameterValue ("time");
    feedbackValue = parameters.getRawParameterValue ("feedback");
    toneValue = parameters.getRawParameterValue ("tone");
    wowValue = parameters.getRawParameterValue ("wow");
    widthValue = parameters.getRawParameterValue ("width");
    mixValue = parameters.getRawParameterValue ("mix");
    outputValue = parameters.getRawParameterValue ("output");
    holdValue = parameters.getRawParameterValue ("hold");
    bypassValue = parameters.getRawParameterValue (pedal::kBypassParameterId);

    // A new instance sounds like its first program, not like the parameters' defaults.
    if (! echo::getPresets().empty())
        setCurrentProgram (0);
}

EchoProcessor::~EchoProcessor() = default;

const juce::String EchoProcessor::getName() const
{
    return "Tindervale Echo";
}

void EchoProcessor::prepareToPlay (double sampleRate, int)
{
    engine.prepare (sampleRate);
}

void EchoProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    midi.clear();

    const int numSamples = buffer.getNumSamples();
    const auto [left, right] = pedal::prepareChannels (buffer, getTotalNumInputChannels(), getTotalNumOutputChannels());
    if (left == nullptr)
        return;

    const auto transport = pedal::readTransport (getPlayHead());

    EchoParams p;
    p.mode = pedal::choiceIndex (modeValue->load(), echo::getModeChoices().size());
    const int sync = echo::syncIndexOf (syncValue->load());
    p.timeMs = static_cast<float> (echo::syncedTimeMs (sync, timeValue->load(), transport.bpm, transport.numerator,
                                                       transport.denominator));
    p.feedback = feedbackValue->load();
    p.tone = toneValue->load();
    p.wow = wowValue->load();
    p.width = widthValue->load();
    p.mix = mixValue->load();
    p.outputDb = outputValue->load();
    p.hold = holdValue->load() > 0.5f;
    p.engaged = bypassValue->load() < 0.5f;

    engine.process (left, right, numSamples, p);

    // One flash per delay period, synced or free, bypassed or not (the editor hides it then). A
    // period counts as ended in the block that ends within half a sample of it: ten blocks of 480
    // add up to just below 1 of a 4800-sample period in double, and a time knob set to 100 ms
    // holds 100.00002. What is left over, below 0 or not, carries into the next period.
    const double period = std::max (engine.getDelaySamples(), 1.0);
    tempoPhase += static_cast<double> (numSamples) / period;
    const double halfSample = 0.5 / period;
    if (tempoPhase + halfSample >= 1.0)
    {
        tempoPhase -= std::floor (tempoPhase + halfSample);
        tempoFlash.exchange (1.0f);
    }
}

juce::AudioProcessorParameter* EchoProcessor::getBypassParameter() const
{
    return bypassParameter;
}

juce::AudioProcessorEditor* EchoProcessor::createEditor()
{
    return new EchoEditor (*this);
}

int EchoProcessor::getNumPrograms()
{
    return static_cast<int> (echo::getPresets().size());
}

int EchoProcessor::getCurrentProgram()
{
    return currentProgram.load();
}

void EchoProcessor::setCurrentProgram (int index)
{
    const auto& presets = echo::getPresets();
    if (static_cast<std::size_t> (static_cast<unsigned> (index)) >= presets.size())
        return;
    currentProgram = index;
    pedal::recallPreset (*this, parameters, presets[static_cast<std::size_t> (index)]);
}

const juce::String EchoProcessor::getProgramName (int index)
{
    const auto& presets = echo::getPresets();
    if (index < 0 || static_cast<std::size_t> (index) >= presets.size())
        return {};
    return presets[static_cast<std::size_t> (index)].name;
}

void EchoProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    pedal::writeState (parameters, currentProgram.load(), destination);
}

void EchoProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A program that names no preset counts as 0, as for the pedals: kept as it is, a VST3 host's
    // controller clamps it to the last preset as soon as the state is loaded and recalls that
    // preset over the values just restored.
    if (const auto program = pedal::readState (parameters, data, sizeInBytes))
        currentProgram = juce::isPositiveAndBelow (*program, getNumPrograms()) ? *program : 0;
}

bool EchoProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    return pedal::isSupportedLayout (layout);
}

void EchoProcessor::tapTempo()
{
    tapTempoAt (juce::Time::getMillisecondCounterHiRes());
}

void EchoProcessor::tapTempoAt (double nowMs)
{
    if (numTaps > 0 && nowMs - tapTimes[static_cast<std::size_t> (numTaps - 1)] > kTapTimeoutMs)
        numTaps = 0;

    if (numTaps == kMaxTaps)
    {
        std::copy (tapTimes.begin() + 1, tapTimes.end(), tapTimes.begin());
        --numTaps;
    }
    tapTimes[static_cast<std::size_t> (numTaps++)] = nowMs;
    if (numTaps < 2)
        return;

    const double interval = (tapTimes[static_cast<std::size_t> (numTaps - 1)] - tapTimes[0]) / (numTaps - 1);
    if (auto* sync = parameters.getParameter ("sync"))
        sync->setValueNotifyingHost (0.0f);
    if (auto* time = parameters.getParameter ("time"))
        setPlainValue (*time, juce::jlimit (EchoEngine::kMinTimeMs, EchoEngine::kMaxTimeMs, static_cast<float> (interval)));
}
