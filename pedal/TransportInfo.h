#pragma once
// The host transport of one block, read once per block from the play head. Every field has a
// usable value whatever the host reports (or fails to report).

#include <juce_audio_processors/juce_audio_processors.h>

namespace pedal
{
struct TransportInfo
{
    double bpm = 120.0;
    int numerator = 4;
    int denominator = 4;
    bool isPlaying = false;
    double ppqPosition = 0.0;
};

inline constexpr double kMinBpm = 20.0;
inline constexpr double kMaxBpm = 400.0;

// Defaults for anything the play head does not give; a null play head gives all defaults.
TransportInfo readTransport (juce::AudioPlayHead* playHead);
} // namespace pedal
