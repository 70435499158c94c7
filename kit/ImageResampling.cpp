#include "kit/ImageResampling.h"
#include "kit/SoftwareRenderer.h"
#if TINDER_AVX2_KIT
 #include "ProcessorFeatures.h"
 #include "kit/ResamplingAvx2.h"
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace tinderui
{
namespace
{
#if TINDER_AVX2_KIT
static_assert (juce::PixelARGB::indexA == 3, "the AVX2 kernels take alpha as each pixel's fourth byte");
#endif

// JUCE's software renderer hands an image draw whose transform is a translation within this
// tolerance to its copying path; the resampling below is only for the others.
bool isNearlyATranslation (const juce::AffineTransform& t) noexcept
{
    constexpr float tolerance = 0.002f;
    return std::abs (t.mat01) < tolerance && std::abs (t.mat10) < tolerance && std::abs (t.mat00 - 1.0f) < tolerance
           && std::abs (t.mat11 - 1.0f) < tolerance;
}

// Where the renderer's copying path lays an image drawn with transform t, rounded as it rounds:
// a translation whose fraction, truncated to 1/256 of a pixel, is under 1/8 (any fraction at low
// resampling quality). Nothing where it would resample instead.
std::optional<juce::Point<int>> copiedOrigin (const juce::AffineTransform& t, bool lowQuality = false) noexcept
{
    if (! isNearlyATranslation (t))
        return std::nullopt;
    const auto tx = static_cast<int> (t.getTranslationX() * 256.0f);
    const auto ty = static_cast<int> (t.getTranslationY() * 256.0f);
    if (! lowQuality && ((tx | ty) & 224) != 0)
        return std::nullopt;
    return juce::Point<int> ((tx + 128) >> 8, (ty + 128) >> 8);
}

// The renderer steps through a span's source positions, in 1/256 of a pixel, with this
// interpolation between the span's two ends; the same steps give the same positions.
struct SpanStepper
{
    void set (int n1, int n2, int steps, int offset) noexcept
    {
        numSteps = steps;
        step = (n2 - n1) / numSteps;
        remainder = modulo = (n2 - n1) % numSteps;
        n = n1 + offset;

        if (modulo <= 0)
        {
            modulo += numSteps;
            remainder += numSteps;
            --step;
        }

        modulo -= numSteps;
    }

    void next() noexcept
    {
        modulo += remainder;
        n += step;

        if (modulo > 0)
        {
            modulo -= numSteps;
            ++n;
        }
    }

    int n = 0;
    int numSteps = 1, step = 0, modulo = 0, remainder = 0;
};

// Whether any pixel of each block of kBlock source pixels in a row is not transparent.
constexpr int kBlockShift = 4;
constexpr int kBlock = 1 << kBlockShift;

struct Occupancy
{
    int blocksPerRow = 0;
    std::vector<std::uint8_t> occupied; // rows x blocksPerRow
    bool sparse = false;

    // Looks only at the blocks that meet `reach` (source pixels: all that a draw can read); the
    // others count as empty, and are never asked about.
    void measure (const juce::Image::BitmapData& src, juce::Rectangle<int> reach)
    {
        blocksPerRow = (src.width + kBlock - 1) / kBlock;
        occupied.assign (static_cast<size_t> (blocksPerRow) * static_cast<size_t> (src.height), 0);
        reach = reach.getIntersection ({ src.width, src.height });
        const int firstBlock = reach.getX() / kBlock;
        const int endBlock = (reach.getRight() + kBlock - 1) / kBlock;
        const size_t measured = static_cast<size_t> (juce::jmax (0, endBlock - firstBlock)) * static_cast<size_t> (reach.getHeight());
        size_t count = 0;
        for (int y = reach.getY(); y < reach.getBottom() && ! (count * 4 >= measured); ++y)
        {
            const auto* line = reinterpret_cast<const std::uint32_t*> (src.getLinePointer (y));
            auto* flags = occupied.data() + static_cast<size_t> (y) * static_cast<size_t> (blocksPerRow);
            for (int b = firstBlock; b < endBlock; ++b)
            {
                const int end = std::min (src.width, (b + 1) * kBlock);
                std::uint32_t any = 0;
                for (int x = b * kBlock; x < end; ++x)
                    any |= line[x];
                flags[b] = any != 0 ? 1 : 0;
                count += flags[b];
            }
        }
        // Below a quarter of the blocks it pays to look for the occupied ones first; past that the
        // scan stops, as the blocks are not looked at.
        sparse = count * 4 < measured;
    }
};

#if defined(__SSE2__)
// DestPixel::blend of four premultiplied pixels in 16-bit lanes over the four at `target`, two
// in each register, the first in the low lanes: each channel plus the target's times
// (256 - alpha) / 256, saturated, as the packed arithmetic of PixelARGB and PixelRGB gives (an
// RGB pixel's bytes lie as an ARGB pixel's first three). An RGB target's twelve bytes are spread
// into four words and gathered back; each word but the last is stored whole over the next
// pixel's first byte, which the next store rewrites.
template <typename DestPixel>
void blendFourOver (juce::uint8* target, __m128i first, __m128i second) noexcept
{
    constexpr size_t bytes = sizeof (DestPixel);
    constexpr int a = juce::PixelARGB::indexA;
    const auto zero = _mm_setzero_si128();
    const auto full = _mm_set1_epi16 (256);
    const auto keepOf = [&] (__m128i source)
    {
        return _mm_sub_epi16 (full, _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (source, _MM_SHUFFLE (a, a, a, a)), _MM_SHUFFLE (a, a, a, a)));
    };

    __m128i under;
    if constexpr (bytes == 4)
    {
        under = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (target));
    }
    else
    {
        // Eight bytes and four, loaded as they lie: read back through a buffer just written a
        // piece at a time, the processor would stall on every group.
        juce::uint32 tail = 0;
        std::memcpy (&tail, target + 8, 4);
        const auto v = _mm_unpacklo_epi64 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (target)),
                                           _mm_cvtsi32_si128 (static_cast<int> (tail)));
        under = _mm_unpacklo_epi64 (_mm_unpacklo_epi32 (v, _mm_srli_si128 (v, 3)),
                                    _mm_unpacklo_epi32 (_mm_srli_si128 (v, 6), _mm_srli_si128 (v, 9)));
    }
    const auto low = _mm_add_epi16 (first, _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (under, zero), keepOf (first)), 8));
    const auto high = _mm_add_epi16 (second, _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (under, zero), keepOf (second)), 8));
    const auto mixed = _mm_packus_epi16 (low, high);

    if constexpr (bytes == 4)
    {
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (target), mixed);
    }
    else
    {
        const auto word = [] (__m128i v) { return static_cast<juce::uint32> (_mm_cvtsi128_si32 (v)); };
        const juce::uint32 words[4] = { word (mixed), word (_mm_srli_si128 (mixed, 4)), word (_mm_srli_si128 (mixed, 8)),
                                        word (_mm_srli_si128 (mixed, 12)) };
        std::memcpy (target, &words[0], 4);
        std::memcpy (target + bytes, &words[1], 4);
        std::memcpy (target + 2 * bytes, &words[2], 4);
        std::memcpy (target + 3 * bytes, &words[3], bytes);
    }
}
#endif

template <typename DestPixel>
class ResamplingFill
{
public:
    ResamplingFill (const juce::Image::BitmapData& destination, const juce::Image::BitmapData& source,
                    const juce::AffineTransform& transform, const Occupancy& sourceOccupancy, int alpha)
        : dest (destination), src (source), inverse (transform.inverted()), occupancy (sourceOccupancy),
          extraAlpha (alpha + 1), maxX (source.width - 1), maxY (source.height - 1)
    {
    }

    void setEdgeTableYPos (int y) noexcept
    {
        currentY = y;
        line = dest.getLinePointer (y);
    }

    void handleEdgeTablePixel (int x, int alphaLevel) noexcept
    {
        // As the renderer does: a pixel of partial coverage is a span of its own.
        genericSpan (x, 1, alphaLevel, true);
    }

    void handleEdgeTablePixelFull (int x) noexcept
    {
        genericSpan (x, 1, 0, false);
    }

    void handleEdgeTableLine (int x, int width, int alphaLevel) noexcept
    {
        alphaLevel = (alphaLevel * extraAlpha) >> 8;
        if (! startSpan (x, width))
        {
            genericSpan (x, width, alphaLevel, true, true);
            return;
        }

        const int loResY = spanY >> 8;
        const bool interiorRow = loResY >= 0 && loResY < maxY;

        // Source positions only grow along a span, so the pixels that read two columns of the
        // source form one run between those that meet its left and right edges.
        const int begin = firstAtOrAfter (0);
        const int end = firstAtOrAfter (maxX);

        for (int i = 0; i < begin; ++i)
            put (x + i, pixelAt (positions[static_cast<size_t> (i)], spanY), alphaLevel);
        if (interiorRow)
            interiorRun (x, begin, end, loResY, alphaLevel);
        else
            for (int i = begin; i < end; ++i)
                put (x + i, pixelAt (positions[static_cast<size_t> (i)], spanY), alphaLevel);
        for (int i = end; i < width; ++i)
            put (x + i, pixelAt (positions[static_cast<size_t> (i)], spanY), alphaLevel);
    }

    void handleEdgeTableLineFull (int x, int width) noexcept { handleEdgeTableLine (x, width, 255); }

private:

    DestPixel* destPixel (int x) const noexcept
    {
        return reinterpret_cast<DestPixel*> (line + x * dest.pixelStride);
    }

    void put (int x, juce::PixelARGB p, int alphaLevel) noexcept
    {
        // Blending a transparent pixel leaves every channel as it was, at any opacity.
        if (p.getNativeARGB() == 0)
            return;
        if (alphaLevel < 0xfe)
            destPixel (x)->blend (p, static_cast<juce::uint32> (alphaLevel));
        else
            destPixel (x)->blend (p);
    }

    // The source positions of a span's first pixel centre and of the centre one past its end.
    void spanEnds (int x, int width, float& x1, float& y1, float& x2, float& y2) const noexcept
    {
        x2 = static_cast<float> (x);
        y2 = static_cast<float> (currentY);
        x2 += 0.5f;
        y2 += 0.5f;
        x1 = x2;
        y1 = y2;
        x2 += static_cast<float> (width);
        inverse.transformPoints (x1, y1, x2, y2);
    }

    // Sets up a span's source positions as the renderer computes them; false when its rows are
    // not constant along the span (a transform this fill does not take).
    bool startSpan (int x, int width)
    {
        float x1, y1, sx, sy;
        spanEnds (x, width, x1, y1, sx, sy);

        const int yStart = static_cast<int> (y1 * 256.0f);
        if (yStart != static_cast<int> (sy * 256.0f))
            return false;

        SpanStepper rows;
        rows.set (yStart, yStart, width, -128);
        spanY = rows.n;

        const int xStart = static_cast<int> (x1 * 256.0f);
        const int xEnd = static_cast<int> (sx * 256.0f);
        if (x == cachedX && width == cachedWidth && xStart == cachedStart && xEnd == cachedEnd)
            return true;

        SpanStepper columns;
        columns.set (xStart, xEnd, width, -128);
        positions.resize (static_cast<size_t> (width));
        int fractions = 0;
        halfSteps = true;
        for (size_t i = 0; i < positions.size(); ++i)
        {
            positions[i] = columns.n;
            fractions |= columns.n & 15;
            halfSteps = halfSteps && (i == 0 || positions[i] - positions[i - 1] == 128);
            columns.next();
        }
        onSixteenths = fractions == 0;
        cachedX = x;
        cachedWidth = width;
        cachedStart = xStart;
        cachedEnd = xEnd;
        return true;
    }

    // The first pixel of the span whose source column is at least `column` (the span's width if
    // none is).
    int firstAtOrAfter (int column) const noexcept
    {
        const auto found = std::lower_bound (positions.begin(), positions.end(), column * 256);
        return static_cast<int> (found - positions.begin());
    }

    // The renderer's pixel for a source position outside the centre of the source, or any.
    juce::PixelARGB pixelAt (int hiResX, int hiResY) const noexcept
    {
        int loResX = hiResX >> 8;
        int loResY = hiResY >> 8;

        if (juce::isPositiveAndBelow (loResX, maxX))
        {
            if (juce::isPositiveAndBelow (loResY, maxY))
                return fourPixelAverage (src.getPixelPointer (loResX, loResY), hiResX & 255, hiResY & 255);

            return twoPixelAverage (src.getPixelPointer (loResX, loResY < 0 ? 0 : maxY), src.pixelStride,
                                    static_cast<juce::uint32> (hiResX & 255));
        }

        if (juce::isPositiveAndBelow (loResY, maxY))
            return twoPixelAverage (src.getPixelPointer (loResX < 0 ? 0 : maxX, loResY), src.lineStride,
                                    static_cast<juce::uint32> (hiResY & 255));

        loResX = juce::jlimit (0, maxX, loResX);
        loResY = juce::jlimit (0, maxY, loResY);
        return *reinterpret_cast<const juce::PixelARGB*> (src.getPixelPointer (loResX, loResY));
    }

    juce::PixelARGB fourPixelAverage (const juce::uint8* s, int subX, int subY) const noexcept
    {
        const auto w00 = static_cast<juce::uint32> ((256 - subX) * (256 - subY));
        const auto w10 = static_cast<juce::uint32> (subX * (256 - subY));
        const auto w11 = static_cast<juce::uint32> (subX * subY);
        const auto w01 = static_cast<juce::uint32> ((256 - subX) * subY);
        const auto* below = s + src.lineStride;
        juce::uint8 out[4];
        for (int c = 0; c < 4; ++c)
            out[c] = static_cast<juce::uint8> ((256 * 128 + w00 * s[c] + w10 * s[c + 4] + w11 * below[c + 4] + w01 * below[c]) >> 16);
        return fromBytes (out);
    }

    // fourPixelAverage for a pixel whose row weights the caller has set up.
    juce::PixelARGB fastFourPixelAverage (const juce::uint8* s, int subX) const noexcept
    {
#if defined(__SSE2__)
        const auto packed = _mm_packus_epi16 (fastFourPixelAverageLanes (s, subX), _mm_setzero_si128());
        return fromBits (static_cast<juce::uint32> (_mm_cvtsi128_si32 (packed)));
#else
        return fourPixelAverage (s, subX, spanY & 255);
#endif
    }

#if defined(__SSE2__)
    // fastFourPixelAverage's channels in 16-bit lanes, the pixel in the low four: the same
    // integer sums, formed down the columns first in 16-bit pairs and then across in floats,
    // where every product and sum stays below 2^24 and so is exact.
    __m128i fastFourPixelAverageLanes (const juce::uint8* s, int subX) const noexcept
    {
        const auto zero = _mm_setzero_si128();
        const auto top = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (s));
        const auto bottom = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (s + src.lineStride));
        const auto pairs = _mm_unpacklo_epi8 (top, bottom);
        const auto left = _mm_madd_epi16 (_mm_unpacklo_epi8 (pairs, zero), rowWeights);
        const auto right = _mm_madd_epi16 (_mm_unpackhi_epi8 (pairs, zero), rowWeights);
        const auto sum = _mm_add_ps (_mm_add_ps (_mm_set1_ps (256.0f * 128.0f),
                                                 _mm_mul_ps (_mm_cvtepi32_ps (left), _mm_set1_ps (static_cast<float> (256 - subX)))),
                                     _mm_mul_ps (_mm_cvtepi32_ps (right), _mm_set1_ps (static_cast<float> (subX))));
        const auto channels = _mm_srli_epi32 (_mm_cvttps_epi32 (sum), 16);
        return _mm_packs_epi32 (channels, channels);
    }

    // DestPixel::blend of a premultiplied pixel in 16-bit lanes over the pixel at `target`:
    // each channel plus the target's times (256 - alpha) / 256, saturated, as the packed
    // arithmetic of both PixelARGB and PixelRGB gives (an RGB pixel's bytes lie as an ARGB
    // pixel's first three, and its missing alpha is not written back).
    static void blendOver (juce::uint8* target, __m128i source) noexcept
    {
        constexpr size_t bytes = sizeof (DestPixel);
        const auto zero = _mm_setzero_si128();
        const auto alpha = _mm_shufflelo_epi16 (source, _MM_SHUFFLE (juce::PixelARGB::indexA, juce::PixelARGB::indexA,
                                                                     juce::PixelARGB::indexA, juce::PixelARGB::indexA));
        const auto keep = _mm_sub_epi16 (_mm_set1_epi16 (256), alpha);
        juce::uint32 bits = 0;
        std::memcpy (&bits, target, bytes);
        const auto under = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 (static_cast<int> (bits)), zero);
        const auto mixed = _mm_add_epi16 (source, _mm_srli_epi16 (_mm_mullo_epi16 (under, keep), 8));
        bits = static_cast<juce::uint32> (_mm_cvtsi128_si32 (_mm_packus_epi16 (mixed, zero)));
        std::memcpy (target, &bits, bytes);
    }
#endif

    void setRowWeights (int subY) noexcept
    {
#if defined(__SSE2__)
        rowWeights = _mm_set1_epi32 (static_cast<int> ((static_cast<juce::uint32> (subY) << 16) | static_cast<juce::uint32> (256 - subY)));
#else
        juce::ignoreUnused (subY);
#endif
    }

    static juce::PixelARGB twoPixelAverage (const juce::uint8* s, int stride, juce::uint32 sub) noexcept
    {
        juce::uint8 out[4];
        for (int c = 0; c < 4; ++c)
            out[c] = static_cast<juce::uint8> ((128 + (256 - sub) * s[c] + sub * s[c + stride]) >> 8);
        return fromBytes (out);
    }

    static juce::PixelARGB fromBytes (const juce::uint8* bytes) noexcept
    {
        juce::PixelARGB p;
        std::memcpy (static_cast<void*> (&p), bytes, 4);
        return p;
    }

    static juce::PixelARGB fromBits (juce::uint32 bits) noexcept
    {
        juce::PixelARGB p;
        std::memcpy (static_cast<void*> (&p), &bits, 4);
        return p;
    }

    // The pixels [begin, end) of a span whose row lies inside the source: every one reads four
    // source pixels.
    void interiorRun (int x, int begin, int end, int loResY, int alphaLevel) noexcept
    {
        if (begin >= end)
            return;

        const auto* row = src.getLinePointer (loResY);
        setRowWeights (spanY & 255);

        if (! occupancy.sparse)
        {
            interiorPixels (x, begin, end, row, alphaLevel);
            return;
        }

        // Only the pixels that read an occupied block of either row; the rest come out
        // transparent and would leave the target as it is.
        const auto* above = occupancy.occupied.data() + static_cast<size_t> (loResY) * static_cast<size_t> (occupancy.blocksPerRow);
        const auto* below = above + occupancy.blocksPerRow;
        int b = 0;
        while (b < occupancy.blocksPerRow)
        {
            if ((above[b] | below[b]) == 0)
            {
                ++b;
                continue;
            }
            const int runStart = b;
            while (b < occupancy.blocksPerRow && (above[b] | below[b]) != 0)
                ++b;
            // A pixel reads its column and the next: the one left of the run reads into it.
            const int from = std::max (begin, firstAtOrAfter (runStart * kBlock - 1));
            const int to = std::min (end, firstAtOrAfter (b * kBlock));
            interiorPixels (x, from, to, row, alphaLevel);
        }
    }

#if defined(__SSE2__)
    // The renderer's blend at an opacity below full (DestPixel::blend (source, alphaLevel)) is
    // the plain blend of the source with every channel first scaled by alphaLevel / 256, rounded
    // down: in 16-bit lanes, a product of two bytes and a shift.
    struct Fade
    {
        explicit Fade (int alphaLevel) noexcept : faded (alphaLevel < 0xfe), level (_mm_set1_epi16 (static_cast<short> (alphaLevel))) {}

        __m128i operator() (__m128i lanes) const noexcept
        {
            return faded ? _mm_srli_epi16 (_mm_mullo_epi16 (lanes, level), 8) : lanes;
        }

        const bool faded;
        const __m128i level;
    };

    // interiorPixels for a span whose source positions all fall on sixteenths of
    // a pixel (a power-of-two scale on whole device pixels gives quarters or halves). Each of the
    // four weights, (256 - subX) (256 - subY) and so on, is then 256 times a whole number w of at
    // most 256, and the renderer's (128 * 256 + sum of weight x channel) >> 16 is exactly
    // (128 + sum of w x channel) >> 8: products and sums small enough for 16-bit multiplies
    // summed in pairs, two pixels a step.
    void sixteenthsPixels (int x, int from, int to, const juce::uint8* row, int alphaLevel) noexcept
    {
        const Fade fade (alphaLevel);
        const int b = (spanY & 255) >> 4;
        if (weightsRow != b)
        {
            for (int a = 0; a < 16; ++a)
            {
                const auto pair = [] (int left, int right) { return _mm_set1_epi32 ((right << 16) | left); };
                weightsAbove[a] = pair ((16 - a) * (16 - b), a * (16 - b));
                weightsBelow[a] = pair ((16 - a) * b, a * b);
            }
            weightsRow = b;
        }

        const auto zero = _mm_setzero_si128();
        const auto half = _mm_set1_epi32 (128);
        const int stride = src.lineStride;
        // A pixel's channels over its two columns, each channel's pair side by side.
        const auto columnPairs = [zero] (const juce::uint8* s)
        {
            const auto both = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (s));
            return _mm_unpacklo_epi8 (_mm_unpacklo_epi8 (both, _mm_srli_si128 (both, 4)), zero);
        };
        const auto average = [&] (int i)
        {
            const int hx = positions[static_cast<size_t> (i)];
            const int a = (hx & 255) >> 4;
            const auto* s = row + (hx >> 8) * 4;
            const auto sum = _mm_add_epi32 (_mm_madd_epi16 (columnPairs (s), weightsAbove[a]),
                                            _mm_madd_epi16 (columnPairs (s + stride), weightsBelow[a]));
            return _mm_srli_epi32 (_mm_add_epi32 (sum, half), 8);
        };

        int i = from;
        if (halfSteps)
        {
            // Twice the size: two pixels in a row read the same two columns at sixteenths eight
            // apart, so each pair loads its source once.
            const auto pair = [&] (int first)
            {
                const int hx = positions[static_cast<size_t> (first)];
                const int a = (hx & 255) >> 4;
                const auto* s = row + (hx >> 8) * 4;
                const auto above = columnPairs (s), below = columnPairs (s + stride);
                const auto left = _mm_add_epi32 (_mm_madd_epi16 (above, weightsAbove[a]), _mm_madd_epi16 (below, weightsBelow[a]));
                const auto right = _mm_add_epi32 (_mm_madd_epi16 (above, weightsAbove[a + 8]), _mm_madd_epi16 (below, weightsBelow[a + 8]));
                return _mm_packs_epi32 (_mm_srli_epi32 (_mm_add_epi32 (left, half), 8), _mm_srli_epi32 (_mm_add_epi32 (right, half), 8));
            };
            // A span that starts in the second half of a column starts with a pixel of its own.
            if (i < to && (positions[static_cast<size_t> (i)] & 255) >= 128)
            {
                const auto one = average (i);
                blendOver (line + (x + i) * dest.pixelStride, fade (_mm_packs_epi32 (one, one)));
                ++i;
            }
#if TINDER_AVX2_KIT
            // Eight pixels at a time where the processor has the lanes for it, as below.
            if (kitRunsAvx2() && i < to)
                i += kit_avx2::blendTwiceSizeSpan (line + (x + i) * dest.pixelStride, dest.pixelStride,
                                                   row + (positions[static_cast<size_t> (i)] >> 8) * 4, stride,
                                                   (positions[static_cast<size_t> (i)] & 255) >> 4, b, to - i, alphaLevel);
#endif
            // Four pixels, two pairs a column apart, from three columns: each column's two rows
            // weighed first, (16 - b) above + b below (at most 16 x 255), then each pixel's two
            // columns, (16 - a) left + a right. The sum is the very one above, taken in another
            // order, and at most 256 x 255: 16-bit lanes hold it, eight to a register.
            const auto above = _mm_set1_epi16 (static_cast<short> (16 - b));
            const auto below = _mm_set1_epi16 (static_cast<short> (b));
            const auto halfOfEight = _mm_set1_epi16 (128);
            const auto columns = [&] (const juce::uint8* s)
            {
                return _mm_add_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (s)), zero), above),
                                      _mm_mullo_epi16 (_mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (s + stride)), zero), below));
            };
            for (; i + 4 <= to; i += 4)
            {
                const int hx = positions[static_cast<size_t> (i)];
                const int a = (hx & 255) >> 4;
                const auto* s = row + (hx >> 8) * 4;
                const auto near = columns (s), far = columns (s + 4); // columns c, c + 1 and c + 1, c + 2
                const auto weighed = [&] (int left)
                {
                    const auto sum = _mm_add_epi16 (_mm_mullo_epi16 (near, _mm_set1_epi16 (static_cast<short> (16 - left))),
                                                    _mm_mullo_epi16 (far, _mm_set1_epi16 (static_cast<short> (left))));
                    return _mm_srli_epi16 (_mm_add_epi16 (sum, halfOfEight), 8);
                };
                const auto lefts = weighed (a), rights = weighed (a + 8);
                blendFourOver<DestPixel> (line + (x + i) * dest.pixelStride, fade (_mm_unpacklo_epi64 (lefts, rights)),
                                          fade (_mm_unpackhi_epi64 (lefts, rights)));
            }
            for (; i + 2 <= to; i += 2)
                blendTwoOver (line + (x + i) * dest.pixelStride, fade (pair (i)));
        }
        for (; i + 4 <= to; i += 4)
            blendFourOver<DestPixel> (line + (x + i) * dest.pixelStride, fade (_mm_packs_epi32 (average (i), average (i + 1))),
                                      fade (_mm_packs_epi32 (average (i + 2), average (i + 3))));
        for (; i + 2 <= to; i += 2)
            blendTwoOver (line + (x + i) * dest.pixelStride, fade (_mm_packs_epi32 (average (i), average (i + 1))));
        if (i < to)
        {
            const auto one = average (i);
            blendOver (line + (x + i) * dest.pixelStride, fade (_mm_packs_epi32 (one, one)));
        }
    }

    // blendOver for two pixels side by side, the first in the low four lanes.
    static void blendTwoOver (juce::uint8* target, __m128i source) noexcept
    {
        constexpr size_t bytes = sizeof (DestPixel);
        constexpr int a = juce::PixelARGB::indexA;
        const auto zero = _mm_setzero_si128();
        const auto alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (source, _MM_SHUFFLE (a, a, a, a)), _MM_SHUFFLE (a, a, a, a));
        const auto keep = _mm_sub_epi16 (_mm_set1_epi16 (256), alpha);
        juce::uint32 first = 0, second = 0;
        std::memcpy (&first, target, bytes);
        std::memcpy (&second, target + bytes, bytes);
        const auto pair = _mm_unpacklo_epi32 (_mm_cvtsi32_si128 (static_cast<int> (first)), _mm_cvtsi32_si128 (static_cast<int> (second)));
        const auto under = _mm_unpacklo_epi8 (pair, zero);
        const auto mixed = _mm_packus_epi16 (_mm_add_epi16 (source, _mm_srli_epi16 (_mm_mullo_epi16 (under, keep), 8)), zero);
        first = static_cast<juce::uint32> (_mm_cvtsi128_si32 (mixed));
        second = static_cast<juce::uint32> (_mm_cvtsi128_si32 (_mm_srli_si128 (mixed, 4)));
        std::memcpy (target, &first, bytes);
        std::memcpy (target + bytes, &second, bytes);
    }
#endif

    void interiorPixels (int x, int from, int to, const juce::uint8* row, int alphaLevel) noexcept
    {
#if defined(__SSE2__)
        static_assert (sizeof (juce::PixelARGB) == 4 && sizeof (juce::PixelRGB) == 3);
        if (dest.pixelStride == static_cast<int> (sizeof (DestPixel)) && onSixteenths && (spanY & 15) == 0)
        {
            sixteenthsPixels (x, from, to, row, alphaLevel);
            return;
        }
        if (dest.pixelStride == static_cast<int> (sizeof (DestPixel)))
        {
            const Fade fade (alphaLevel);
            const auto average = [&] (int i)
            {
                const int hx = positions[static_cast<size_t> (i)];
                return fastFourPixelAverageLanes (row + (hx >> 8) * 4, hx & 255);
            };
            int i = from;
            for (; i + 4 <= to; i += 4)
                blendFourOver<DestPixel> (line + (x + i) * dest.pixelStride, fade (_mm_unpacklo_epi64 (average (i), average (i + 1))),
                                          fade (_mm_unpacklo_epi64 (average (i + 2), average (i + 3))));
            for (; i < to; ++i)
                blendOver (line + (x + i) * dest.pixelStride, fade (average (i)));
            return;
        }
#endif
        for (int i = from; i < to; ++i)
        {
            const int hx = positions[static_cast<size_t> (i)];
            put (x + i, fastFourPixelAverage (row + (hx >> 8) * 4, hx & 255), alphaLevel);
        }
    }

    // A span of a transform whose rows change along it: the renderer's own stepping, pixel by
    // pixel.
    void genericSpan (int x, int width, int alphaLevel, bool partial, bool fullSpan = false) noexcept
    {
        float x1, y1, sx, sy;
        spanEnds (x, width, x1, y1, sx, sy);
        SpanStepper columns, rows;
        columns.set (static_cast<int> (x1 * 256.0f), static_cast<int> (sx * 256.0f), width, -128);
        rows.set (static_cast<int> (y1 * 256.0f), static_cast<int> (sy * 256.0f), width, -128);
        for (int i = 0; i < width; ++i)
        {
            const auto p = pixelAt (columns.n, rows.n);
            columns.next();
            rows.next();
            if (fullSpan)
                put (x + i, p, alphaLevel);
            else if (partial)
                destPixel (x + i)->blend (p, static_cast<juce::uint32> (alphaLevel * extraAlpha) >> 8);
            else
                destPixel (x + i)->blend (p, static_cast<juce::uint32> (extraAlpha));
        }
    }

    const juce::Image::BitmapData& dest;
    const juce::Image::BitmapData& src;
    const juce::AffineTransform inverse;
    const Occupancy& occupancy;
    // The renderer's extra alpha: the colour's alpha plus one (256 for an opaque colour).
    const int extraAlpha;
    const int maxX, maxY;
    int currentY = 0;
    juce::uint8* line = nullptr;
    int spanY = 0;
#if defined(__SSE2__)
    __m128i rowWeights = _mm_setzero_si128();
#endif
    std::vector<int> positions;
    bool onSixteenths = false; // every source column position a whole sixteenth of a pixel
    bool halfSteps = false;    // each position half a source pixel past the last (twice the size)
    int cachedX = 0, cachedWidth = -1, cachedStart = 0, cachedEnd = 0;
#if defined(__SSE2__)
    // Per sixteenth of a column, the pixel's weights over its two columns, for the row above and
    // the row below: see sixteenthsPixels.
    __m128i weightsAbove[16] {}, weightsBelow[16] {};
    int weightsRow = -1;
#endif
};

// Hands `row` each row of `source` laid with its corner at `origin` of `target`, cut to the
// target and to `within`: the first target and source pixels of the row, its width, and the
// target's bitmap.
template <typename SourcePixel, typename DestPixel, typename Row>
void forEachTranslatedRow (juce::Image& target, const juce::Image& source, juce::Point<int> origin, juce::Rectangle<int> within,
                           Row&& row)
{
    const auto area = juce::Rectangle<int> (origin.x, origin.y, source.getWidth(), source.getHeight())
                          .getIntersection (target.getBounds())
                          .getIntersection (within);
    if (area.isEmpty())
        return;

    const juce::Image::BitmapData dest (target, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData src (source, juce::Image::BitmapData::readOnly);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        row (reinterpret_cast<DestPixel*> (dest.getPixelPointer (area.getX(), y)),
             reinterpret_cast<const SourcePixel*> (src.getPixelPointer (area.getX() - origin.x, y - origin.y)), area.getWidth(), dest, src);
}

// The renderer's copying path for a translated draw at an opacity, over the whole target: each
// row's first pixel blended at the alpha plus one and the rest at (255 times that) / 256, as its
// edge table hands them over; every pixel at full opacity (the first too: at the alpha plus one
// it comes out the same), so an opaque source pixel simply replaces the target's. A transparent
// one changes nothing at any opacity, and is skipped.
template <typename DestPixel>
void copyTranslatedAt (juce::Image& target, const juce::Image& source, juce::Point<int> origin, int alpha)
{
    const auto firstAlpha = static_cast<juce::uint32> (alpha + 1);
    const auto restAlpha = (255 * firstAlpha) >> 8;
    forEachTranslatedRow<juce::PixelARGB, DestPixel> (target, source, origin, target.getBounds(), [&] (DestPixel* d, const juce::PixelARGB* s, int width,
                                                                                 const juce::Image::BitmapData& dest, const juce::Image::BitmapData&)
    {
        d->blend (*s, firstAlpha);
        for (int x = 1; x < width; ++x)
        {
            d = juce::addBytesToPointer (d, dest.pixelStride);
            ++s;
#if defined(__SSE2__)
            // Four transparent pixels at a time are passed over.
            if (x + 4 <= width
                && _mm_movemask_epi8 (_mm_cmpeq_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (s)), _mm_setzero_si128())) == 0xffff)
            {
                d = juce::addBytesToPointer (d, 3 * dest.pixelStride);
                s += 3;
                x += 3;
                continue;
            }
#endif
            if (s->getNativeARGB() != 0)
                d->blend (*s, restAlpha);
        }
    });
}

// Each pixel of an ARGB source blended over the target's in `within` as the renderer blends at
// full opacity, run by run or pixel by pixel alike.
template <typename DestPixel>
void copyTranslated (juce::Image& target, const juce::Image& source, juce::Point<int> origin, juce::Rectangle<int> within)
{
    forEachTranslatedRow<juce::PixelARGB, DestPixel> (target, source, origin, within, [] (DestPixel* d, const juce::PixelARGB* s, int width,
                                                                                const juce::Image::BitmapData& dest, const juce::Image::BitmapData&)
    {
        int x = 0;
#if TINDER_AVX2_KIT
        if (kitRunsAvx2() && dest.pixelStride == static_cast<int> (sizeof (DestPixel)))
        {
            x = kit_avx2::blendRowOver (reinterpret_cast<juce::uint8*> (d), dest.pixelStride, reinterpret_cast<const juce::uint8*> (s), width);
            s += x;
            d += x;
        }
#endif
#if defined(__SSE2__)
        if (dest.pixelStride == static_cast<int> (sizeof (DestPixel)))
        {
            const auto zero = _mm_setzero_si128();
            for (; x + 4 <= width; x += 4, s += 4, d += 4)
            {
                const auto source4 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s));
                blendFourOver<DestPixel> (reinterpret_cast<juce::uint8*> (d), _mm_unpacklo_epi8 (source4, zero),
                                          _mm_unpackhi_epi8 (source4, zero));
            }
        }
#endif
        for (; x < width; ++x, ++s, d = juce::addBytesToPointer (d, dest.pixelStride))
        {
            if (s->getAlpha() == 255)
                d->set (*s);
            else if (s->getNativeARGB() != 0)
                d->blend (*s);
        }
    });
}

// An opaque RGB source laid at a whole-pixel offset: the renderer copies its pixels as they are.
template <typename DestPixel>
void copyOpaqueTranslated (juce::Image& target, const juce::Image& source, juce::Point<int> origin, juce::Rectangle<int> within)
{
    forEachTranslatedRow<juce::PixelRGB, DestPixel> (target, source, origin, within, [] (DestPixel* d, const juce::PixelRGB* s, int width,
                                                                               const juce::Image::BitmapData& dest, const juce::Image::BitmapData& src)
    {
        if constexpr (std::is_same_v<DestPixel, juce::PixelRGB>)
        {
            if (dest.pixelStride == src.pixelStride)
            {
                std::memcpy (d, s, static_cast<size_t> (width) * sizeof (juce::PixelRGB));
                return;
            }
        }
        int x = 0;
#if JUCE_LITTLE_ENDIAN
        if constexpr (std::is_same_v<DestPixel, juce::PixelARGB>)
        {
            if (src.pixelStride == 3 && dest.pixelStride == 4)
            {
                // Four pixels' twelve bytes as three words, each output word opaque with its
                // pixel's three channels in place: what PixelARGB::set (PixelRGB) gives, with
                // the channels' byte order of a little-endian machine.
                static_assert (juce::PixelARGB::indexB == 0 && juce::PixelARGB::indexG == 1 && juce::PixelARGB::indexR == 2
                               && juce::PixelARGB::indexA == 3 && juce::PixelRGB::indexB == 0 && juce::PixelRGB::indexG == 1
                               && juce::PixelRGB::indexR == 2);
                constexpr std::uint32_t opaque = 0xff000000u;
                const auto* in = reinterpret_cast<const juce::uint8*> (s);
                auto* out = reinterpret_cast<juce::uint8*> (d);
#if TINDER_AVX2_KIT
                if (kitRunsAvx2())
                {
                    x = kit_avx2::expandRgbRow (out, in, width);
                    in += 3 * x;
                    out += 4 * x;
                }
#endif
                for (; x + 4 <= width; x += 4, in += 12, out += 16)
                {
                    std::uint32_t w[3];
                    std::memcpy (w, in, sizeof (w));
                    const std::uint32_t pixels[4] = { (w[0] & 0x00ffffffu) | opaque,
                                                      (w[0] >> 24) | ((w[1] & 0x0000ffffu) << 8) | opaque,
                                                      (w[1] >> 16) | ((w[2] & 0x000000ffu) << 16) | opaque,
                                                      (w[2] >> 8) | opaque };
                    std::memcpy (out, pixels, sizeof (pixels));
                }
                s = reinterpret_cast<const juce::PixelRGB*> (in);
                d = reinterpret_cast<DestPixel*> (out);
            }
        }
#endif
        for (; x < width; ++x, s = juce::addBytesToPointer (s, src.pixelStride), d = juce::addBytesToPointer (d, dest.pixelStride))
            d->set (*s);
    });
}

// The renderer's copy at full opacity of an ARGB or RGB source over `within` of an ARGB or RGB
// target.
void copyAtFullOpacity (juce::Image& target, const juce::Image& source, juce::Point<int> origin, juce::Rectangle<int> within)
{
    const bool argb = target.getFormat() == juce::Image::ARGB;
    if (source.getFormat() == juce::Image::RGB)
        argb ? copyOpaqueTranslated<juce::PixelARGB> (target, source, origin, within)
             : copyOpaqueTranslated<juce::PixelRGB> (target, source, origin, within);
    else
        argb ? copyTranslated<juce::PixelARGB> (target, source, origin, within)
             : copyTranslated<juce::PixelRGB> (target, source, origin, within);
}

// What the caller's Graphics would be clipped to besides its rectangles, and the colour alpha it
// draws at: a fresh juce::Graphics on the target given the same clip and colour draws the same.
struct DrawState
{
    int alpha = 255;
    const juce::Path* clipPath = nullptr;
    juce::AffineTransform pathTransform;
};

void drawThroughGraphics (juce::Image& target, const juce::RectangleList<int>& clip, const juce::Image& source,
                          const juce::AffineTransform& transform, const DrawState& state = {})
{
    juce::Graphics g (target);
    g.reduceClipRegion (clip);
    if (state.clipPath != nullptr)
        g.reduceClipRegion (*state.clipPath, state.pathTransform);
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (state.alpha)));
    g.drawImageTransformed (source, transform);
}

void drawImageTransformed (juce::Image& target, const juce::RectangleList<int>& clip, const juce::Image& source,
                           const juce::AffineTransform& transform, const DrawState& state)
{
    if (! target.isValid() || ! source.isValid() || state.alpha <= 0)
        return;

    // What the renderer draws with: a fresh context adds its (zero) origin to the transform.
    const auto t = transform.translated (0.0f, 0.0f);
    const bool fast = source.getFormat() == juce::Image::ARGB
                      && (target.getFormat() == juce::Image::ARGB || target.getFormat() == juce::Image::RGB)
                      && t.mat01 == 0.0f && t.mat10 == 0.0f && t.mat00 > 0.0f && t.mat11 > 0.0f
                      && ! isNearlyATranslation (t) && ! t.isSingularity();
    if (! fast)
    {
        // A translation the renderer copies of an ARGB source, or of an opaque RGB one at full
        // opacity, over the whole target.
        const auto origin = copiedOrigin (t);
        const bool opaqueSource = source.getFormat() == juce::Image::RGB && state.alpha == 255;
        if ((source.getFormat() == juce::Image::ARGB || opaqueSource) && origin.has_value()
            && clip.containsRectangle (target.getBounds()) && state.clipPath == nullptr
            && (target.getFormat() == juce::Image::ARGB || target.getFormat() == juce::Image::RGB))
        {
            if (state.alpha == 255)
                copyAtFullOpacity (target, source, *origin, target.getBounds());
            else if (target.getFormat() == juce::Image::ARGB)
                copyTranslatedAt<juce::PixelARGB> (target, source, *origin, state.alpha);
            else
                copyTranslatedAt<juce::PixelRGB> (target, source, *origin, state.alpha);
            return;
        }
        drawThroughGraphics (target, clip, source, transform, state);
        return;
    }

    // The clip as the renderer builds it: the region, cut to the target, then to the source's
    // outline through the transform.
    auto region = clip;
    region.clipTo (target.getBounds());
    if (region.isEmpty())
        return;
    juce::EdgeTable edges (region);
    if (state.clipPath != nullptr)
    {
        // As the renderer reduces a rectangular clip to a path: the rectangles' edge table cut by
        // the path's, built within the former's bounds.
        juce::EdgeTable shape (edges.getMaximumBounds(), *state.clipPath, state.pathTransform);
        edges.clipToEdgeTable (shape);
        if (edges.isEmpty())
            return;
    }
    {
        juce::Path outline;
        outline.addRectangle (source.getBounds());
        juce::EdgeTable shape (edges.getMaximumBounds(), outline, t);
        edges.clipToEdgeTable (shape);
    }
    if (edges.isEmpty())
        return;

    const juce::Image::BitmapData destData (target, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData srcData (source, juce::Image::BitmapData::readOnly);
    // The source pixels the clipped draw can read: its bounds taken back through the transform,
    // with the pixel beside each edge that the four-point reads reach.
    Occupancy occupancy;
    occupancy.measure (srcData, edges.getMaximumBounds().toFloat().transformedBy (t.inverted()).getSmallestIntegerContainer().expanded (2));

    if (target.getFormat() == juce::Image::ARGB)
    {
        ResamplingFill<juce::PixelARGB> fill (destData, srcData, t, occupancy, state.alpha);
        edges.iterate (fill);
    }
    else
    {
        ResamplingFill<juce::PixelRGB> fill (destData, srcData, t, occupancy, state.alpha);
        edges.iterate (fill);
    }
}

// The renderer's resampled alpha of a single-channel image along a row of device pixels, as it
// clips to an image's alpha: the same positions as ResamplingFill, one channel.
class MaskResampler
{
public:
    MaskResampler (const juce::Image::BitmapData& source, const juce::AffineTransform& transform)
        : src (source), inverse (transform.inverted()), maxX (source.width - 1), maxY (source.height - 1)
    {
    }

    void line (int x, int y, int width, juce::uint8* out)
    {
        float x1 = static_cast<float> (x) + 0.5f, y1 = static_cast<float> (y) + 0.5f;
        float x2 = x1 + static_cast<float> (width), y2 = y1;
        inverse.transformPoints (x1, y1, x2, y2);

        SpanStepper columns, rows;
        columns.set (static_cast<int> (x1 * 256.0f), static_cast<int> (x2 * 256.0f), width, -128);
        rows.set (static_cast<int> (y1 * 256.0f), static_cast<int> (y2 * 256.0f), width, -128);

        if (static_cast<int> (y1 * 256.0f) != static_cast<int> (y2 * 256.0f))
        {
            // Rows that change along the span: the renderer's stepping, pixel by pixel.
            for (int i = 0; i < width; ++i)
            {
                out[i] = at (columns.n, rows.n);
                columns.next();
                rows.next();
            }
            return;
        }

        const int hiResY = rows.n;
        const int loResY = hiResY >> 8;
        if (! juce::isPositiveAndBelow (loResY, maxY))
        {
            for (int i = 0; i < width; ++i)
            {
                out[i] = at (columns.n, hiResY);
                columns.next();
            }
            return;
        }

        // A row inside the source: every pixel whose column is inside too reads four pixels.
        const auto* above = src.getLinePointer (loResY);
        const auto subY = static_cast<juce::uint32> (hiResY & 255);
        const auto stride = src.pixelStride;
#if defined(__SSE2__)
        // Twice the size on whole device pixels: every position half a source pixel past the
        // last, on sixteenths of a pixel, the interior sixteen pixels at a time.
        if (stride == 1 && static_cast<int> (x2 * 256.0f) - static_cast<int> (x1 * 256.0f) == 128 * width
            && (columns.n & 15) == 0 && (subY & 15) == 0)
        {
            const int first = columns.n;
            // The last pixel whose two columns both lie inside the row.
            const int room = (maxX - 1) * 256 + 255 - first;
            const int lastInside = room >= 0 ? room / 128 : -1;
            int i = 0;
            while (i < width)
            {
                const int hiResX = first + 128 * i;
                const int loResX = hiResX >> 8;
                if (hiResX >= 0 && (hiResX & 255) < 128 && i <= lastInside)
                {
                    const int run = std::min (width, lastInside + 1) - i;
                    const int done = twiceSizeMaskRun (above + loResX, src.lineStride, (hiResX & 255) >> 4,
                                                       static_cast<int> (subY >> 4), run, out + i);
                    if (done > 0)
                    {
                        i += done;
                        continue;
                    }
                }
                out[i] = juce::isPositiveAndBelow (loResX, maxX)
                             ? fourPixels (above + loResX, 1, src.lineStride, static_cast<juce::uint32> (hiResX & 255), subY)
                             : at (hiResX, hiResY);
                ++i;
            }
            return;
        }
#endif
        for (int i = 0; i < width; ++i)
        {
            const int hiResX = columns.n;
            columns.next();
            const int loResX = hiResX >> 8;
            if (! juce::isPositiveAndBelow (loResX, maxX))
            {
                out[i] = at (hiResX, hiResY);
                continue;
            }
            out[i] = fourPixels (above + loResX * stride, stride, src.lineStride, static_cast<juce::uint32> (hiResX & 255), subY);
        }
    }

private:
#if defined(__SSE2__)
    // Sixteen pixels at a time of a run at twice the size from `s` (the first pixel's left column
    // in the row above, a sixteenths along, b down; pixel k reads columns k / 2 and k / 2 + 1, at
    // a + 8 (k % 2)): each column's two rows weighed once, (16 - b) above + b below, then each
    // pixel's two columns. With every weight a sixteenth, the renderer's
    // (128 * 256 + sum of weight x value) >> 16 is exactly (128 + sum of w x value) >> 8, the same
    // sum in another order, at most 256 x 255: 16-bit lanes hold it. Returns the pixels done.
    static int twiceSizeMaskRun (const juce::uint8* s, int lineStride, int a, int b, int count, juce::uint8* out) noexcept
    {
        const auto zero = _mm_setzero_si128();
        const auto up = _mm_set1_epi16 (static_cast<short> (16 - b));
        const auto down = _mm_set1_epi16 (static_cast<short> (b));
        const auto evenLeft = _mm_set1_epi16 (static_cast<short> (16 - a));
        const auto evenRight = _mm_set1_epi16 (static_cast<short> (a));
        const auto oddLeft = _mm_set1_epi16 (static_cast<short> (8 - a));
        const auto oddRight = _mm_set1_epi16 (static_cast<short> (8 + a));
        const auto half = _mm_set1_epi16 (128);
        int done = 0;
        for (; done + 16 <= count; done += 16)
        {
            const auto* column = s + done / 2;
            const auto weighed = [&] (const juce::uint8* p)
            {
                const auto above = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p)), zero);
                const auto below = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p + lineStride)), zero);
                return _mm_add_epi16 (_mm_mullo_epi16 (above, up), _mm_mullo_epi16 (below, down));
            };
            const auto left = weighed (column), right = weighed (column + 1);
            const auto evens = _mm_srli_epi16 (_mm_add_epi16 (_mm_add_epi16 (_mm_mullo_epi16 (left, evenLeft), _mm_mullo_epi16 (right, evenRight)), half), 8);
            const auto odds = _mm_srli_epi16 (_mm_add_epi16 (_mm_add_epi16 (_mm_mullo_epi16 (left, oddLeft), _mm_mullo_epi16 (right, oddRight)), half), 8);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + done),
                              _mm_packus_epi16 (_mm_unpacklo_epi16 (evens, odds), _mm_unpackhi_epi16 (evens, odds)));
        }
        return done;
    }
#endif

    // The renderer's weighting of the pixel at `s`, the next one and the two below them.
    static juce::uint8 fourPixels (const juce::uint8* s, int stride, int lineStride, juce::uint32 subX, juce::uint32 subY) noexcept
    {
        const auto* t = s + lineStride;
        juce::uint32 c = 256 * 128;
        c += s[0] * ((256 - subX) * (256 - subY));
        c += s[stride] * (subX * (256 - subY));
        c += t[stride] * (subX * subY);
        c += t[0] * ((256 - subX) * subY);
        return static_cast<juce::uint8> (c >> 16);
    }

    // The renderer's value for any source position: four pixels inside, two along an edge, the
    // nearest beyond a corner.
    juce::uint8 at (int hiResX, int hiResY) const noexcept
    {
        int loResX = hiResX >> 8;
        int loResY = hiResY >> 8;
        const auto subX = static_cast<juce::uint32> (hiResX & 255);
        const auto subY = static_cast<juce::uint32> (hiResY & 255);

        if (juce::isPositiveAndBelow (loResX, maxX))
        {
            if (juce::isPositiveAndBelow (loResY, maxY))
                return fourPixels (src.getPixelPointer (loResX, loResY), src.pixelStride, src.lineStride, subX, subY);
            const auto* s = src.getPixelPointer (loResX, loResY < 0 ? 0 : maxY);
            return static_cast<juce::uint8> ((128 + s[0] * (256 - subX) + s[src.pixelStride] * subX) >> 8);
        }
        if (juce::isPositiveAndBelow (loResY, maxY))
        {
            const auto* s = src.getPixelPointer (loResX < 0 ? 0 : maxX, loResY);
            return static_cast<juce::uint8> ((128 + s[0] * (256 - subY) + s[src.lineStride] * subY) >> 8);
        }
        loResX = juce::jlimit (0, maxX, loResX);
        loResY = juce::jlimit (0, maxY, loResY);
        return *src.getPixelPointer (loResX, loResY);
    }

    const juce::Image::BitmapData& src;
    const juce::AffineTransform inverse;
    const int maxX, maxY;
};
// Where an image drawn at (x, y) of a canvas's user space lands: the transformed context
// composes the image's own placement with its transform, a fresh one adding its zero origin first.
juce::AffineTransform placementOn (const ImageCanvas& canvas, int x, int y)
{
    return juce::AffineTransform::translation (static_cast<float> (x), static_cast<float> (y))
        .followedBy (canvas.transform.translated (0.0f, 0.0f));
}
} // namespace

namespace
{
// fillAlphaMask into `image` drawn with `transform`, under a clip of the given rectangles: the
// renderer makes its clip an edge table of them, whose bounds its resampling of the mask spans.
bool fillAlphaMaskUnder (juce::Image& image, const juce::AffineTransform& transform, const juce::RectangleList<int>& region,
                         const juce::Image& mask, int x, int y, juce::Colour colour)
{
    if (! image.isValid() || ! mask.isValid() || mask.getFormat() != juce::Image::SingleChannel
        || (image.getFormat() != juce::Image::ARGB && image.getFormat() != juce::Image::RGB))
        return false;

    // A fresh context keeps a translation it can round as a plain offset, and the renderer clips
    // to a translated mask by copying it: neither is this path.
    if (transform.isOnlyTranslation())
        return false;
    const auto context = transform.translated (0.0f, 0.0f);
    if (context.mat01 != 0.0f || context.mat10 != 0.0f || context.mat00 < 0.0f || context.mat11 < 0.0f)
        return false;

    const auto t = juce::AffineTransform::translation (static_cast<float> (x), static_cast<float> (y)).followedBy (context);
    if (t.isOnlyTranslation())
        return false;
    if (t.isSingularity())
        return true; // the clip comes out empty and nothing is filled

    // The clip, cut to the mask's outline, then line by line to its alpha.
    juce::EdgeTable clip { region };
    {
        juce::Path outline;
        outline.addRectangle (0.0f, 0.0f, static_cast<float> (mask.getWidth()), static_cast<float> (mask.getHeight()));
        const juce::EdgeTable shape (clip.getMaximumBounds(), outline, t);
        clip.clipToEdgeTable (shape);
    }
    if (clip.isEmpty())
        return true;

    const auto bounds = clip.getMaximumBounds();
    {
        const juce::Image::BitmapData maskData (mask, juce::Image::BitmapData::readOnly);
        MaskResampler resampler (maskData, t);
        std::vector<juce::uint8> alpha (static_cast<size_t> (bounds.getWidth()));
        for (int row = bounds.getY(); row < bounds.getBottom(); ++row)
        {
            resampler.line (bounds.getX(), row, bounds.getWidth(), alpha.data());
            clip.clipLineToMask (bounds.getX(), row, alpha.data(), 1, bounds.getWidth());
        }
    }
    if (clip.isEmpty())
        return true;

    // fillAll: the clip's bounds taken to user space and back, the clip cut to them, then the
    // renderer's solid fill.
    const auto user = clip.getMaximumBounds().transformedBy (context.inverted());
    const auto area = clip.getMaximumBounds().getIntersection (user.transformedBy (context));
    if (area.isEmpty())
        return true;
    juce::EdgeTable fill (area);
    fill.clipToEdgeTable (clip);

    const juce::Image::BitmapData destData (image, juce::Image::BitmapData::readWrite);
    if (image.getFormat() == juce::Image::ARGB)
        juce::RenderingHelpers::EdgeTableFillers::renderSolidFill (fill, destData, colour.getPixelARGB(), false,
                                                                  static_cast<juce::PixelARGB*> (nullptr));
    else
        juce::RenderingHelpers::EdgeTableFillers::renderSolidFill (fill, destData, colour.getPixelARGB(), false,
                                                                  static_cast<juce::PixelRGB*> (nullptr));
    return true;
}
} // namespace

#if TINDER_AVX2_KIT
bool kitRunsAvx2() noexcept
{
    static const bool runs = processorRunsAvx2();
    return runs;
}
#endif

bool fillAlphaMask (const ImageCanvas& canvas, const juce::Image& mask, int x, int y, juce::Colour colour)
{
    return fillAlphaMaskUnder (canvas.image, canvas.transform, juce::RectangleList<int> (canvas.image.getBounds()), mask, x, y, colour);
}

bool fillAlphaMask (juce::Graphics& g, const juce::Image& mask, int x, int y, juce::Colour colour)
{
    auto* state = softwareRendererStateOf (g);
    if (state == nullptr)
        return false;
    if (state->clip == nullptr)
        return true; // the renderer draws nothing either

    const auto* rectangles = dynamic_cast<const SoftwareRendererState::RectangleListRegionType*> (state->clip.get());
    return rectangles != nullptr && fillAlphaMaskUnder (state->image, state->transform.getTransform(), rectangles->clip, mask, x, y, colour);
}

void drawImageTransformed (juce::Image& target, const juce::RectangleList<int>& clip, const juce::Image& source,
                           const juce::AffineTransform& transform)
{
    drawImageTransformed (target, clip, source, transform, DrawState {});
}

void drawImageTransformed (juce::Image& target, const juce::Image& source, const juce::AffineTransform& transform)
{
    drawImageTransformed (target, juce::RectangleList<int> (target.getBounds()), source, transform);
}

void drawImageAt (const ImageCanvas& canvas, const juce::Image& source, int x, int y)
{
    if (canvas.opacity != 1.0f)
    {
        drawImageAt (canvas, source, x, y, canvas.opacity, nullptr);
        return;
    }
    drawImageTransformed (canvas.image, source, placementOn (canvas, x, y));
}

void drawImageAt (const ImageCanvas& canvas, const juce::Image& source, int x, int y, float opacity,
                  const juce::RectangleList<int>& clip)
{
    DrawState state;
    state.alpha = juce::Colours::black.withAlpha (opacity).getAlpha();
    drawImageTransformed (canvas.image, clip, source, placementOn (canvas, x, y), state);
}

namespace
{
// Pixels of a larger image presented as an image of their own. Unlike a clipped image, whose
// contexts draw into the whole image from an offset origin, a context on this one starts at its
// own corner, as one on a separate image would.
class PixelView final : public juce::ImagePixelData
{
public:
    PixelView (const juce::Image& wholeImage, juce::Rectangle<int> viewArea)
        : juce::ImagePixelData (wholeImage.getFormat(), viewArea.getWidth(), viewArea.getHeight()), whole (wholeImage), area (viewArea)
    {
        jassert (whole.getBounds().contains (area));
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override
    {
        const juce::Image::BitmapData source (whole, area.getX() + x, area.getY() + y, area.getWidth() - x, area.getHeight() - y, mode);
        bitmap.data = source.data;
        bitmap.size = source.size;
        bitmap.pixelFormat = source.pixelFormat;
        bitmap.lineStride = source.lineStride;
        bitmap.pixelStride = source.pixelStride;
        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    juce::ImagePixelData::Ptr clone() override
    {
        juce::Image copy (pixelFormat, width, height, false);
        const juce::Image::BitmapData from (juce::Image (*this), juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (copy, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            std::memcpy (to.getLinePointer (y), from.getLinePointer (y), static_cast<size_t> (width * from.pixelStride));
        return copy.getPixelData();
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

private:
    juce::Image whole;
    const juce::Rectangle<int> area;
};
} // namespace

juce::Image viewOfPixels (const juce::Image& whole, juce::Rectangle<int> area)
{
    return juce::Image (juce::ImagePixelData::Ptr (new PixelView (whole, area)));
}

bool isPowerOfTwoScale (float scale) noexcept
{
    int exponent = 0;
    return scale > 0.0f && std::isfinite (scale) && std::frexp (scale, &exponent) == 0.5f && exponent >= 0 && exponent <= 4;
}

void drawImageAt (const ImageCanvas& canvas, const juce::Image& source, int x, int y, float opacity,
                  const juce::Path* clipPath)
{
    DrawState state;
    state.alpha = juce::Colours::black.withAlpha (opacity).getAlpha();
    state.clipPath = clipPath;
    state.pathTransform = canvas.transform.translated (0.0f, 0.0f);
    drawImageTransformed (canvas.image, juce::RectangleList<int> (canvas.image.getBounds()), source, placementOn (canvas, x, y), state);
}

bool copyImageTransformed (juce::Graphics& g, const juce::Image& source, const juce::AffineTransform& transform)
{
    const auto* renderer = softwareRendererStateOf (g);
    if (renderer == nullptr || ! source.isValid())
        return false;

    const auto& state = *renderer;
    if (state.clip == nullptr)
        return true; // the clip is empty: the renderer draws nothing either
    auto target = state.image;
    if (state.fillType.colour.getAlpha() != 255 || ! target.isValid()
        || (target.getFormat() != juce::Image::ARGB && target.getFormat() != juce::Image::RGB)
        || (source.getFormat() != juce::Image::ARGB && source.getFormat() != juce::Image::RGB))
        return false;

    const auto origin = copiedOrigin (state.transform.getTransformWith (transform),
                                      state.interpolationQuality == juce::Graphics::lowResamplingQuality);
    if (! origin.has_value())
        return false;

    // A clip of whole rectangles gives every pixel inside it at full coverage, which the
    // renderer blends alike in a run or alone; any other clip is left to it.
    const auto* rectangles = dynamic_cast<const juce::RenderingHelpers::SoftwareRendererSavedState::RectangleListRegionType*> (state.clip.get());
    if (rectangles == nullptr)
        return false;

    for (const auto& within : rectangles->clip)
        copyAtFullOpacity (target, source, *origin, within);
    return true;
}
} // namespace tinderui
