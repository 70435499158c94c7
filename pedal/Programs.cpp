#include "Programs.h"

#include "Bypass.h"

namespace pedal
{
namespace
{
const juce::Identifier kProgramProperty { "program" };
}

void recallPreset (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters,
                   const Preset& preset)
{
    // Bypass belongs to the player, not to the sound: recalling a preset must not switch a
    // bypassed pedal back in.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() != kBypassParameterId)
                ranged->setValueNotifyingHost (ranged->getDefaultValue());

    for (const auto& [id, value] : preset.values)
    {
        auto* parameter = parameters.getParameter (id);
        if (parameter == nullptr)
            continue;
        const auto& range = parameter->getNormalisableRange();
        parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
    }
}

void writeState (juce::AudioProcessorValueTreeState& parameters, int program, juce::MemoryBlock& destination)
{
    auto state = parameters.copyState();
    state.setProperty (kProgramProperty, program, nullptr);
    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

std::optional<int> readState (juce::AudioProcessorValueTreeState& parameters, const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return std::nullopt;

    // The tag is compared without regard to case, as XmlElement::hasTagName compares; that
    // function also asserts in debug builds on the case-insensitive matches accepted here.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, size);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return std::nullopt;

    // The tag matched without regard to case; the restored tree takes the state type's own
    // spelling so that the next save writes the tag it always writes.
    juce::ValueTree state (parameters.state.getType());
    state.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);

    const int program = static_cast<int> (state.getProperty (kProgramProperty, 0));
    parameters.replaceState (state);
    return program;
}
} // namespace pedal
