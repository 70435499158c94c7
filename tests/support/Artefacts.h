#pragma once
// Where the test run leaves files for a person to look at (rendered editors, galleries), and a
// measure for checking what such a picture shows.

#include <juce_graphics/juce_graphics.h>

namespace tindertest
{
inline juce::File artefactsFolder()
{
    juce::File folder (TINDER_ARTEFACTS_DIR);
    folder.createDirectory();
    return folder;
}

// Writes an image as build/artefacts/<name>.png and returns whether it was written.
inline bool writePng (const juce::Image& image, const juce::String& name)
{
    auto file = artefactsFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

// Mean brightness (0 to 1) of the pixels of an area: whether a lamp is lit, a text is painted.
inline float meanBrightness (const juce::Image& image, juce::Rectangle<int> area)
{
    float sum = 0.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += image.getPixelAt (x, y).getBrightness();
    return sum / static_cast<float> (area.getWidth() * area.getHeight());
}
} // namespace tindertest
