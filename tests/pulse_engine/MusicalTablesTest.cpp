#include "MusicalTables.h"

#include <gtest/gtest.h>

using namespace pulse;

TEST (MusicalTables, ScalesProgressionsAndRatesHoldTheirValues)
{
    const auto& scales = getScales();
    ASSERT_EQ (scales.size(), 7u);
    EXPECT_EQ (scales[0].name, "Minor");
    EXPECT_EQ (scales[1].intervals, (std::vector<int> { 0, 2, 3, 5, 7, 8, 11 }));
    EXPECT_EQ (scales[4].name, "Minor Pentatonic");
    EXPECT_EQ (scales[4].intervals, (std::vector<int> { 0, 3, 5, 7, 10 }));
    EXPECT_EQ (scales[5].intervals, (std::vector<int> { 0, 1, 4, 5, 7, 8, 10 }));
    EXPECT_EQ (scales[6].intervals, (std::vector<int> { 0, 2, 4, 5, 7, 9, 11 }));

    const auto& progressions = getProgressions();
    ASSERT_EQ (progressions.size(), 7u);
    EXPECT_EQ (progressions[1].name, "i VI III VII");
    EXPECT_EQ (progressions[1].degrees, (std::array<int, 4> { 0, 5, 2, 6 }));
    EXPECT_EQ (progressions[3].degrees, (std::array<int, 4> { 0, 3, 5, 4 }));
    EXPECT_EQ (progressions[6].degrees, (std::array<int, 4> { 0, 2, 6, 5 }));

    EXPECT_EQ (kRateBeats[0], 0.5);
    EXPECT_EQ (kRateBeats[2] * 6.0, 1.0);
    EXPECT_EQ (kRateBeats[3], 0.125);
    EXPECT_STREQ (kChordNumerals[5], "VI");
    EXPECT_STREQ (kFileKeyNames[1], "Cs");

    // Indices from outside the tables land on their ends.
    EXPECT_EQ (&scaleAt (-3), &scales.front());
    EXPECT_EQ (&progressionAt (99), &progressions.back());
}

TEST (MusicalTables, DegreeToNote)
{
    struct Case
    {
        int degree, chord, scale, root, note;
    };
    const Case cases[] = {
        { 7, 0, 0, 45, 57 },    // an octave above the root
        { 0, 5, 0, 45, 41 },    // chord VI moves the melody down two steps: 45 - 12 + 8
        { -1, 0, 0, 45, 43 },   // below the root: 45 - 12 + 10
        { 0, 5, 4, 45, 45 },    // pentatonic: chord degree 5 is 0 modulo 5
        { 40, 0, 0, 95, 127 },  // clamped at the top
        { -40, 0, 0, 12, 0 },   // and at the bottom
        { 0, 3, 0, 45, 50 },    // chord iv: up three steps
        { 0, 4, 0, 45, 40 },    // chord v: down three steps: 45 - 12 + 7
        { 0, 6, 0, 45, 43 },    // chord VII: down one step
        { 0, 3, 4, 45, 40 },    // pentatonic degree 3 moves down two steps
        { 0, 2, 4, 45, 50 },    // and degree 2 up two
        { 11, 0, 0, 45, 64 },
        { 2, 0, 6, 60, 64 },    // major third
    };
    for (const auto& c : cases)
        EXPECT_EQ (degreeToNote (c.degree, c.chord, c.scale, c.root), c.note)
            << c.degree << " " << c.chord << " " << c.scale << " " << c.root;
}
