// Compiled for AVX2 (and nothing else is): only intrinsics and plain integers here, no inline
// function of any header, so that no copy of shared code built for AVX2 can reach other callers.
#include "kit/ResamplingAvx2.h"

#include <immintrin.h>

namespace kit_avx2
{
namespace
{
// Eight pixels of pixelBytes (3 or 4) each from `t`, four bytes each in the register: the first
// lane holds pixels 0..3, the second 4..7. An RGB pixel's bytes lie as an ARGB pixel's first
// three; its fourth byte comes out zero. The lanes of an RGB row are read from its bytes 0..15
// and 8..23, never past the eighth pixel.
inline __m256i loadEight (const std::uint8_t* t, int pixelBytes) noexcept
{
    if (pixelBytes == 4)
        return _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (t));
    const __m256i spread = _mm256_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                             4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    return _mm256_shuffle_epi8 (_mm256_inserti128_si256 (_mm256_castsi128_si256 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (t))),
                                                         _mm_loadu_si128 (reinterpret_cast<const __m128i*> (t + 8)), 1),
                                spread);
}

// Stores what loadEight reads: an RGB pixel keeps its first three bytes, and nothing past the
// eighth pixel is written.
inline void storeEight (std::uint8_t* t, int pixelBytes, __m256i pixels) noexcept
{
    if (pixelBytes == 4)
    {
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (t), pixels);
        return;
    }
    const __m256i gather = _mm256_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                             0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i packed = _mm256_shuffle_epi8 (pixels, gather);
    const __m128i lo = _mm256_castsi256_si128 (packed);
    const __m128i hi = _mm256_extracti128_si256 (packed, 1);
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (t), lo); // its last four bytes are rewritten next
    _mm_storel_epi64 (reinterpret_cast<__m128i*> (t + 12), hi);
    _mm_storeu_si32 (t + 20, _mm_srli_si128 (hi, 8));
}

// Eight premultiplied pixels in 16-bit lanes (pixels 0, 1 | 4, 5 in `first`, 2, 3 | 6, 7 in
// `second`) blended over the target's eight as DestPixel::blend does: each channel plus the
// target's times (256 - alpha) / 256, saturated.
inline void blendEightOver (std::uint8_t* t, int pixelBytes, __m256i first, __m256i second) noexcept
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi16 (256);
    const __m256i under = loadEight (t, pixelBytes);
    const auto keepOf = [&] (__m256i lanes)
    {
        return _mm256_sub_epi16 (full, _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (lanes, 0xff), 0xff));
    };
    const __m256i low = _mm256_add_epi16 (first, _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpacklo_epi8 (under, zero), keepOf (first)), 8));
    const __m256i high = _mm256_add_epi16 (second, _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpackhi_epi8 (under, zero), keepOf (second)), 8));
    storeEight (t, pixelBytes, _mm256_packus_epi16 (low, high));
}
} // namespace

int blendTwiceSizeSpan (std::uint8_t* target, int pixelBytes, const std::uint8_t* source, int stride, int a, int b, int count,
                        int alphaLevel) noexcept
{
    const __m256i above = _mm256_set1_epi16 (static_cast<short> (16 - b));
    const __m256i below = _mm256_set1_epi16 (static_cast<short> (b));
    const __m256i leftNear = _mm256_set1_epi16 (static_cast<short> (16 - a));
    const __m256i leftFar = _mm256_set1_epi16 (static_cast<short> (a));
    const __m256i rightNear = _mm256_set1_epi16 (static_cast<short> (8 - a));
    const __m256i rightFar = _mm256_set1_epi16 (static_cast<short> (a + 8));
    const __m256i half = _mm256_set1_epi16 (128);
    const __m256i level = _mm256_set1_epi16 (static_cast<short> (alphaLevel));
    const bool faded = alphaLevel < 0xfe;

    int done = 0;
    for (; done + 8 <= count; done += 8)
    {
        // Columns c..c + 3 and c + 1..c + 4, each weighed over its two rows: (16 - b) above + b
        // below, at most 16 x 255, in 16-bit lanes (a lane of the register per two columns).
        const std::uint8_t* s = source + 4 * (done / 2);
        const auto columns = [&] (const std::uint8_t* p)
        {
            const __m256i up = _mm256_cvtepu8_epi16 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (p)));
            const __m256i down = _mm256_cvtepu8_epi16 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (p + stride)));
            return _mm256_add_epi16 (_mm256_mullo_epi16 (up, above), _mm256_mullo_epi16 (down, below));
        };
        const __m256i near = columns (s);
        const __m256i far = columns (s + 4);

        // Each pixel's two columns, (16 - a) left + a right, rounded: pixels 0, 2 | 4, 6 and,
        // half a column on, 1, 3 | 5, 7.
        const __m256i lefts = _mm256_srli_epi16 (
            _mm256_add_epi16 (_mm256_add_epi16 (_mm256_mullo_epi16 (near, leftNear), _mm256_mullo_epi16 (far, leftFar)), half), 8);
        const __m256i rights = _mm256_srli_epi16 (
            _mm256_add_epi16 (_mm256_add_epi16 (_mm256_mullo_epi16 (near, rightNear), _mm256_mullo_epi16 (far, rightFar)), half), 8);
        __m256i first = _mm256_unpacklo_epi64 (lefts, rights);  // pixels 0, 1 | 4, 5
        __m256i second = _mm256_unpackhi_epi64 (lefts, rights); // pixels 2, 3 | 6, 7
        if (faded)
        {
            first = _mm256_srli_epi16 (_mm256_mullo_epi16 (first, level), 8);
            second = _mm256_srli_epi16 (_mm256_mullo_epi16 (second, level), 8);
        }

        blendEightOver (target + done * pixelBytes, pixelBytes, first, second);
    }
    return done;
}

// The colours of eight pixels of a gradient's row: entry (int) (position + k * step) >> scaleBits
// of the table, held to [0, lastEntry], for k = 0..7.
struct GradientEntries
{
    GradientEntries (std::uint32_t step, int lastEntry, int scaleBits) noexcept
        : offsets (_mm256_mullo_epi32 (_mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32 (static_cast<int> (step)))),
          highest (_mm256_set1_epi32 (lastEntry)), shift (_mm_cvtsi32_si128 (scaleBits))
    {
    }

    __m256i colours (const void* table, std::uint32_t position) const noexcept
    {
        __m256i entries = _mm256_sra_epi32 (_mm256_add_epi32 (_mm256_set1_epi32 (static_cast<int> (position)), offsets), shift);
        entries = _mm256_min_epi32 (_mm256_max_epi32 (entries, _mm256_setzero_si256()), highest);
        return _mm256_i32gather_epi32 (reinterpret_cast<const int*> (table), entries, 4);
    }

    const __m256i offsets, highest;
    const __m128i shift;
};

int storeGradientRow (std::uint8_t* pixel, int pixelBytes, const void* colours, std::uint32_t position, std::uint32_t step,
                      int count, int lastEntry, int scaleBits) noexcept
{
    const GradientEntries entries (step, lastEntry, scaleBits);
    int done = 0;
    for (; done + 8 <= count; done += 8, position += 8 * step)
        storeEight (pixel + done * pixelBytes, pixelBytes, entries.colours (colours, position));
    return done;
}

int blendGradientRow (std::uint8_t* pixel, int pixelBytes, const void* colours, std::uint32_t position, std::uint32_t step,
                      int count, int lastEntry, int scaleBits) noexcept
{
    const GradientEntries entries (step, lastEntry, scaleBits);
    const __m256i zero = _mm256_setzero_si256();
    int done = 0;
    for (; done + 8 <= count; done += 8, position += 8 * step)
    {
        const __m256i words = entries.colours (colours, position);
        blendEightOver (pixel + done * pixelBytes, pixelBytes, _mm256_unpacklo_epi8 (words, zero), _mm256_unpackhi_epi8 (words, zero));
    }
    return done;
}

int blendRowOver (std::uint8_t* target, int pixelBytes, const std::uint8_t* source, int count) noexcept
{
    const __m256i zero = _mm256_setzero_si256();
    int done = 0;
    for (; done + 8 <= count; done += 8)
    {
        const __m256i pixels = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (source + 4 * done));
        blendEightOver (target + done * pixelBytes, pixelBytes, _mm256_unpacklo_epi8 (pixels, zero), _mm256_unpackhi_epi8 (pixels, zero));
    }
    return done;
}

int expandRgbRow (std::uint8_t* target, const std::uint8_t* source, int count) noexcept
{
    const __m256i opaque = _mm256_set1_epi32 (static_cast<int> (0xff000000u));
    int done = 0;
    for (; done + 8 <= count; done += 8)
        storeEight (target + 4 * done, 4, _mm256_or_si256 (loadEight (source + 3 * done, 3), opaque));
    return done;
}
} // namespace kit_avx2
