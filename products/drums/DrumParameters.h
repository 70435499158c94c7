#pragma once
// The Drums machine's 45 host parameters (five per voice, then the global ones), their value
// texts with the parsers that read them back, and the per-block snapshot into KitSettings.
// The IDs are what hosts automate and what saved sessions store, so they never change.

#include "KitSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// Host order of the parameters.
inline constexpr std::array<const char*, 45> kDrumParameterIds {
    "v0Tune", "v0Decay", "v0Tone", "v0Level", "v0Pan",
    "v1Tune", "v1Decay", "v1Tone", "v1Level", "v1Pan",
    "v2Tune", "v2Decay", "v2Tone", "v2Level", "v2Pan",
    "v3Tune", "v3Decay", "v3Tone", "v3Level", "v3Pan",
    "v4Tune", "v4Decay", "v4Tone", "v4Level", "v4Pan",
    "v5Tune", "v5Decay", "v5Tone", "v5Level", "v5Pan",
    "v6Tune", "v6Decay", "v6Tone", "v6Level", "v6Pan",
    "v7Tune", "v7Decay", "v7Tone", "v7Level", "v7Pan",
    "swing", "accent", "drive", "volume", "sequencer"
};
inline constexpr int kNumDrumParameters = static_cast<int> (kDrumParameterIds.size());
inline constexpr int kNumVoiceParameters = 5; // Tune, Decay, Tone, Level, Pan per voice

// The builders and texts carry names other products use too, so they live in the product's
// namespace: several products link into one test program.
namespace drums
{
// Value texts; the maximum length is ignored. Each has a parser that reads its text (and a plain
// number) back, so a host that sets a value by typing it gets that value.
juce::String tuneText (float value, int maximumStringLength);  // "+3.0 st", "0.0 st", "-2.5 st"
juce::String scaleText (float value, int maximumStringLength); // ten times the value: "5.0"
juce::String panText (float value, int maximumStringLength);   // "C", "L25", "R100"
juce::String swingText (float value, int maximumStringLength); // "33 %"
juce::String gainText (float value, int maximumStringLength);  // "-6.0 dB"

float tuneFromText (const juce::String& text);
float scaleFromText (const juce::String& text);
float panFromText (const juce::String& text);
float swingFromText (const juce::String& text);
float gainFromText (const juce::String& text);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace drums
