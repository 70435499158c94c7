/*
 * Decodes a saved blob into a parameter tree, and makes live parameters follow such a tree. The
 * decoded tree is what the restore takes; the tree must go in first, because the loop afterwards
 * reads its target values back from it.
 */
#include "SavedState.h"

#include <cmath>

namespace tinder
{
std::optional<juce::ValueTree> readStateTree (const void* data, int size, const juce::Identifier& stateType)
{
    if (data == nullptr || size <= 0)
        return std::nullopt;

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, size);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return std::nullopt;

    juce::ValueTree tree (stateType);
    tree.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);
    return tree;
}

void restoreParameterTree (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& tree)
{
    parameters.replaceState (tree);

    for (auto* parameter : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;
        const auto* restored = parameters.getRawParameterValue (ranged->getParameterID());
        if (restored == nullptr)
            continue;
        const float normalised = ranged->convertTo0to1 (restored->load());
        // NaN compares unequal to everything, so without the finite test it would reach the
        // parameter. Parameters already at their value send the host nothing.
        if (std::isfinite (normalised) && ranged->getValue() != normalised)
            ranged->setValueNotifyingHost (normalised);
    }
}
} // namespace tinder
