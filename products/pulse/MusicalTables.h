#pragma once
// Pulse's musical tables (scales, chord progressions, step rates, chord numerals, the key names of
// clip files) and the mapping from a scale degree to a MIDI note. Plain C++: the generator, the
// sequencer, the clip writer and the display share them.

#include <array>
#include <string>
#include <vector>

namespace pulse
{
struct ScaleInfo
{
    std::string name;
    std::vector<int> intervals; // semitones above the root
};

struct ProgressionInfo
{
    std::string name;
    std::array<int, 4> degrees; // scale degrees of the chord roots of bars 1 to 4
};

// Built once on first use, never changed afterwards.
const std::vector<ScaleInfo>& getScales();
const std::vector<ProgressionInfo>& getProgressions();

// Quarter notes per step, indexed by the "rate" choice: 1/8, 1/16, 1/16T, 1/32.
inline constexpr std::array<double, 4> kRateBeats { 0.5, 0.25, 1.0 / 6.0, 0.125 };

// Indexed by degree modulo 7.
inline constexpr std::array<const char*, 7> kChordNumerals { "i", "ii", "III", "iv", "v", "VI", "VII" };

// Key names as they may stand in a file name (no "#").
inline constexpr std::array<const char*, 12> kFileKeyNames { "C", "Cs", "D", "Ds", "E", "F", "Fs", "G", "Gs", "A", "As", "B" };

// The table entry for an index from outside (a parameter, a snapshot), clamped into the table.
const ScaleInfo& scaleAt (int index);
const ProgressionInfo& progressionAt (int index);

// The MIDI note (0..127) of a melody degree above root, moved by the chord of the bar: chord
// degrees in the upper half of the scale move the melody down rather than up, so it stays near
// its range.
int degreeToNote (int degree, int chordDegree, int scaleIndex, int root);
} // namespace pulse
