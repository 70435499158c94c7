#include "PatternGenerator.h"

#include "MusicalTables.h"

#include <algorithm>
#include <cstdlib>

namespace pulse
{
namespace
{
// Ten draws per step slot, taken for all 32 slots whatever the pattern length, so that changing
// any setting but the seed never changes which random values a step sees.
struct Draws
{
    float d[10];
};

std::uint64_t streamSeed (int seed, std::uint64_t multiplier, std::uint64_t offset) noexcept
{
    return multiplier * static_cast<std::uint64_t> (static_cast<std::int64_t> (seed)) + offset;
}
} // namespace

void resetPattern (PulsePattern& pattern) noexcept
{
    pattern.length = 16;
    pattern.steps.fill (PulseStep {});
}

PulsePattern generatePattern (const PatternSnapshot& snapshot) noexcept
{
    PulsePattern result;
    resetPattern (result);
    const int n = std::clamp (snapshot.steps, 1, kMaxSteps);
    result.length = n;

    const int scaleSize = static_cast<int> (scaleAt (snapshot.scale).intervals.size());
    // The range is a parameter of 1..3 octaves; held there, the chord-tone search below stays short
    // whatever a caller passes.
    const int range = std::clamp (snapshot.range, 1, 3);
    const int top = std::max (scaleSize, scaleSize * range);

    PatternRandom a (streamSeed (snapshot.seed, 3, 1));
    PatternRandom b (streamSeed (snapshot.seed, 3, 2));
    PatternRandom c (streamSeed (snapshot.seed, 3, 3));
    PatternRandom start (streamSeed (snapshot.seed, 7, 5));

    std::array<Draws, kMaxSteps> draws {};
    for (auto& slot : draws)
    {
        for (int i : { 0, 6, 7, 9 })
            slot.d[i] = a.nextFloat();
        for (int i : { 1, 2, 3, 4, 5 })
            slot.d[i] = b.nextFloat();
        slot.d[8] = c.nextFloat();
    }

    static constexpr int kChordTones[] = { 0, 2, 4 };
    const int firstTone = static_cast<int> (start.nextFloat() * 3.0) % 3;
    int current = std::clamp (kChordTones[firstTone] + (range > 1 ? scaleSize : 0), 0, top);

    const int motif = n < 8 ? n : n / 2;

    for (int j = 0; j < n; ++j)
    {
        const float* d = draws[static_cast<std::size_t> (j)].d;
        auto& step = result.steps[static_cast<std::size_t> (j)];

        if (j >= motif && snapshot.repetition > d[9])
        {
            step = result.steps[static_cast<std::size_t> (j - motif)];
            if (step.on)
                current = std::clamp (step.degree, 0, top);
            continue;
        }

        const int beat = j % 4;
        const bool odd = (j & 1) != 0;
        const float weight = beat == 0 ? 1.0f : (odd ? 0.5f : 0.72f);

        if (j > 0)
        {
            const float q = std::clamp (weight * snapshot.density * 1.35f, 0.0f, 1.0f);
            if (! (q > d[0]))
            {
                step.on = false;
                continue;
            }

            int move = 0;
            if (snapshot.contour * 0.6f > d[3])
                move = 3 - static_cast<int> (d[2] * -3.0); // a leap of 3, 4 or 5 scale steps
            else
                move = d[2] < 0.25f ? 0 : (d[2] < 0.75f ? 1 : 2);
            int e = d[1] < 0.5f ? current - move : current + move;
            // Reflected at both ends of the range rather than clipped, so a run turns round.
            if (e > top)
                e = 2 * top - e;
            if (e < 0)
                e = -e;
            e = std::clamp (e, 0, top);

            if (beat == 0 && d[4] < 0.7f)
            {
                // Downbeats lean towards the nearest chord tone (root, third, fifth) in any octave
                // of the range; the first of equally near ones wins.
                int best = e;
                int bestDistance = 99;
                for (int octave = 0; octave <= range + 2; ++octave)
                {
                    const int base = (octave - 1) * scaleSize;
                    for (int tone : kChordTones)
                    {
                        const int candidate = base + tone % scaleSize;
                        if (candidate < 0 || candidate > top)
                            continue;
                        const int distance = std::abs (candidate - e);
                        if (distance < bestDistance)
                        {
                            best = candidate;
                            bestDistance = distance;
                        }
                    }
                }
                e = best;
            }
            current = e;
        }

        step.degree = current + (snapshot.octaveJump > d[5] ? scaleSize : 0);
        const float accentBase = beat == 0 ? 1.0f : (odd ? 0.0f : 0.6f);
        const float velocity = ((accentBase * 0.28f) - (d[8] * 0.3f) * (1.0f - accentBase)) * snapshot.accent + 0.72f;
        step.velocity = std::clamp (velocity, 0.15f, 1.0f);
        step.length = 1;
        step.slide = snapshot.slide > d[7];
        step.on = true;
    }

    // Ties hold a note over up to two rests that follow it, never past the pattern's end.
    for (int i = 0; i < n; ++i)
    {
        auto& step = result.steps[static_cast<std::size_t> (i)];
        if (! step.on || ! (draws[static_cast<std::size_t> (i)].d[6] < snapshot.ties))
            continue;
        int rests = 0;
        while (rests < 2 && i + 1 + rests < n && ! result.steps[static_cast<std::size_t> (i + 1 + rests)].on)
            ++rests;
        step.length = 1 + rests;
    }
    return result;
}
} // namespace pulse
