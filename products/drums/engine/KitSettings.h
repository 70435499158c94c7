#pragma once
// The eight drum voices and the record of parameter values the engine reads: the processor fills
// it once per block, and its defaults are the parameters' defaults.

#include <array>

inline constexpr int kNumDrumVoices = 8;

// Voice order is the voice number everywhere: MIDI map, grid track, audition bit, parameter ID.
enum DrumVoiceIndex
{
    kKick,
    kSnare,
    kClap,
    kRim,
    kClosedHat,
    kOpenHat,
    kTom,
    kShaker,
};

inline constexpr std::array<const char*, kNumDrumVoices> kDrumVoiceNames {
    "Kick", "Snare", "Clap", "Rim", "Closed Hat", "Open Hat", "Tom", "Shaker"
};
// As the step grid labels its rows.
inline constexpr std::array<const char*, kNumDrumVoices> kDrumVoiceShortNames {
    "KICK", "SNARE", "CLAP", "RIM", "C HAT", "O HAT", "TOM", "SHAKER"
};

struct VoiceSettings
{
    float tune = 0.0f;  // semitones, -12 .. 12
    float decay = 0.5f; // 0 .. 1
    float tone = 0.5f;  // 0 .. 1
    float level = 0.8f; // 0 .. 1
    float pan = 0.0f;   // -1 left .. 1 right
};

// Default-constructed it is the neutral record the per-block snapshot starts from.
struct KitSettings
{
    std::array<VoiceSettings, kNumDrumVoices> voices {};
    float swing = 0.0f;   // 0 .. 1
    float accent = 0.5f;  // 0 .. 1
    float drive = 0.2f;   // 0 .. 1
    float volume = -6.0f; // decibels, -36 .. 6
    bool sequencerOn = true;
};

// The neutral record with each voice set to its place in the kit.
KitSettings defaultKitSettings();
