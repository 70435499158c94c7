#include "kit/Textures.h"
#include "kit/Palette.h"
#include "kit/PathFill.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <tuple>
#include <vector>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace tinderui
{
namespace
{
constexpr std::int64_t kGrainSeed = 1234;
constexpr std::int64_t kSpeckleSeed = 99;
constexpr std::int64_t kSquarePixelsPerSpeck = 900;
// The speckle region is built from tiles of this side, each grown by kSpeckleMargin.
constexpr int kSpeckleTile = 8;
// A speck's pixels reach a resampled copy's device pixels up to one texture pixel away on each
// side, which at half scale is still under 4 texture pixels; beyond that every pixel of the copy
// is transparent, so a clip edge there, whole pixels or not, changes nothing.
constexpr int kSpeckleMargin = 4;
// How far beyond a band the part of the texture drawn for it reaches.
constexpr int kSpeckleReach = 2;

// juce::Random's sequence of floats (a 48-bit linear congruential generator, the upper 32 bits of
// each state over 2^32), without a call per draw, and able to run four steps side by side.
class SeededSequence
{
public:
    explicit SeededSequence (std::int64_t seed) noexcept : state (static_cast<std::uint64_t> (seed)) {}

    float next() noexcept
    {
        state = step (state, kMultiplier, kIncrement);
        return toFloat (state);
    }

    // The states of the next `count` draws, each as next() would leave it but for the bits above
    // the generator's 48, which toFloat ignores: four states one step apart are each advanced four
    // steps at a time, modulo 2^64, whose low 48 bits follow the generator's own.
    void fillStates (std::uint64_t* out, int count) noexcept
    {
        int i = 0;
        if (count >= 8)
        {
            std::uint64_t s0 = step (state, kMultiplier, kIncrement);
            std::uint64_t s1 = step (s0, kMultiplier, kIncrement);
            std::uint64_t s2 = step (s1, kMultiplier, kIncrement);
            std::uint64_t s3 = step (s2, kMultiplier, kIncrement);
            for (; i + 4 <= count; i += 4)
            {
                out[i] = s0;
                out[i + 1] = s1;
                out[i + 2] = s2;
                out[i + 3] = s3;
                s0 = s0 * kMultiplier4 + kIncrement4;
                s1 = s1 * kMultiplier4 + kIncrement4;
                s2 = s2 * kMultiplier4 + kIncrement4;
                s3 = s3 * kMultiplier4 + kIncrement4;
            }
            state = out[i - 1] & kMask;
        }
        for (; i < count; ++i)
        {
            state = step (state, kMultiplier, kIncrement);
            out[i] = state;
        }
    }

    static float toFloat (std::uint64_t s) noexcept
    {
        const float result = static_cast<float> (static_cast<std::uint32_t> (s >> 16)) / 4294967296.0f;
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }

#if defined(__SSE2__)
    // toFloat of four states: the 32 bits it converts, taken as two 16-bit halves that convert
    // exactly, are summed with the one rounding the conversion of the whole makes.
    static __m128 toFloats (const std::uint64_t* states) noexcept
    {
        const auto s01 = _mm_castsi128_ps (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (states)));
        const auto s23 = _mm_castsi128_ps (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (states + 2)));
        const auto low = _mm_castps_si128 (_mm_shuffle_ps (s01, s23, _MM_SHUFFLE (2, 0, 2, 0)));
        const auto high = _mm_castps_si128 (_mm_shuffle_ps (s01, s23, _MM_SHUFFLE (3, 1, 3, 1)));
        const auto upper = _mm_cvtepi32_ps (_mm_and_si128 (high, _mm_set1_epi32 (0xffff)));
        const auto lower = _mm_cvtepi32_ps (_mm_srli_epi32 (low, 16));
        const auto result = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (upper, _mm_set1_ps (65536.0f)), lower),
                                        _mm_set1_ps (1.0f / 4294967296.0f));
        const auto isOne = _mm_cmpeq_ps (result, _mm_set1_ps (1.0f));
        return _mm_sub_ps (result, _mm_and_ps (isOne, _mm_set1_ps (std::numeric_limits<float>::epsilon())));
    }
#endif

private:
    static constexpr std::uint64_t kMask = (std::uint64_t (1) << 48) - 1;
    static constexpr std::uint64_t kMultiplier = 0x5deece66dULL;
    static constexpr std::uint64_t kIncrement = 11;
    // Four steps in one: a4 = a^4, c4 = c (a^3 + a^2 + a + 1), both modulo 2^48.
    static constexpr std::uint64_t kMultiplier4 = (kMultiplier * kMultiplier * kMultiplier * kMultiplier) & kMask;
    static constexpr std::uint64_t kIncrement4
        = (kIncrement * ((kMultiplier * kMultiplier * kMultiplier) + (kMultiplier * kMultiplier) + kMultiplier + 1)) & kMask;

    static std::uint64_t step (std::uint64_t s, std::uint64_t multiplier, std::uint64_t increment) noexcept
    {
        return (s * multiplier + increment) & kMask;
    }

    std::uint64_t state;
};

// The sine of each pixel's wave, std::sin (0.013f * x + 0.002f * y), worked out once per
// argument. The argument is 0.001 (13 x + 2 y) but for its roundings, so the pixels (x + 2 j,
// y - 13 j) have arguments within a float or two of each other, often the same, and a panel's
// ~800,000 pixels take only ~35,000 arguments. Those pixels share a cell, that of
// (x + 2 (y / 13), y % 13), and the cells are laid out row by row, so that a row's pixels have
// cells side by side. A cell keeps the last even and the last odd argument's bits and sine: its
// arguments being neighbouring floats, the two ways are nearly always enough, and a collision
// costs a call, never a wrong value. Zeroed, a way holds +0 and sin (+0) = +0, which is right.
class WaveSines
{
public:
    // For pixels up to (width - 1, height - 1).
    WaveSines (int width, int height)
        : stride (width + 2 * ((height - 1) / kRows)),
          cells (static_cast<size_t> (kRows * stride)),
          heldBits (2 * cells),
          values (2 * cells)
    {
    }

    // The cell of row y's first pixel; pixel x's lies x cells on.
    int rowStart (int y) const noexcept { return (y % kRows) * stride + 2 * (y / kRows); }

    float sine (float argument, int cell) noexcept
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &argument, sizeof (bits));
        const auto at = (bits & 1) * cells + static_cast<size_t> (cell);
        if (heldBits[at] != bits)
        {
            heldBits[at] = bits;
            values[at] = std::sin (argument);
        }
        return values[at];
    }

#if defined(__SSE2__)
    // sine of four arguments, those of the pixels of cells `cell` to `cell + 3`.
    __m128 sines (__m128 arguments, int cell) noexcept
    {
        const auto bits = _mm_castps_si128 (arguments);
        const auto at = static_cast<size_t> (cell);
        const auto even = _mm_cmpeq_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (&heldBits[at])), bits);
        const auto odd = _mm_cmpeq_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (&heldBits[cells + at])), bits);
        const auto sine = _mm_or_ps (_mm_and_ps (_mm_castsi128_ps (even), _mm_loadu_ps (&values[at])),
                                     _mm_and_ps (_mm_castsi128_ps (odd), _mm_loadu_ps (&values[cells + at])));
        const int held = _mm_movemask_ps (_mm_castsi128_ps (_mm_or_si128 (even, odd)));
        if (held == 0xf)
            return sine;

        alignas (16) float argument[4], value[4];
        _mm_store_ps (argument, arguments);
        _mm_store_ps (value, sine);
        for (int i = 0; i < 4; ++i)
            if ((held & (1 << i)) == 0)
                value[i] = this->sine (argument[i], cell + i);
        return _mm_load_ps (value);
    }
#endif

private:
    static constexpr int kRows = 13;

    int stride;
    size_t cells;
    std::vector<std::uint32_t> heldBits; // the even arguments' ways, then the odd ones'
    std::vector<float> values;
};

std::map<std::tuple<int, int, int>, juce::Image>& textureCache()
{
    static std::map<std::tuple<int, int, int>, juce::Image> cache;
    return cache;
}

std::map<std::pair<int, int>, std::vector<juce::RectangleList<int>>>& speckleRegions()
{
    static std::map<std::pair<int, int>, std::vector<juce::RectangleList<int>>> regions;
    return regions;
}

std::vector<juce::RectangleList<int>> occupiedBands (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const int tilesAcross = (data.width + kSpeckleTile - 1) / kSpeckleTile;
    const int tilesDown = (data.height + kSpeckleTile - 1) / kSpeckleTile;
    std::vector<bool> occupied (static_cast<size_t> (tilesAcross * tilesDown));
    const auto at = [tilesAcross] (int tx, int ty) { return static_cast<size_t> (ty * tilesAcross + tx); };

    for (int y = 0; y < data.height; ++y)
    {
        const auto* line = data.getLinePointer (y);
        for (int x = 0; x < data.width; ++x)
            if (reinterpret_cast<const juce::PixelARGB*> (line + x * data.pixelStride)->getAlpha() != 0)
                occupied[at (x / kSpeckleTile, y / kSpeckleTile)] = true;
    }

    // One band per row of tiles, its own height only, holding runs that reach kSpeckleMargin past
    // every occupied tile of the band and of the bands either side (the margin is under a tile).
    // Runs that would touch are merged, so every run starts and ends on transparent pixels of a
    // resampled copy: the rasteriser treats the first pixel of a run apart, at a slightly
    // different opacity, and must meet nothing there but transparency.
    std::vector<juce::RectangleList<int>> bands;
    std::vector<bool> near (static_cast<size_t> (tilesAcross));
    for (int ty = 0; ty < tilesDown; ++ty)
    {
        for (int tx = 0; tx < tilesAcross; ++tx)
            near[static_cast<size_t> (tx)] = (ty > 0 && occupied[at (tx, ty - 1)]) || occupied[at (tx, ty)]
                                             || (ty + 1 < tilesDown && occupied[at (tx, ty + 1)]);

        juce::RectangleList<int> region;
        const int top = ty * kSpeckleTile;
        const int bottom = juce::jmin (data.height, top + kSpeckleTile);
        bool inRun = false;
        int runStart = 0, runEnd = 0;
        for (int tx = 0; tx < tilesAcross; ++tx)
        {
            if (! near[static_cast<size_t> (tx)])
                continue;

            const int left = tx * kSpeckleTile - kSpeckleMargin;
            const int right = (tx + 1) * kSpeckleTile + kSpeckleMargin;
            if (inRun && left <= runEnd)
            {
                runEnd = right;
                continue;
            }
            if (inRun)
                region.addWithoutMerging ({ runStart, top, runEnd - runStart, bottom - top });
            inRun = true;
            runStart = left;
            runEnd = right;
        }
        if (inRun)
            region.addWithoutMerging ({ runStart, top, runEnd - runStart, bottom - top });
        if (! region.isEmpty())
            bands.push_back (std::move (region));
    }
    return bands;
}


// Whether one user unit is `scale` device pixels with the origin on a whole device pixel: for a
// power of two, resampling then reads every pixel of a span from the same source positions
// wherever the span starts, so clipping a resampled draw leaves the pixels inside the clip as
// they were.
bool onWholeDevicePixels (juce::Graphics& g, float scale)
{
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::scale (1.0f / scale));
    const auto clip = g.getClipBounds();
    if (clip.isEmpty())
        return false;
    const juce::Rectangle<int> pixel (clip.getX(), clip.getY(), 1, 1);
    g.reduceClipRegion (pixel);
    return g.getClipBounds() == pixel;
}
} // namespace

juce::Image makeGrainTexture (int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};

    juce::Image image (juce::Image::ARGB, width, height, true);
    SeededSequence random (kGrainSeed);

    // All row offsets come first, then the pixels row by row: every pixel depends on both the
    // width and the height, so a texture is not a crop of a larger one. The look depends on
    // this exact order of draws.
    std::vector<float> rowOffset (static_cast<size_t> (height));
    for (auto& offset : rowOffset)
        offset = random.next();

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    // A pixel of strength d is white at alpha 0.9 d when d > 0 and black at alpha 1.4 (-d)
    // otherwise, each alpha rounded as Colour::withAlpha rounds it, and stored premultiplied as
    // setPixelColour stores it. d = streak * (0.4 sin + 0.6) + (r - 0.5) * 0.11 stays within
    // 0.025 + 0.055 of zero, so the alpha that is picked never reaches 29: neither of withAlpha's
    // limits can act, and premultiplied white keeps its alpha in every channel (it loses one from
    // 128 on). 1.4 * (-d) is -1.4 * d exactly (rounding to nearest is symmetric), so one product
    // by the strength's factor serves both shades.
    constexpr float kLight = 0.9f, kDark = -1.4f;

    // Each row's draws are stepped first, in a loop of their own, as four interleaved runs of
    // the generator that the processor overlaps; the pixels then read them four at a time. A
    // row's last group of four may reach past its end: the lanes there read whatever states the
    // buffer holds (the generator takes no draw for them) and are never stored.
    const int paddedWidth = (width + 3) / 4 * 4;
    std::vector<std::uint64_t> states (static_cast<size_t> (paddedWidth));
    WaveSines sines (paddedWidth, height);
    for (int y = 0; y < height; ++y)
    {
        const float streak = (rowOffset[static_cast<size_t> (y)] - 0.5f) * 0.05f;
        const float rowArgument = 0.002f * static_cast<float> (y);
        auto* line = reinterpret_cast<juce::uint32*> (pixels.getLinePointer (y));
        random.fillStates (states.data(), width);
        const int firstCell = sines.rowStart (y);

#if defined(__SSE2__)
        const auto shadesAt = [&, lightOrDark = _mm_xor_ps (_mm_set1_ps (kLight), _mm_set1_ps (kDark))] (int x)
        {
            const auto column = _mm_add_ps (_mm_set1_ps (static_cast<float> (x)), _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f));
            const auto wave = sines.sines (_mm_add_ps (_mm_mul_ps (_mm_set1_ps (0.013f), column), _mm_set1_ps (rowArgument)),
                                           firstCell + x);
            const auto r = SeededSequence::toFloats (&states[static_cast<size_t> (x)]);
            const auto d = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (streak), _mm_add_ps (_mm_mul_ps (wave, _mm_set1_ps (0.4f)), _mm_set1_ps (0.6f))),
                                       _mm_mul_ps (_mm_sub_ps (r, _mm_set1_ps (0.5f)), _mm_set1_ps (0.11f)));
            const auto lit = _mm_cmpgt_ps (d, _mm_setzero_ps());
            const auto factor = _mm_xor_ps (_mm_set1_ps (kDark), _mm_and_ps (lit, lightOrDark));
            const auto alpha = _mm_cvtps_epi32 (_mm_mul_ps (_mm_mul_ps (factor, d), _mm_set1_ps (255.0f)));

            // The alpha in every byte (twice in the low half, then in the high half too), kept
            // whole where white and in the alpha byte alone where black.
            const auto twice = _mm_mullo_epi16 (alpha, _mm_set1_epi32 (0x0101));
            const auto everywhere = _mm_or_si128 (twice, _mm_slli_epi32 (twice, 16));
            return _mm_and_si128 (everywhere, _mm_or_si128 (_mm_castps_si128 (lit), _mm_set1_epi32 (static_cast<int> (0xff000000u))));
        };

        int x = 0;
        for (; x + 4 <= width; x += 4)
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (line + x), shadesAt (x));
        if (x < width)
        {
            alignas (16) juce::uint32 last[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (last), shadesAt (x));
            std::memcpy (line + x, last, static_cast<size_t> (width - x) * sizeof (juce::uint32));
        }
#else
        for (int x = 0; x < width; ++x)
        {
            const float wave = sines.sine (0.013f * static_cast<float> (x) + rowArgument, firstCell + x);
            const float r = SeededSequence::toFloat (states[static_cast<size_t> (x)]);
            const float d = streak * (wave * 0.4f + 0.6f) + (r - 0.5f) * 0.11f;
            const bool lit = d > 0.0f;
            const auto alpha = static_cast<juce::uint32> (juce::roundToInt ((lit ? kLight : kDark) * d * 255.0f));
            line[x] = lit ? alpha * 0x01010101u : alpha << 24;
        }
#endif
    }

    return image;
}

juce::Image makeSpeckleTexture (int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);

    const auto count = (static_cast<std::int64_t> (width) * height) / kSquarePixelsPerSpeck;
    juce::Random random (kSpeckleSeed);

    for (std::int64_t i = 0; i < count; ++i)
    {
        const float x = random.nextFloat() * static_cast<float> (width);
        const float y = random.nextFloat() * static_cast<float> (height);
        const float size = random.nextFloat() * 0.9f + 0.4f;
        const float alpha = random.nextFloat() * 0.4f + 0.35f;
        const float aspect = random.nextFloat() + 0.5f;

        // The renderer sizes a shape's edge table to the whole clip: clipped to the speck first,
        // each fill sets up a few rows rather than every row of the texture, with the same pixels
        // (nothing of the speck lies outside that clip).
        const juce::Rectangle<float> speck (x, y, size, size * aspect);
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (speck.getSmallestIntegerContainer().expanded (2));
        g.setColour (Palette::nearBlack.withAlpha (alpha));
        fillEllipse (g, speck);
    }

    return image;
}

const juce::Image& getTexture (int kind, int width, int height)
{
    // A null image for sizes that cannot hold pixels; keeping it out of the map means a panel
    // laid out at zero size first does not pin an empty entry.
    static const juce::Image nullImage;
    if (width <= 0 || height <= 0)
        return nullImage;

    // std::map never moves its nodes, so the references handed out stay valid as it grows.
    auto& cache = textureCache();

    const auto key = std::make_tuple (kind, width, height);
    if (auto found = cache.find (key); found != cache.end())
        return found->second;

    auto image = kind != grainTexture ? makeSpeckleTexture (width, height) : makeGrainTexture (width, height);
    return cache.emplace (key, std::move (image)).first->second;
}

size_t numCachedTextures()
{
    return textureCache().size();
}

const std::vector<juce::RectangleList<int>>& getSpeckleBands (int width, int height)
{
    static const std::vector<juce::RectangleList<int>> empty;
    if (width <= 0 || height <= 0)
        return empty;

    auto& regions = speckleRegions();
    const auto key = std::make_pair (width, height);
    if (auto found = regions.find (key); found != regions.end())
        return found->second;

    return regions.emplace (key, occupiedBands (getTexture (speckleTexture, width, height))).first->second;
}

void drawSpeckleTexture (juce::Graphics& g, int width, int height)
{
    const auto& texture = getTexture (speckleTexture, width, height);
    if (! texture.isValid())
        return;

    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! isPowerOfTwoScale (scale) || ! onWholeDevicePixels (g, scale))
    {
        g.drawImageAt (texture, 0, 0);
        return;
    }

    // A texture too small to hold a speck has no bands: it is transparent throughout. The
    // rasteriser builds an edge table over the whole of the image it is given, so each band draws
    // only the part of the texture around it: two pixels more on every side than the resampling
    // reads, so that what it reads inside the band is the texture's own and not a clamped edge.
    for (const auto& band : getSpeckleBands (width, height))
    {
        const auto part = band.getBounds().expanded (kSpeckleReach).getIntersection (texture.getBounds());
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (band);
        g.drawImageAt (texture.getClippedImage (part), part.getX(), part.getY());
    }
}

void drawSpeckleTexture (juce::Graphics& g, const ImageCanvas& canvas, int width, int height)
{
    const auto& texture = getTexture (speckleTexture, width, height);
    if (! canvas.image.isValid() || ! texture.isValid())
    {
        drawSpeckleTexture (g, width, height);
        return;
    }
    drawImageAt (canvas, texture, 0, 0);
}

void releaseTextures()
{
    speckleRegions().clear();
    textureCache().clear();
}
} // namespace tinderui
