#pragma once
// The Echo's parameters, choice lists, presets, value texts and the sync table that turns a note
// value and the host's tempo into a delay time.

#include "state/Preset.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace echo
{
// "Analog", "Tape", "Clean", "Ping-pong".
const juce::StringArray& getModeChoices();
// "Free", then thirteen note values from "1/32" to "2 bars"; built once.
const juce::StringArray& getSyncChoices();
// The eight programs, built once; program 0 "Slapback" is what a new instance starts with.
const std::vector<Preset>& getPresets();

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// "375 ms" below 1000 (rounded to the nearest integer, halves to even), "1.25 s" from 1000 on.
juce::String timeText (float value, int maximumStringLength);

// The raw "sync" value as a choice index ("Free" for NaN).
int syncIndexOf (float rawSync) noexcept;

// The delay time in milliseconds for a sync choice: the time knob's own for "Free", else the note
// value at the host's tempo and meter. A tempo that is NaN, infinite or not above 0 counts as
// 120; the others are held within 20 .. 400 beats per minute. Bars follow the meter
// (numerator x 4 / denominator beats, a denominator below 1 counting as 1). The result is not
// limited: the engine plays it within 5 .. 2500 ms.
double syncedTimeMs (int syncIndex, float freeTimeMs, double bpm, int numerator, int denominator) noexcept;
} // namespace echo
