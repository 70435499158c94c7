#pragma once
// The painted face shared by the pedals and Echo: an orange-brown mottled body, a dark grained
// plate with four screws, the title block, three engraved grooves, the "ON" mark beside the pilot
// lamp and the maker line. What differs between the products is gathered in FaceStyle.

#include "kit/ImageResampling.h"
#include "kit/Textures.h"

#include <juce_graphics/juce_graphics.h>

namespace pedal
{
struct FaceStyle
{
    int designWidth = 640;  // the plate, screws, grooves and texts sit in these coordinates
    int designHeight = 500;
    int numSpecks = 0;      // dark specks with a light fleck each, in the body's mottling
    juce::String title;
    float titleWidth = 360.0f;
    juce::String subtitle;
    float subtitleWidth = 380.0f;
    juce::String sectionLabel;             // drawn only when sectionLabelArea is not empty
    juce::Rectangle<float> sectionLabelArea;
};

// Paints the face into (0, 0, width, height). The body, its mottling and the final speckle overlay
// follow that size; everything else keeps the style's design coordinates. Specks and texts that
// fall outside the clip are skipped (their random draws are still made), so repainting a small
// light over the face costs little.
void drawFace (juce::Graphics& g, int width, int height, const FaceStyle& style);

// The same with `canvas` the image g paints into with g's transform, its clip left whole (a null
// canvas image means none): the plate's grain and the speckle are then drawn straight into it
// by the kit's resampler, with the very pixels g would give.
void drawFace (juce::Graphics& g, const tinderui::ImageCanvas& canvas, int width, int height, const FaceStyle& style);

// The textures drawFace draws for a face of that size (for tinderui::prepareForEditorWhenIdle).
std::vector<tinderui::TextureSize> faceTextures (int width, int height, const FaceStyle& style);

// Names everything drawFace draws from the style, so that faces of equal identity and size have
// equal pixels: what a face shared by every editor showing it is kept under.
juce::String faceIdentity (const FaceStyle& style);
} // namespace pedal
