/*
 * Checks the allocation counter and the signal helpers against inputs whose answers are known in
 * advance.
 */
#include "AllocationCounter.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
TEST (TestSupport, AllocationCounterSeesOnlyArmedAllocations)
{
    auto before = std::make_unique<int> (1);
    tindertest::AllocationCounter counter;
    EXPECT_EQ (counter.count(), 0u);
    // An array is one allocation whatever its length, and the int made before the counter existed
    // must not show up in the count.
    auto during = std::make_unique<int[]> (16);
    EXPECT_EQ (counter.count(), 1u);
    counter.stop();
    auto after = std::make_unique<int> (2);
    EXPECT_EQ (counter.count(), 1u);
}

TEST (TestSupport, GeneratorsAndMeasurements)
{
    const auto a = tindertest::noise (4096, 7);
    EXPECT_EQ (a, tindertest::noise (4096, 7));
    EXPECT_NE (a, tindertest::noise (4096, 8));
    EXPECT_LE (tindertest::peak (a), 1.0f);
    EXPECT_NEAR (tindertest::rms (tindertest::sine (48000, 1000.0, 48000.0)), 1.0 / std::sqrt (2.0), 1e-3);

    const auto delayed = tindertest::impulse (64, 10);
    EXPECT_EQ (tindertest::firstAbove (delayed, 0.5f), 10u);
    EXPECT_EQ (tindertest::crossCorrelationPeak (tindertest::impulse (64, 0), delayed, 32), 10u);

    std::vector<float> bad { 0.0f, 1e-40f, std::numeric_limits<float>::quiet_NaN() };
    EXPECT_FALSE (tindertest::allFinite (bad));
    // 1e-40 lies below the smallest normal float, about 1.2e-38, so it counts; zero and NaN do
    // not.
    EXPECT_EQ (tindertest::countSubnormals (bad), 1u);
}
} // namespace
