/*
 * Turns patterns between three forms: preset rows of characters, a flat grid of cell values, and a
 * string of digits. Presets go one way, from the table into cells; the digit text goes both ways,
 * so a grid whose cells are all off, on or accent survives a round trip unchanged. The functions
 * share no state but the constant preset table.
 */
#include "DrumPatterns.h"

#include <algorithm>

const std::vector<PatternPreset>& getPatternPresets()
{
    // Filled on the first call, which allocates the strings; later calls return the same object,
    // so references to it stay valid.
    static const std::vector<PatternPreset> presets {
        { "Melodic",
          { "X...X...X...X...", "................", "....x.......x...", "..x.....x..x..x.",
            "..x...x...x...x.", "................", "...........x....", "xxXxxxXxxxXxxxXx" } },
        { "Techno",
          { "X...X...X...X...", "................", "....X.......X...", "........x.....x.",
            "x.X.x.X.x.X.x.X.", "..X...X...X...X.", "................", "xxxxxxxxxxxxxxxx" } },
        { "Deep",
          { "X...X...X...X..x", "................", "....x.......x...", "......x.......x.",
            "..x...x...x...x.", "..............X.", "................", "x.xxx.xxx.xxx.xx" } },
        { "Broken",
          { "X......x..X.....", "....X.......X..x", "................", "..x...x.....x...",
            "x.x.x.xxx.x.x.xx", "..............x.", ".........x......", "................" } },
        { "House",
          { "X...X...X...X...", "................", "....X.......X...", "................",
            "..X...X...X...X.", "................", "................", "x.x.x.x.x.x.x.x." } },
        { "Minimal",
          { "X...X...X...X...", "................", "................", "...x..x....x..x.",
            "..x...x...x...x.", "................", "................", "................" } },
        { "Electro",
          { "X.....x...X.....", "....X.......X...", "................", "......x.........",
            "x.x.x.x.x.x.x.x.", "................", "..........x.x...", "................" } },
        { "Empty",
          { "................", "................", "................", "................",
            "................", "................", "................", "................" } },
    };
    return presets;
}

PatternCells patternFromPreset (int index)
{
    const auto& presets = getPatternPresets();
    // The size becomes an int before 1 is taken off, so a negative index compares as signed: -1
    // gives the first preset, 99 the last.
    const auto& preset = presets[static_cast<std::size_t> (std::clamp (index, 0, static_cast<int> (presets.size()) - 1))];
    PatternCells cells {};
    // Cells start at zero, so a row shorter than sixteen steps leaves its remaining steps off, and
    // characters past the sixteenth are ignored.
    for (std::size_t t = 0; t < preset.rows.size(); ++t)
        for (std::size_t s = 0; s < kNumSteps && s < preset.rows[t].size(); ++s)
        {
            const char c = preset.rows[t][s];
            // Track 2, step 4 is cell 2 * 16 + 4 = 36.
            cells[t * kNumSteps + s] = c == 'X' ? kCellAccent : (c == 'x' ? kCellOn : kCellOff);
        }
    return cells;
}

std::string patternToText (const PatternCells& cells)
{
    std::string text (cells.size(), '0');
    // Capping at the accent value keeps each cell to one digit, so the text length matches what
    // patternFromText requires.
    for (std::size_t i = 0; i < cells.size(); ++i)
        text[i] = static_cast<char> ('0' + std::min<int> (cells[i], kCellAccent));
    return text;
}

bool patternFromText (std::u32string_view text, PatternCells& cells)
{
    // Checked before any write, so a rejected text leaves the caller's cells as they were.
    if (text.size() != cells.size())
        return false;
    for (std::size_t i = 0; i < cells.size(); ++i)
    {
        // In int: as unsigned 8-bit arithmetic ' ' - '0' wraps to 240 and would clamp to an accent.
        const int value = static_cast<int> (std::min<char32_t> (text[i], 0x10ffff)) - static_cast<int> (U'0');
        // "7" gives 7 and is stored as 2; a space gives 32 - 48 = -16 and is stored as 0.
        cells[i] = static_cast<std::uint8_t> (std::clamp (value, 0, static_cast<int> (kCellAccent)));
    }
    return true;
}
