#pragma once
// The eight compiled-in patterns and the pattern's text form in the saved state. A pattern is
// eight tracks (one per voice) by sixteen steps, track-major: cell t * 16 + s.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kNumSteps = 16;
inline constexpr int kNumCells = 8 * kNumSteps;

// Cell values.
inline constexpr std::uint8_t kCellOff = 0;
inline constexpr std::uint8_t kCellOn = 1;
inline constexpr std::uint8_t kCellAccent = 2;

using PatternCells = std::array<std::uint8_t, kNumCells>;

struct PatternPreset
{
    std::string name;
    // One row per track in voice order; "X" an accent, "x" an on step, anything else off.
    std::array<std::string, 8> rows;
};

// Built once, kept for the life of the program; the last entry is the empty pattern.
const std::vector<PatternPreset>& getPatternPresets();

// The cells of a preset; an index outside the table is clamped to it.
PatternCells patternFromPreset (int index);

// The saved-state text: one decimal digit per cell in grid order.
std::string patternToText (const PatternCells& cells);
// Only a text of exactly one character per cell is a pattern; each character counts by its code
// against "0", clamped to off .. accent (below "0" is off, above "2" an accent).
// The text comes as character codes (UTF-32), so a multi-byte character counts once.
bool patternFromText (std::u32string_view text, PatternCells& cells);
