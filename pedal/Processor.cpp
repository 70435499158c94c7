#include "Processor.h"

#include "BusLayout.h"
#include "Bypass.h"
#include "Editor.h"
#include "Programs.h"

#include "EffectMath.h"

#include <algorithm>

namespace pedal
{
namespace
{
const juce::Identifier kStateType { "PEDAL" };
} // namespace

Processor::Processor (juce::String productName, const PedalInfo& pedalInfo,
                      juce::AudioProcessorValueTreeState::ParameterLayout layout, std::vector<Preset> presetList)
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, kStateType, std::move (layout)),
      name (std::move (productName)),
      info (&pedalInfo),
      presets (std::move (presetList))
{
    bypassParameter = findBypassParameter (parameters);
    bypassValue = parameters.getRawParameterValue (kBypassParameterId);
    if (! presets.empty())
        recallPreset (*this, parameters, presets.front());
}

Processor::~Processor() = default;

const juce::String Processor::getName() const
{
    return name;
}

void Processor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A host announcing no usable rate or no block size leaves the last usable one in force: the
    // pedal's filters need a rate they can be designed for and the chunk loop a positive chunk.
    if (effect_math::isUsableSampleRate (sampleRate))
        preparedSampleRate = sampleRate;
    if (maximumExpectedSamplesPerBlock > 0)
        preparedBlockSize = std::min (maximumExpectedSamplesPerBlock, kMaxChunkSamples);
    prepare (preparedSampleRate, preparedBlockSize);
}

void Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    midi.clear();

    const int numSamples = buffer.getNumSamples();
    const auto [left, right] = prepareChannels (buffer, getTotalNumInputChannels(), getTotalNumOutputChannels());
    if (left == nullptr)
        return;

    const auto transport = readTransport (getPlayHead());
    engaged = ! hostBypassing && (bypassValue == nullptr || bypassValue->load() < 0.5f);
    const double quartersPerSample = transport.bpm / (60.0 * preparedSampleRate);
    int offset = 0;
    do
    {
        const int length = std::min (preparedBlockSize, numSamples - offset);
        auto piece = transport;
        if (piece.isPlaying)
            piece.ppqPosition += quartersPerSample * offset;

        float* pieceRight = right != nullptr ? right + offset : nullptr;
        process (left + offset, pieceRight, length, piece);
        if (resetIfNotFinite())
        {
            juce::FloatVectorOperations::clear (left + offset, length);
            if (pieceRight != nullptr)
                juce::FloatVectorOperations::clear (pieceRight, length);
        }
        offset += length;
    } while (offset < numSamples);
}

void Processor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    hostBypassing = true;
    processBlock (buffer, midi);
    hostBypassing = false;
}

juce::AudioProcessorParameter* Processor::getBypassParameter() const
{
    return bypassParameter;
}

juce::AudioProcessorEditor* Processor::createEditor()
{
    return new Editor (*this);
}

int Processor::getNumPrograms()
{
    // Hosts cope badly with zero programs; a pedal without presets shows one empty program.
    return std::max (1, static_cast<int> (presets.size()));
}

int Processor::getCurrentProgram()
{
    return currentProgram.load();
}

void Processor::setCurrentProgram (int index)
{
    if (static_cast<std::size_t> (static_cast<unsigned> (index)) >= presets.size())
        return;
    currentProgram = index;
    recallPreset (*this, parameters, presets[static_cast<std::size_t> (index)]);
}

const juce::String Processor::getProgramName (int index)
{
    if (index < 0 || static_cast<std::size_t> (index) >= presets.size())
        return {};
    return presets[static_cast<std::size_t> (index)].name;
}

void Processor::getStateInformation (juce::MemoryBlock& destination)
{
    writeState (parameters, currentProgram.load(), destination);
}

void Processor::setStateInformation (const void* data, int sizeInBytes)
{
    // A program that names no preset counts as none. Kept as it is, a VST3 host's controller
    // clamps it to the last preset as soon as the state is loaded and recalls that preset over
    // the values just restored; a negative one would also send the editor's preset steps below 0.
    if (const auto program = readState (parameters, data, sizeInBytes))
        currentProgram = juce::isPositiveAndBelow (*program, static_cast<int> (presets.size())) ? *program : 0;
}

bool Processor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    return isSupportedLayout (layout);
}
} // namespace pedal
