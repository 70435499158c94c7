#include "DelayLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace
{
DelayLine lineHolding (std::initializer_list<float> values)
{
    DelayLine line;
    line.samples.assign (values);
    return line;
}
} // namespace

TEST (DelayLine, ResizeGivesFourSlotsOfHeadroomOrExactlyTheLengthAllZeroAndRewindsTheWriteIndex)
{
    struct Case { bool exact; int length; int expectedSize; };
    const Case cases[] = {
        { false, 0, 4 }, { false, 1, 5 }, { false, 124799, 124803 }, { false, -7, 4 },
        { true, 148, 148 }, { true, 1, 1 }, { true, 0, 1 }, { true, -3, 1 },
    };
    for (const auto& c : cases)
    {
        DelayLine line;
        line.resize (50);
        for (int i = 0; i < 13; ++i)
            line.write (1.0f + static_cast<float> (i));

        if (c.exact)
            line.resizeExact (c.length);
        else
            line.resize (c.length);
        EXPECT_EQ (line.size(), c.expectedSize) << c.exact << ", " << c.length;
        EXPECT_EQ (line.writeIndex, 0) << c.length;
        for (float s : line.samples)
            ASSERT_EQ (s, 0.0f) << "old contents survived resize (" << c.length << ")";
    }
}

TEST (DelayLine, WriteWrapsAndClearKeepsTheWriteIndex)
{
    DelayLine line;
    line.resize (1); // five slots
    for (int i = 0; i < 7; ++i)
        line.write (static_cast<float> (i + 1));

    EXPECT_EQ (line.writeIndex, 2);
    EXPECT_EQ (line.samples, (std::vector<float> { 6.0f, 7.0f, 3.0f, 4.0f, 5.0f }));

    line.clear();
    EXPECT_EQ (line.writeIndex, 2);
    EXPECT_EQ (line.samples, (std::vector<float> (5, 0.0f)));
}

TEST (DelayLine, AnUnsizedLineReadsSilenceAndIgnoresWrites)
{
    DelayLine line;
    line.write (1.0f);
    EXPECT_EQ (line.size(), 0);
    EXPECT_EQ (line.writeIndex, 0);
    for (float position : { 0.0f, -1.0f, 2.5f, 1.0e6f })
        EXPECT_EQ (readHermite (line, position), 0.0f) << position;
}

TEST (ReadHermite, IntegerPositionsReturnTheirSlotExactlyWhereverTheyWrap)
{
    const DelayLine line = lineHolding ({ 0.3f, -1.7f, 2.9f, 4.25f, -0.125f, 7.5f });
    struct Case { float position; float expected; };
    const Case cases[] {
        { 0.0f, 0.3f },   { 2.0f, 2.9f },    { 5.0f, 7.5f },    // inside, and the last slot
        { -1.0f, 7.5f },  { -6.0f, 0.3f },   { -5.0f, -1.7f },  // below zero: last slot first
        { 6.0f, 0.3f },   { 9.0f, 4.25f },                      // one length beyond the end
        { 601.0f, -1.7f }, { -601.0f, 7.5f },                   // many lengths away
    };
    for (const auto& c : cases)
        EXPECT_EQ (readHermite (line, c.position), c.expected) << c.position;
}

TEST (ReadHermite, ReproducesQuadraticsAtFractionalPositions)
{
    // The Catmull-Rom cubic is exact for polynomials up to second order, so a quadratic ramp is
    // interpolated without error away from the wrap.
    DelayLine line;
    line.resize (60);
    auto q = [] (double x) { return 0.01 * x * x - 0.3 * x + 1.0; };
    for (int i = 0; i < line.size(); ++i)
        line.samples[static_cast<std::size_t> (i)] = static_cast<float> (q (i));

    for (float position : { 1.25f, 7.5f, 20.125f, 41.875f, 58.999f })
        EXPECT_NEAR (readHermite (line, position), q (position), 2.0e-5) << position;
}

TEST (ReadHermite, FollowsASampledSineAcrossTheWrap)
{
    // A low sine written through the ring: fractional reads, also those whose four points
    // straddle the end of the buffer, land on the continuous waveform.
    constexpr double kCycleSamples = 40.0;
    DelayLine line;
    line.resize (16); // 20 slots: reads must wrap
    for (int n = 0; n < 123; ++n)
        line.write (static_cast<float> (std::sin (2.0 * std::numbers::pi * n / kCycleSamples)));

    const int newest = 122; // write index 3: most reads start below slot 0
    for (double back : { 1.5, 2.25, 3.0, 7.7, 10.5, 15.9 })
    {
        const float position = static_cast<float> (line.writeIndex) - 1.0f - static_cast<float> (back);
        const double expected = std::sin (2.0 * std::numbers::pi * (newest - back) / kCycleSamples);
        EXPECT_NEAR (readHermite (line, position), expected, 2.0e-3) << back;
    }
}

TEST (ReadHermite, ImpulseIsSpreadByTheCatmullRomWeights)
{
    // Between slots the read blends neighbours with the cubic's weights, halfway they are
    // (-1/16, 9/16, 9/16, -1/16).
    const DelayLine line = lineHolding ({ 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f });
    struct Case { float position; float expected; };
    for (const auto& c : { Case { 2.5f, 0.5625f }, Case { 3.5f, 0.5625f }, Case { 1.5f, -0.0625f },
                           Case { 4.5f, -0.0625f }, Case { 0.5f, 0.0f }, Case { 5.5f, 0.0f } })
        EXPECT_FLOAT_EQ (readHermite (line, c.position), c.expected) << c.position;
}

TEST (ReadHermite, NonFiniteOrAbsurdPositionsReadSilenceInsteadOfStrayMemory)
{
    const DelayLine line = lineHolding ({ 1.0f, 2.0f, 3.0f, 4.0f, 5.0f });
    for (float position : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 3.0e9f, -3.0e9f })
        EXPECT_EQ (readHermite (line, position), 0.0f) << position;
}

TEST (ReadHermite, DoublePositionsResolveWhatFloatOnesCannotFarIntoALine)
{
    // A ramp through zero at slot 150000 (small integers, exact in float): the read returns the
    // position's distance from that slot. A float position there resolves only 1/64 of a slot.
    DelayLine line;
    line.resize (200000);
    for (int i = 0; i < line.size(); ++i)
        line.samples[static_cast<std::size_t> (i)] = static_cast<float> (i - 150000);

    for (const double fraction : { 0.3, 0.001, 0.77 })
    {
        SCOPED_TRACE (fraction);
        EXPECT_NEAR (readHermite (line, 150000.0 + fraction), fraction, 1.0e-6);
        EXPECT_GT (std::abs (readHermite (line, static_cast<float> (150000.0 + fraction)) - fraction), 1.0e-4);
    }
}
