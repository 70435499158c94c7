// The compiled-in patterns and the pattern's text in the saved state.
#include "DrumPatterns.h"
#include "KitSettings.h"

#include <gtest/gtest.h>

TEST (DrumPatterns, TableHoldsEightPatternsEndingWithTheEmptyOne)
{
    const auto& presets = getPatternPresets();
    // The names below are indexed by the table's own size, so a wrong size must stop the test
    // first.
    ASSERT_EQ (presets.size(), 8u);
    const char* names[] { "Melodic", "Techno", "Deep", "Broken", "House", "Minimal", "Electro", "Empty" };
    for (std::size_t i = 0; i < presets.size(); ++i)
    {
        EXPECT_EQ (presets[i].name, names[i]);
        // A row is one voice's pattern with one character per step.
        for (const auto& row : presets[i].rows)
            EXPECT_EQ (row.size(), 16u) << names[i];
    }
}

TEST (DrumPatterns, CellsComeFromTheRowsAndOutOfRangeIndicesClamp)
{
    // Indices below 0 give the first pattern and those above 7 the last, "Empty", whose cells
    // equal a zeroed array.
    EXPECT_EQ (patternFromPreset (-3), patternFromPreset (0));
    EXPECT_EQ (patternFromPreset (99), patternFromPreset (7));
    EXPECT_EQ (patternFromPreset (7), PatternCells {});

    const auto techno = patternFromPreset (1);
    // Cells lie voice by voice, 16 steps each, so a cell's index is voice * 16 + step.
    EXPECT_EQ (techno[kClap * 16 + 4], kCellAccent);
    EXPECT_EQ (techno[kClosedHat * 16 + 0], kCellOn);
    EXPECT_EQ (techno[kClosedHat * 16 + 1], kCellOff);

    const auto melodic = patternFromPreset (0);
    // The shaker plays on each step, with accents on 2, 6, 10 and 14.
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (melodic[static_cast<std::size_t> (kShaker * 16 + s)], s % 4 == 2 ? kCellAccent : kCellOn) << s;
}

TEST (DrumPatterns, TextHoldsOneDigitPerCell)
{
    const auto text = patternToText (patternFromPreset (0));
    ASSERT_EQ (text.size(), 128u);
    // These 32 digits are the kick's row, with accents on steps 0, 4 and 8, followed by the
    // snare's empty one.
    EXPECT_EQ (text.substr (0, 32), "20002000200020000000000000000000");

    PatternCells cells {};
    // One character short of 128 is refused, and the caller's cells stay as they were.
    EXPECT_FALSE (patternFromText (std::u32string (127, U'1'), cells));
    EXPECT_EQ (cells, PatternCells {});

    // Each character counts by its code: below "0" off, above "2" an accent.
    std::u32string odd (128, U'1');
    odd[0] = U' ';
    odd[1] = U'9';
    odd[2] = U'X';
    odd[3] = U'\u00e9';
    ASSERT_TRUE (patternFromText (odd, cells));
    // A space has code 32, below the 48 of "0", and gives 0. The "9", "X" and the accented letter
    // all lie above "2" and give 2.
    EXPECT_EQ (cells[0], 0);
    EXPECT_EQ (cells[1], 2);
    EXPECT_EQ (cells[2], 2);
    EXPECT_EQ (cells[3], 2);
    EXPECT_EQ (cells[4], 1);
}
