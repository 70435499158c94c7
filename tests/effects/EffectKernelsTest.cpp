#include "EffectKernels.h"
#include "EffectLanesForTest.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace
{
std::vector<EffectLanes> vectorLanes()
{
    std::vector<EffectLanes> lanes;
    for (const auto l : availableEffectLanes())
        if (l != EffectLanes::reference)
            lanes.push_back (l);
    return lanes;
}

// Holds the kernel to std::tanh for every float in values, to the bit (any NaN for a NaN).
::testing::AssertionResult tanhMatchesLibrary (const std::vector<float>& values, EffectLanes lanes)
{
    std::vector<float> got = values;
    tanhInPlace (got.data(), static_cast<int> (got.size()), lanes);
    int mismatches = 0;
    auto result = ::testing::AssertionSuccess();
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        const float want = std::tanh (values[i]);
        const bool same = std::isnan (want) ? std::isnan (got[i])
                                            : std::bit_cast<std::uint32_t> (want) == std::bit_cast<std::uint32_t> (got[i]);
        if (! same && mismatches++ < 5)
        {
            if (mismatches == 1)
                result = ::testing::AssertionFailure();
            result << std::hexfloat << "tanh (" << values[i] << ") gave " << got[i] << ", the library " << want << "\n";
        }
    }
    return result;
}

// The floats within `count` steps either side of x (both signs).
void addNeighbours (std::vector<float>& values, float x, int count)
{
    const auto bits = static_cast<std::int64_t> (std::bit_cast<std::uint32_t> (std::fabs (x)));
    for (std::int64_t b = std::max<std::int64_t> (0, bits - count); b <= bits + count; ++b)
    {
        const float v = std::bit_cast<float> (static_cast<std::uint32_t> (b));
        values.push_back (v);
        values.push_back (-v);
    }
}
} // namespace

TEST (EffectKernels, TanhEqualsTheLibraryBitForBitAcrossTheFloats)
{
    // Every 61st bit pattern of all 2^32 (NaNs and infinities among them), and every float around
    // each place where the arithmetic changes course: the small-argument cut-offs, ln 2 / 4 and
    // 3 ln 2 / 4 (the reduction's bounds, halved by the doubled argument), 1, 22, and each point
    // where the reduction's k steps on.
    std::vector<float> values;
    values.reserve (72'000'000);
    for (std::uint64_t b = 0; b < (std::uint64_t { 1 } << 32); b += 61)
        values.push_back (std::bit_cast<float> (static_cast<std::uint32_t> (b)));
    const float ln2 = std::numbers::ln2_v<float>;
    for (const float edge : { 0x1p-55f, 0x1p-26f, ln2 / 4.0f, 0.75f * ln2, 1.0f, 22.0f, std::numeric_limits<float>::min() })
        addNeighbours (values, edge, 4096);
    for (int k = 2; k <= 64; ++k)
        addNeighbours (values, (static_cast<float> (k) - 0.5f) * ln2 / 2.0f, 512);

    for (const auto lanes : vectorLanes())
    {
        SCOPED_TRACE (effectLanesName (lanes));
        EXPECT_TRUE (tanhMatchesLibrary (values, lanes));
    }
}

// Every float, every lane width: a couple of minutes of work, so it runs on demand only
// (--gtest_also_run_disabled_tests).
TEST (EffectKernels, DISABLED_TanhEqualsTheLibraryForEveryFloat)
{
    std::vector<float> values (1 << 24);
    for (const auto lanes : vectorLanes())
        for (std::uint64_t start = 0; start < (std::uint64_t { 1 } << 32); start += values.size())
        {
            for (std::size_t i = 0; i < values.size(); ++i)
                values[i] = std::bit_cast<float> (static_cast<std::uint32_t> (start + i));
            ASSERT_TRUE (tanhMatchesLibrary (values, lanes)) << effectLanesName (lanes);
        }
}

TEST (EffectKernels, TanhCoversEveryCountAndLeavesTheRestAlone)
{
    // Counts around the lane widths reach the padded last group; the value past the count stays.
    for (const auto lanes : availableEffectLanes())
        for (int count = 0; count <= 19; ++count)
        {
            std::vector<float> values (static_cast<std::size_t> (count) + 1);
            for (int i = 0; i <= count; ++i)
                values[static_cast<std::size_t> (i)] = 0.37f * static_cast<float> (i) - 2.0f;
            std::vector<float> want = values;
            for (int i = 0; i < count; ++i)
                want[static_cast<std::size_t> (i)] = std::tanh (want[static_cast<std::size_t> (i)]);
            tanhInPlace (values.data(), count, lanes);
            EXPECT_EQ (values, want) << effectLanesName (lanes) << ", " << count << " values";
        }
    tanhInPlace (nullptr, 8, EffectLanes::sse2); // nothing to do, and no crash
}

TEST (EffectKernels, BlockReadEqualsTheOneAtATimeRead)
{
    // Positions as the effects form them (within one length behind the write), whole slots, the
    // wrap at both ends, far outside the line, and non-finite; lines from one slot up.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    std::mt19937 rng (7);
    for (const int length : { 1, 2, 3, 4, 5, 7, 64, 2884 })
    {
        DelayLine line;
        line.resizeExact (length);
        std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
        for (auto& s : line.samples)
            s = sample (rng);

        const auto l = static_cast<float> (length);
        std::uniform_real_distribution<float> near (-l, l);
        std::vector<float> positions;
        for (int i = 0; i < 400; ++i)
            positions.push_back (near (rng));
        for (const float p : { 0.0f, 1.0f, -1.0f, l - 1.0f, l - 0.5f, l, -l, -l - 0.25f, 2.0f * l + 0.5f, 1.0e7f,
                               -3.0e9f, 5.0e9f, kNaN, kInf, -kInf, 0.999999f, -0.000001f })
            positions.push_back (p);

        for (const auto lanes : availableEffectLanes())
            for (const int n : { 0, 1, 3, 4, 7, 8, 9, static_cast<int> (positions.size()) })
            {
                std::vector<float> got (positions.size(), 12345.0f);
                readHermiteBlock (line, positions.data(), got.data(), n, lanes);
                for (int j = 0; j < n; ++j)
                {
                    const float p = positions[static_cast<std::size_t> (j)];
                    ASSERT_EQ (std::bit_cast<std::uint32_t> (got[static_cast<std::size_t> (j)]),
                               std::bit_cast<std::uint32_t> (readHermite (line, p)))
                        << effectLanesName (lanes) << ", line of " << length << ", position " << p;
                }
                if (n < static_cast<int> (got.size()))
                {
                    EXPECT_EQ (got[static_cast<std::size_t> (n)], 12345.0f) << "wrote past the count";
                }
            }
    }
}
