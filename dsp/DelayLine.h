#pragma once
// The family's ring buffer of float samples and its four-point interpolating read. Shared by the
// synthesizer's effects, the Drive, the Spring pedal and the Echo, so it stays plain C++ and
// header-only: the read sits in the innermost loops of all of them and must inline.

#include <cmath>
#include <concepts>
#include <cstddef>
#include <vector>

struct DelayLine
{
    std::vector<float> samples;
    int writeIndex = 0;

    // Room for the longest delay plus four slots, so the four-point read around the oldest sample
    // never meets the slot being written. Discards what the line held. A negative length counts
    // as 0. Allocates: call it from preparation, never from the audio thread.
    void resize (int maximumDelaySamples)
    {
        const auto length = static_cast<std::size_t> (maximumDelaySamples > 0 ? maximumDelaySamples : 0) + 4;
        samples.assign (length, 0.0f);
        writeIndex = 0;
    }

    // Exactly that many slots (at least one), no margin: for a line used as a plain ring whose
    // delay is its length, such as an allpass buffer read at the slot about to be written.
    // Discards what the line held. Allocates.
    void resizeExact (int length)
    {
        samples.assign (static_cast<std::size_t> (length > 1 ? length : 1), 0.0f);
        writeIndex = 0;
    }

    // Silences the memory; the write index keeps its place.
    void clear() noexcept
    {
        for (auto& s : samples)
            s = 0.0f;
    }

    int size() const noexcept { return static_cast<int> (samples.size()); }

    // Stores a sample at the write index and moves the index on, wrapping at the end.
    void write (float sample) noexcept
    {
        if (samples.empty())
            return;

        samples[static_cast<std::size_t> (writeIndex)] = sample;
        if (++writeIndex >= size())
            writeIndex = 0;
    }
};

namespace delay_line_detail
{
// Beyond this magnitude a position can no longer be turned into an int safely; such a position
// (or a NaN one) comes only from a fault upstream and reads silence instead of stray memory.
inline constexpr double kMaxReadPosition = 1.0e9;

inline int wrapIndex (int index, int length) noexcept
{
    const int r = index % length;
    return r < 0 ? r + length : r;
}
} // namespace delay_line_detail

// Catmull-Rom cubic through the samples at slots i - 1 .. i + 2 around the fractional slot
// position; position may lie anywhere and is wrapped into the line. An integer position returns
// that slot's sample exactly. An empty line reads 0.
//
// The position is a float or a double. A float resolves only 1/128 of a slot around the end of a
// line of a few seconds; a reader that glides its delay slowly keeps its position in double, and
// the fraction between the slots is then formed before it is rounded to float.
template <std::floating_point Position>
inline float readHermite (const DelayLine& line, Position position) noexcept
{
    const int length = line.size();
    const Position whole = std::floor (position);
    if (length == 0 || ! (std::fabs (static_cast<double> (whole)) < delay_line_detail::kMaxReadPosition))
        return 0.0f;

    int i = static_cast<int> (whole);
    const auto f = static_cast<float> (position - whole);

    // Callers read at (write index - delay), which lies within one length of the line; the
    // division is only for positions further out.
    if (i < 0)
        i += length;
    else if (i >= length)
        i -= length;
    if (i < 0 || i >= length)
        i = delay_line_detail::wrapIndex (i, length);

    const float* s = line.samples.data();
    float ym1, y0, y1, y2;
    if (i >= 1 && i + 2 < length)
    {
        ym1 = s[i - 1];
        y0 = s[i];
        y1 = s[i + 1];
        y2 = s[i + 2];
    }
    else
    {
        ym1 = s[delay_line_detail::wrapIndex (i - 1, length)];
        y0 = s[i];
        y1 = s[delay_line_detail::wrapIndex (i + 1, length)];
        y2 = s[delay_line_detail::wrapIndex (i + 2, length)];
    }

    const float a1 = 0.5f * (y1 - ym1);
    const float a2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const float a3 = 1.5f * (y0 - y1) + 0.5f * (y2 - ym1);
    return ((a3 * f + a2) * f + a1) * f + y0;
}
