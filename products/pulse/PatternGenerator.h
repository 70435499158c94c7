#pragma once
// The seeded melody generator: a seed and eleven character settings give a pattern of up to 32
// steps of scale degrees, bit for bit the same on every machine. Plain C++, no allocation; it runs
// on the audio thread when the pattern settings change and on the message thread for the display
// and the clip writer.

#include <array>
#include <cstdint>

namespace pulse
{
inline constexpr int kMaxSteps = 32;

struct PulseStep
{
    bool on = false;
    int degree = 0;         // scale degree above the root; N = the root an octave up
    float velocity = 0.8f;  // 0.15..1, scaled by the "velocity" setting at playback
    int length = 1;         // 1..3 steps: a tie over the rests that follow
    bool slide = false;     // the note overlaps the next one

    bool operator== (const PulseStep&) const = default;
};

struct PulsePattern
{
    int length = 16; // steps in use, 1..32
    std::array<PulseStep, kMaxSteps> steps {};

    bool operator== (const PulsePattern&) const = default;
};

// The generator's input, read from the parameters once per block.
struct PatternSnapshot
{
    int seed = 1;
    int steps = 16;
    int scale = 0;
    int range = 2;
    float density = 0.65f;
    float contour = 0.35f;
    float repetition = 0.6f;
    float octaveJump = 0.15f;
    float ties = 0.25f;
    float slide = 0.1f;
    float accent = 0.5f;

    // Field by field with float equality: a NaN never equals itself, so it always counts as a change.
    bool sameAs (const PatternSnapshot& o) const noexcept
    {
        return seed == o.seed && steps == o.steps && scale == o.scale && range == o.range && density == o.density
            && contour == o.contour && repetition == o.repetition && octaveJump == o.octaveJump && ties == o.ties
            && slide == o.slide && accent == o.accent;
    }
};

// xorshift64*. All arithmetic is modulo 2^64, seeding included: callers form seeds from signed
// numbers (cycle indices before the song start are negative) in unsigned arithmetic, which wraps
// where signed arithmetic would be undefined, and gives the two's-complement value's bits.
class PatternRandom
{
public:
    explicit PatternRandom (std::uint64_t seed) noexcept
        : state (seed * 0x9E3779B97F4A7C15ull + 0xD1B54A32D192ED03ull)
    {
    }

    std::uint64_t next() noexcept
    {
        auto x = state;
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        state = x;
        return x * 0x2545F4914F6CDD1Dull;
    }

    // The top 24 bits as a float in [0, 1): exact, so every platform draws the same numbers.
    float nextFloat() noexcept { return static_cast<float> (next() >> 40) * 0x1p-24f; }

private:
    std::uint64_t state;
};

// Length 16, every step off, degree 0, velocity 0.8, length 1, no slide.
void resetPattern (PulsePattern& pattern) noexcept;

PulsePattern generatePattern (const PatternSnapshot& snapshot) noexcept;
} // namespace pulse
