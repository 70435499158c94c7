/*
 * Recalls presets over the live parameters, and carries the parameter tree with a program index to
 * and from a binary blob. writeState and readState meet in one property on the tree's root, so its
 * name must stay the same for saved blobs to keep their index. The two small functions at the end
 * do the arithmetic for stepping through programs and for the preset box.
 */
#include "Programs.h"

#include "Bypass.h"

#include <limits>
#include "state/SavedState.h"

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
        // Preset values are in the parameter's own units, while the host is told a 0 to 1
        // position: 6 on a range of 2 to 16 becomes 4 / 14, about 0.286.
        const auto& range = parameter->getNormalisableRange();
        parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
    }
}

void writeState (juce::AudioProcessorValueTreeState& parameters, int program, juce::MemoryBlock& destination)
{
    // The index is set on a copy, so saving leaves the live tree untouched.
    auto state = parameters.copyState();
    state.setProperty (kProgramProperty, program, nullptr);
    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

std::optional<int> readState (juce::AudioProcessorValueTreeState& parameters, const void* data, int size)
{
    const auto state = tinder::readStateTree (data, size, parameters.state.getType());
    if (! state)
        return std::nullopt;

    const int program = static_cast<int> (state->getProperty (kProgramProperty, 0));
    tinder::restoreParameterTree (parameters, *state);
    return program;
}

int steppedProgram (int current, int count, int delta) noexcept
{
    // In 64 bits; the remainder keeps the sign of the dividend.
    const auto n = static_cast<juce::int64> (count);
    // Adding the count first lets a step back from 0 wrap: with 8 programs, 0 + 8 - 1 gives 7, and
    // 7 + 8 + 1 gives 0. A count of 0 would divide by zero.
    return static_cast<int> ((static_cast<juce::int64> (current) + n + delta) % n);
}

int programItemId (int program) noexcept
{
    // The largest int is left out because adding 1 to it would overflow.
    return program >= 0 && program < std::numeric_limits<int>::max() ? program + 1 : 0;
}
} // namespace pedal
