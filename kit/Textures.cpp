#include "kit/Textures.h"
#include "kit/Palette.h"

#include <cmath>
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <tuple>
#include <vector>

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

    // The next `count` draws, as next() would give them one by one.
    void fill (float* out, int count) noexcept
    {
        int i = 0;
        if (count >= 8)
        {
            // Four states one step apart, each advanced four steps at a time.
            std::uint64_t s0 = step (state, kMultiplier, kIncrement);
            std::uint64_t s1 = step (s0, kMultiplier, kIncrement);
            std::uint64_t s2 = step (s1, kMultiplier, kIncrement);
            std::uint64_t s3 = step (s2, kMultiplier, kIncrement);
            for (; i + 4 <= count; i += 4)
            {
                out[i] = toFloat (s0);
                out[i + 1] = toFloat (s1);
                out[i + 2] = toFloat (s2);
                out[i + 3] = toFloat (s3);
                state = s3;
                s0 = step (s0, kMultiplier4, kIncrement4);
                s1 = step (s1, kMultiplier4, kIncrement4);
                s2 = step (s2, kMultiplier4, kIncrement4);
                s3 = step (s3, kMultiplier4, kIncrement4);
            }
        }
        for (; i < count; ++i)
            out[i] = next();
    }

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

    static float toFloat (std::uint64_t s) noexcept
    {
        const float result = static_cast<float> (static_cast<std::uint32_t> (s >> 16)) / 4294967296.0f;
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }

    std::uint64_t state;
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

bool isPowerOfTwo (float scale) noexcept
{
    int exponent = 0;
    return scale > 0.0f && std::isfinite (scale) && std::frexp (scale, &exponent) == 0.5f && exponent >= 0 && exponent <= 4;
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

    // Black then white at each alpha, premultiplied as setPixelColour stores them, and the alpha
    // rounded as Colour::withAlpha rounds it: the same pixels without a colour per pixel.
    std::array<juce::PixelARGB, 512> shades;
    for (int a = 0; a < 256; ++a)
    {
        shades[static_cast<size_t> (a)] = juce::Colours::black.withAlpha (static_cast<juce::uint8> (a)).getPixelARGB();
        shades[static_cast<size_t> (256 + a)] = juce::Colours::white.withAlpha (static_cast<juce::uint8> (a)).getPixelARGB();
    }
    // The alpha byte withAlpha makes of a strength clamped to at most 1 (0 at or below 0): the
    // strength times 255 rounded, clamped as an integer afterwards, which gives the same bytes
    // (the product only grows with the strength) without a branch on either limit.
    const auto alphaOf = [] (float strength) noexcept { return std::clamp (juce::roundToInt (strength * 255.0f), 0, 255); };

    // A row's sines and draws are taken first, each in a loop of its own: the sines are then
    // independent calls and the draws four interleaved steps of the generator, which the
    // processor overlaps, where one loop doing both waits on each in turn.
    std::vector<float> wave (static_cast<size_t> (width));
    std::vector<float> draws (static_cast<size_t> (width));
    for (int y = 0; y < height; ++y)
    {
        const float streak = (rowOffset[static_cast<size_t> (y)] - 0.5f) * 0.05f;
        auto* line = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y));

        for (int x = 0; x < width; ++x)
            wave[static_cast<size_t> (x)] = std::sin (0.013f * static_cast<float> (x) + 0.002f * static_cast<float> (y));
        random.fill (draws.data(), width);

        for (int x = 0; x < width; ++x)
        {
            const float r = draws[static_cast<size_t> (x)];
            const float d = streak * (wave[static_cast<size_t> (x)] * 0.4f + 0.6f) + (r - 0.5f) * 0.11f;

            // Light and dark are equally likely, so both are worked out and one is picked rather
            // than branched to.
            const int light = alphaOf (0.9f * d);
            const int dark = alphaOf (1.4f * -d);
            const int lit = d > 0.0f ? 1 : 0;
            line[x] = shades[static_cast<size_t> (dark + lit * (256 + light - dark))];
        }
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
        g.fillEllipse (speck);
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
    if (! isPowerOfTwo (scale) || ! onWholeDevicePixels (g, scale))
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
