#pragma once
// Value-to-text functions for float parameters, in the shape juce::AudioParameterFloat takes for
// its value text. The maximum length is ignored: hosts that want a shorter text cut it themselves,
// and a cut "+6.0 dB" would read as a different value.

#include <juce_core/juce_core.h>

namespace tinderui
{
// "+6.0 dB", "0.0 dB", "-12.3 dB": one decimal, "+" above zero.
juce::String decibelText (float value, int maximumStringLength);

// "50 %": the value times 100, rounded to the nearest integer (halves to even).
juce::String percentText (float value, int maximumStringLength);

// "+30 %", "-30 %", "0 %": as percentText, with "+" when the unrounded value is above zero.
juce::String signedPercentText (float value, int maximumStringLength);
} // namespace tinderui
