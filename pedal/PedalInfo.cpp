#include "PedalInfo.h"

namespace pedal
{
bool hasRightColumn (const PedalInfo& info)
{
    return info.comboParameterId != nullptr || ! info.toggles.empty();
}

int designWidth (const PedalInfo& info)
{
    const auto extras = static_cast<int> (info.extraKnobs.size());
    return std::max (640, 90 * extras + (hasRightColumn (info) ? 290 : 100));
}

float conditionAlpha (const KnobCondition& condition, juce::AudioProcessorValueTreeState& parameters)
{
    // A description naming a parameter the layout lacks is a product error; it must not take the
    // editor down with it, so such a rule simply never dims.
    const auto* raw = condition.choiceParameterId != nullptr
                          ? parameters.getRawParameterValue (condition.choiceParameterId)
                          : nullptr;
    if (raw == nullptr)
        return 1.0f;

    const auto value = raw->load();
    const bool equal = std::isfinite (value) && juce::roundToInt (value) == condition.value;
    return equal == condition.dimWhenEqual ? kDimmedKnobAlpha : 1.0f;
}
} // namespace pedal
