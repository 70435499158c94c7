#pragma once
// Pulse's 20 parameters in host order, and the choice lists the editor and the value texts share.

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <string_view>

namespace pulse
{
inline constexpr std::array<const char*, 20> kParameterIds {
    "key", "scale", "octave", "range", "progression", "steps", "rate", "gate", "swing", "velocity",
    "density", "contour", "repetition", "octaveJump", "ties", "slide", "accent", "mutate", "seed", "follow",
};
inline constexpr int kNumParameters = static_cast<int> (kParameterIds.size());

// The position of an ID in host order; resolved at compile time where the ID is a literal.
constexpr int parameterIndex (std::string_view id)
{
    for (std::size_t i = 0; i < kParameterIds.size(); ++i)
        if (id == kParameterIds[i])
            return static_cast<int> (i);
    return -1;
}

// What the "follow" ("MIDI Input") choice does with the keys held at the input.
enum class Follow
{
    off = 0,
    transpose = 1, // the most recently pressed key still held becomes the root
    holdToPlay = 2, // as transpose, and nothing plays while no key is held
};

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

const juce::StringArray& keyNames();         // "C" .. "B", the choices of "key"
const juce::StringArray& noteNames();        // the same twelve names, for note labels
const juce::StringArray& scaleNames();       // in scale table order
const juce::StringArray& progressionNames(); // in progression table order
const juce::StringArray& rateChoices();      // "1/8", "1/16", "1/16T", "1/32"
} // namespace pulse
