#pragma once
// The melody as a MIDI clip for drag-and-drop: laid out from the clip start in 4/4 with the live
// sequencer's note, velocity, length, swing and chord rules (no mutation, no transposition from
// the MIDI input), written as a standard MIDI file (format 1, 960 ticks per quarter note).

#include "PatternGenerator.h"
#include "PatternSequencer.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace pulse
{
inline constexpr int kClipTicksPerQuarter = 960;

// Two tracks: the conductor (4/4 at tick 0) and the notes on channel 1, both ending at bars · 3840.
juce::MidiFile buildMidiClip (const PatternSnapshot& pattern, const PerformanceSnapshot& performance, int bars);

// "Pulse A Minor seed1.mid", "Pulse Cs HarmonicMinor seed42.mid".
juce::String clipFileName (const PatternSnapshot& pattern, const PerformanceSnapshot& performance);

// The folder "TindervalePulse" inside parent (the temporary folder), made for this user alone.
// An existing one is used only when it is a real folder (not a link), owned by this user and
// writable by nobody else; otherwise, or when it cannot be made, there is none (File()).
juce::File privateClipFolder (const juce::File& parent);

// Writes the clip into privateClipFolder (parent) through a temporary file renamed over the
// target, so a reader never sees half a file and an old file is replaced whole. Returns the file,
// or File() when anything failed (nothing is left behind then).
juce::File writeMidiClipFile (const juce::File& parent, const PatternSnapshot& pattern,
                              const PerformanceSnapshot& performance, int bars);
} // namespace pulse
