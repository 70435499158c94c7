#pragma once
// What the kit tests share: a processor whose parameter tree holds one parameter of each kind the
// controls bind to, and helpers that paint into images and read their pixels.

#include "TreeProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace kittest
{
// Parameter IDs of the fixture's tree.
inline constexpr const char* kGain = "gain";         // float -12..12, default 3
inline constexpr const char* kFrequency = "freq";    // float 20..20000, default 1000
inline constexpr const char* kRatio = "ratio";       // float 0.5..2, default 1
inline constexpr const char* kBias = "bias";         // float -0.5..0.5, default 0
inline constexpr const char* kWave = "wave";         // choice of 4, default 1
inline constexpr const char* kWide = "wide";         // choice of 7, default 0
inline constexpr const char* kThree = "three";       // choice of 3, default 0
inline constexpr const char* kPair = "pair";         // choice of 2, default 0
inline constexpr const char* kOctave = "octave";     // int -2..2, default 0
inline constexpr const char* kEnabled = "enabled";   // bool, default true

class FixtureProcessor : public tindertest::TreeProcessor
{
public:
    FixtureProcessor();
};

// A transparent ARGB image of the given size with `paint` drawn into it at the given scale.
juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& paint, float scale = 1.0f);

// The component painted as a host would paint it (children included), at the given scale.
juce::Image renderComponent (juce::Component& component, float scale = 1.0f);

bool sameBytes (const juce::Image& a, const juce::Image& b);

// An image of random pixels (premultiplied, random alpha unless RGB).
juce::Image randomImage (juce::Random& random, juce::Image::PixelFormat format, int width, int height);

// Pixels of image a that differ from image b (same size).
int countDifferentPixels (const juce::Image& a, const juce::Image& b);

// Pixels whose alpha is above the threshold inside the area (all of the image by default).
int countOpaquePixels (const juce::Image& image, juce::Rectangle<int> area = {}, int alphaAbove = 0);

// The largest difference of any channel of any pixel between two images of the same size.
int maxChannelDifference (const juce::Image& a, const juce::Image& b);

// Whether two colours' red, green and blue lie within the tolerance (alpha is not compared):
// reading a partly covered pixel back unpremultiplies it and loses a level or two.
bool closeTo (juce::Colour a, juce::Colour b, int tolerance = 3);

// A software renderer that also keeps every fill the painting code sets: some behaviours leave
// too faint a trace in 8-bit pixels to be seen there.
class FillRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit FillRecorder (const juce::Image& target) : juce::LowLevelGraphicsSoftwareRenderer (target) {}

    void setFill (const juce::FillType& fill) override
    {
        fills.push_back (fill);
        juce::LowLevelGraphicsSoftwareRenderer::setFill (fill);
    }

    std::vector<juce::FillType> fills;
};

// The fills that `paint` sets when it draws into an image of the given size.
std::vector<juce::FillType> recordFills (int width, int height, const std::function<void (juce::Graphics&)>& paint);

// A plain left-button mouse event on the component, for the controls' mouse handlers.
juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position, int clicks = 1);
} // namespace kittest
