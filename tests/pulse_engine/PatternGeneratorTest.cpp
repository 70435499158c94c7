/*
 * Pins the random streams and the patterns built from them to fixed values, then checks rules of
 * the generator over many seeds. The first test draws raw numbers and floats from single streams;
 * the next two compare whole patterns, step by step, through a shared helper. The remaining tests
 * vary a snapshot inside seed loops and look at lengths, first tones, repetition, ties and how
 * often steps sound. A changed number or order of random draws shows up first in the fixed values.
 */
#include "PatternGenerator.h"

#include <gtest/gtest.h>

using namespace pulse;

namespace
{
struct ExpectedStep
{
    bool on;
    int degree;
    float velocity;
    int length;
    bool slide;
};

// The size check is an ASSERT, so a pattern of the wrong length ends this helper before the loops;
// the calling test itself goes on.
void expectSteps (const PulsePattern& pattern, const std::vector<ExpectedStep>& expected)
{
    ASSERT_EQ (pattern.length, static_cast<int> (expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE ("step " + std::to_string (i));
        const auto& s = pattern.steps[i];
        const auto& e = expected[i];
        EXPECT_EQ (s.on, e.on);
        EXPECT_EQ (s.degree, e.degree);
        // The expected velocities are written with up to six decimals, so the tolerance is half a
        // unit in the last place.
        EXPECT_NEAR (s.velocity, e.velocity, 5.0e-7f);
        EXPECT_EQ (s.length, e.length);
        EXPECT_EQ (s.slide, e.slide);
    }
    // Steps past the length keep their reset values.
    for (std::size_t i = expected.size(); i < pattern.steps.size(); ++i)
        EXPECT_EQ (pattern.steps[i], PulseStep {}) << "step " << i;
}
} // namespace

TEST (PatternRandom, StreamsGiveTheirFixedValues)
{
    // Stream A of seed 1 (3 * 1 + 1).
    PatternRandom a (4);
    // The shift by 40 keeps the top 24 of the 64 bits, as many as a float holds exactly.
    const std::uint64_t outputs[] = { 7571849, 13792542, 5671227 };
    for (auto expected : outputs)
        EXPECT_EQ (a.next() >> 40, expected);

    // A fresh stream of the same seed, since the first has moved on by three draws. The floats are
    // the same outputs divided by 2^24: 7571849 / 16777216 = 0.45131737.
    PatternRandom again (4);
    EXPECT_EQ (again.nextFloat(), 0.45131737f);
    EXPECT_EQ (again.nextFloat(), 0.82209957f);
    EXPECT_EQ (again.nextFloat(), 0.33803147f);

    // The first-tone stream of seed 1 (7 * 1 + 5).
    EXPECT_EQ (PatternRandom (12).nextFloat(), 0.8893814f);

    // The mutation stream of cycle 1 (7919 * 1 + 17).
    PatternRandom mutation (7936);
    for (float expected : { 0.76180345f, 0.34947437f, 0.93708682f, 0.14913237f })
        EXPECT_EQ (mutation.nextFloat(), expected);

    // Seeds wrap modulo 2^64: cycle -1 seeds with 7919 * -1 + 17, as two's complement bits.
    PatternRandom negative (7919u * static_cast<std::uint64_t> (std::int64_t { -1 }) + 17u);
    // 7919 * -1 + 17 = -7902, so both seeds are the same 64 bits.
    PatternRandom same (static_cast<std::uint64_t> (std::int64_t { -7902 }));
    EXPECT_EQ (negative.next(), same.next());
}

TEST (PatternGenerator, SeedOneAtTheDefaults)
{
    const auto pattern = generatePattern (PatternSnapshot {});
    // The velocity a silent step keeps; its degree stays 0 and its length 1. In the table, steps 8
    // and 14 are ties: each has length 2 and a rest after it.
    const float off = 0.8f;
    expectSteps (pattern, {
        { true, 11, 0.86f, 1, false }, { true, 6, 0.579106f, 1, false }, { true, 6, 0.792188f, 1, false }, { false, 0, off, 1, false },
        { true, 7, 0.86f, 1, false },  { false, 0, off, 1, false },      { true, 6, 0.779373f, 1, false }, { false, 0, off, 1, false },
        { true, 11, 0.86f, 2, false }, { false, 0, off, 1, false },      { true, 6, 0.792188f, 1, false }, { false, 0, off, 1, false },
        { true, 7, 0.86f, 1, false },  { false, 0, off, 1, false },      { true, 7, 0.779667f, 2, false }, { false, 0, off, 1, false },
    });
}

TEST (PatternGenerator, Seed1234PentatonicAtExtremes)
{
    PatternSnapshot s;
    s.seed = 1234;
    s.steps = 12;
    s.scale = 4;
    s.range = 3;
    s.density = 0.9f;
    s.contour = 1.0f;
    s.repetition = 0.0f;
    s.octaveJump = 0.5f;
    s.ties = 0.8f;
    s.slide = 0.5f;
    s.accent = 1.0f;
    const float off = 0.8f;
    // The scale has five notes, so degree 5 is the root one octave up and degree 15 the root three
    // octaves up, reached here with range 3. Full accent brings steps 0, 4 and 8 to velocity 1.
    expectSteps (generatePattern (s), {
        { true, 7, 1.0f, 1, false },  { true, 7, 0.670711f, 1, false }, { true, 7, 0.777029f, 2, true },  { false, 0, off, 1, false },
        { true, 5, 1.0f, 2, false },  { false, 0, off, 1, false },      { true, 15, 0.770311f, 2, true }, { false, 0, off, 1, false },
        { true, 14, 1.0f, 1, false }, { true, 13, 0.718309f, 1, false }, { true, 11, 0.772125f, 2, true }, { false, 0, off, 1, false },
    });
}

TEST (PatternGenerator, LengthFirstToneAndRepetitionRules)
{
    PatternSnapshot s;
    s.steps = 0;
    EXPECT_EQ (generatePattern (s).length, 1);
    s.steps = 99;
    EXPECT_EQ (generatePattern (s).length, 32);

    for (int seed = 1; seed <= 200; ++seed)
    {
        SCOPED_TRACE (seed);
        s = {};
        s.seed = seed;
        s.octaveJump = 0.0f;
        // One octave: the first tone is the root, third or fifth of the lowest octave; a wider
        // range starts an octave higher.
        s.range = 1;
        // Degrees count from 0, so 0, 2 and 4 are the root, third and fifth. The seven added below
        // is one octave of a seven-note scale.
        const int low = generatePattern (s).steps[0].degree;
        EXPECT_TRUE (low == 0 || low == 2 || low == 4) << low;
        s.range = 3;
        EXPECT_EQ (generatePattern (s).steps[0].degree, low + 7);

        // Full repetition repeats the first half; below eight steps the motif is the whole pattern.
        s.range = 2;
        s.repetition = 1.0f;
        // A tie's length depends on the rests after it: step 7 could run on into step 8, while
        // step 15 has the pattern's end behind it. Without ties the two halves can match exactly.
        s.ties = 0.0f;
        const auto repeated = generatePattern (s);
        for (int j = 8; j < 16; ++j)
            EXPECT_EQ (repeated.steps[static_cast<std::size_t> (j)], repeated.steps[static_cast<std::size_t> (j - 8)]);
        // Ties are still 0 here. Comparing whole patterns also shows that the repetition setting
        // does not disturb the other draws when there is nothing to repeat.
        s.steps = 6;
        s.repetition = 0.0f;
        const auto free = generatePattern (s);
        s.repetition = 1.0f;
        EXPECT_EQ (generatePattern (s), free);

        // The same input gives the same pattern.
        EXPECT_EQ (generatePattern (s), generatePattern (s));
    }
}

TEST (PatternGenerator, TiesNeverReachPastThePatternOrOverANote)
{
    PatternSnapshot s;
    s.ties = 1.0f;
    // Few notes leave many rests, so that ties have room to grow to their limit of three steps.
    s.density = 0.2f;
    for (int seed = 1; seed <= 100; ++seed)
    {
        s.seed = seed;
        const auto p = generatePattern (s);
        for (int i = 0; i < p.length; ++i)
        {
            const auto& step = p.steps[static_cast<std::size_t> (i)];
            if (! step.on)
                continue;
            ASSERT_GE (step.length, 1);
            ASSERT_LE (step.length, 3);
            ASSERT_LE (i + step.length, p.length);
            // Counts the silent steps right after the note, up to two and not past the end. In a
            // 16-step pattern a note on 14 with 15 silent gives 1 rest and length 2; a note on 15
            // gives length 1.
            int rests = 0;
            while (rests < 2 && i + 1 + rests < p.length && ! p.steps[static_cast<std::size_t> (i + 1 + rests)].on)
                ++rests;
            EXPECT_EQ (step.length, 1 + rests) << seed << " step " << i;
        }
    }
}

TEST (PatternGenerator, DensityScalesTheChanceOfEachStepByItsWeight)
{
    // Without repetition every step but the first sounds with chance weight × density × 1.35
    // (held to 1): weight 1 on the downbeats, 0.5 on the odd steps.
    PatternSnapshot s;
    s.steps = 32;
    s.repetition = 0.0f;
    // Counts over 300 seeds how many of the chosen steps sound, and how many there are. Step 0 is
    // left out because the chance rule does not cover it.
    const auto count = [&s] (float density, auto&& isCounted) {
        s.density = density;
        int on = 0, all = 0;
        for (int seed = 1; seed <= 300; ++seed)
        {
            s.seed = seed;
            const auto p = generatePattern (s);
            for (int j = 1; j < p.length; ++j)
                if (isCounted (j))
                {
                    ++all;
                    on += p.steps[static_cast<std::size_t> (j)].on ? 1 : 0;
                }
        }
        return std::pair { on, all };
    };
    const auto downbeat = [] (int j) { return j % 4 == 0; };
    const auto odd = [] (int j) { return j % 2 == 1; };

    // From density 1 / 1.35 (0.74) on a downbeat always sounds; at 0.7 one in eighteen is a rest.
    const auto [sure, downbeats] = count (0.75f, downbeat);
    // 0.75 × 1.35 = 1.0125 is held to 1, so not one of the 7 × 300 = 2100 downbeats may rest. At
    // 0.7 the chance is 0.945, which leaves about 115 rests to be expected.
    EXPECT_EQ (sure, downbeats);
    const auto [some, downbeatsToo] = count (0.7f, downbeat);
    EXPECT_LT (some, downbeatsToo);
    // At density 1 an odd step sounds with chance 0.675.
    const auto [oddOn, oddSteps] = count (1.0f, odd);
    // With 16 × 300 = 4800 odd steps the standard deviation of the share is about 0.007, so the
    // tolerance is roughly three of them.
    EXPECT_NEAR (static_cast<double> (oddOn) / oddSteps, 0.675, 0.02);
}
