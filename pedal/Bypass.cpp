/*
 * Adds the bypass parameter to a layout and later finds it in the tree, both through the same ID
 * constant.
 */
#include "Bypass.h"

namespace pedal
{
void addBypassParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { kBypassParameterId, 1 },
                                                            "Bypass", false));
}

juce::AudioProcessorParameter* findBypassParameter (juce::AudioProcessorValueTreeState& parameters)
{
    return parameters.getParameter (kBypassParameterId);
}
} // namespace pedal
