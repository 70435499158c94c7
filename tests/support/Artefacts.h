#pragma once
// Where the test run leaves files for a person to look at (rendered editors, galleries).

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
} // namespace tindertest
