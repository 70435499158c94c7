/*
 * Builds a float parameter and hands its ownership to the layout; the text function is moved into
 * the parameter's attributes, so it must stay callable as long as the parameter lives.
 */
#include "Parameters.h"

namespace pedal
{
void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* id,
                        const char* name, juce::NormalisableRange<float> range, float defaultValue,
                        ValueToText valueToText)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 1 }, name, range, defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (std::move (valueToText))));
}
} // namespace pedal
