#include "kit/Textures.h"
#include "kit/Palette.h"

#include <cmath>
#include <cstdint>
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
} // namespace

juce::Image makeGrainTexture (int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Random random (kGrainSeed);

    // All row offsets come first, then the pixels row by row: every pixel depends on both the
    // width and the height, so a texture is not a crop of a larger one. The look depends on
    // this exact order of draws.
    std::vector<float> rowOffset (static_cast<size_t> (height));
    for (auto& offset : rowOffset)
        offset = random.nextFloat();

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        const float streak = (rowOffset[static_cast<size_t> (y)] - 0.5f) * 0.05f;

        for (int x = 0; x < width; ++x)
        {
            const float r = random.nextFloat();
            const float d = streak * (std::sin (0.013f * static_cast<float> (x) + 0.002f * static_cast<float> (y)) * 0.4f + 0.6f)
                            + (r - 0.5f) * 0.11f;

            pixels.setPixelColour (x, y, d > 0.0f ? juce::Colours::white.withAlpha (juce::jmin (0.9f * d, 1.0f))
                                                  : juce::Colours::black.withAlpha (juce::jmin (1.4f * -d, 1.0f)));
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

        g.setColour (Palette::nearBlack.withAlpha (alpha));
        g.fillEllipse (x, y, size, size * aspect);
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
    static std::map<std::tuple<int, int, int>, juce::Image> cache;

    const auto key = std::make_tuple (kind, width, height);
    if (auto found = cache.find (key); found != cache.end())
        return found->second;

    auto image = kind != grainTexture ? makeSpeckleTexture (width, height) : makeGrainTexture (width, height);
    return cache.emplace (key, std::move (image)).first->second;
}
} // namespace tinderui
