#pragma once
// The float-parameter builder the pedals share (Echo's layout is built the same way), next to
// the bypass parameter every pedal layout ends with.

#include "Bypass.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <string_view>

namespace pedal
{
using ValueToText = std::function<juce::String (float value, int maximumStringLength)>;

// Appends a float parameter (version hint 1) whose value text comes from valueToText.
void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* id,
                        const char* name, juce::NormalisableRange<float> range, float defaultValue,
                        ValueToText valueToText);

// A choice parameter's raw value as an index: truncated and held within the list of numChoices.
// Compared before the cast: NaN (the first choice) or a value beyond int would make it undefined.
inline int choiceIndex (float raw, int numChoices) noexcept
{
    if (! (raw > 0.0f))
        return 0;
    if (raw >= static_cast<float> (numChoices - 1))
        return numChoices > 1 ? numChoices - 1 : 0;
    return static_cast<int> (raw);
}

// Index of a parameter ID in a pedal's table of IDs in host order, resolved while compiling, so
// a misspelt ID on the audio thread's path is a compile error rather than a lookup that finds
// nothing.
template <std::size_t N>
consteval std::size_t parameterIndex (const std::array<const char*, N>& parameterIds, std::string_view parameterId)
{
    for (std::size_t i = 0; i < N; ++i)
        if (parameterId == parameterIds[i])
            return i;
    throw "unknown parameter ID";
}

// The tree's raw values for a table of IDs, in the table's order; resolved once, read on the
// audio thread without a lookup.
template <std::size_t N>
std::array<std::atomic<float>*, N> rawParameterValues (juce::AudioProcessorValueTreeState& parameters,
                                                       const std::array<const char*, N>& parameterIds)
{
    std::array<std::atomic<float>*, N> raw {};
    for (std::size_t i = 0; i < N; ++i)
    {
        raw[i] = parameters.getRawParameterValue (parameterIds[i]);
        jassert (raw[i] != nullptr);
    }
    return raw;
}
} // namespace pedal
