/*
 * Sets up a processor with a fixed set of parameters, and turns painting code into images or lists
 * of fills that a test can compare. Drawing goes through JUCE's Graphics into an image made for
 * that call, so no window is involved and one call leaves nothing behind for the next. The
 * comparing functions then read such images back, either byte for byte or by pixel colour with
 * some tolerance. Random content comes from a generator the caller passes in, so a seeded one
 * gives the same images on each run.
 */
#include "KitFixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kittest
{
namespace
{
// A free function because its result is an argument to the base class constructor, which runs
// before the fixture object itself exists.
juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { kGain, 1 }, "Gain",
                                                             juce::NormalisableRange<float> (-12.0f, 12.0f), 3.0f));
    // An interval of 0 leaves the value continuous. The skew of 0.3 gives the low end most of the
    // travel: the normalised position 0.5 maps to 20 + 19980 * 0.5^(1/0.3), about 2002, not to the
    // midpoint 10010.
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { kFrequency, 1 }, "Frequency", juce::NormalisableRange<float> (20.0f, 20000.0f, 0.0f, 0.3f), 1000.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { kRatio, 1 }, "Ratio",
                                                             juce::NormalisableRange<float> (0.5f, 2.0f), 1.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { kBias, 1 }, "Bias",
                                                             juce::NormalisableRange<float> (-0.5f, 0.5f), 0.0f));
    // The last argument of a choice is an index from 0, so this one starts at SAW.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { kWave, 1 }, "Wave",
                                                              juce::StringArray { "TRI", "SAW", "SQR", "PLS" }, 1));
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { kWide, 1 }, "Wide", juce::StringArray { "A", "B", "C", "D", "E", "F", "G" }, 0));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { kThree, 1 }, "Three",
                                                              juce::StringArray { "X", "Y", "Z" }, 0));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { kPair, 1 }, "Pair",
                                                              juce::StringArray { "Off", "On" }, 0));
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { kOctave, 1 }, "Octave", -2, 2, 0));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { kEnabled, 1 }, "Enabled", true));
    return layout;
}
} // namespace

FixtureProcessor::FixtureProcessor()
    : TreeProcessor ("FIXTURE", createLayout())
{
}

juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& paint, float scale)
{
    // Rounded to whole pixels, so a width of 33 at a scale of 0.9 (29.7) gives an image 30 wide.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return image;
}

juce::Image renderComponent (juce::Component& component, float scale)
{
    // False keeps the component's own alpha level in effect while it paints.
    return render (component.getWidth(), component.getHeight(),
                   [&] (juce::Graphics& g) { component.paintEntireComponent (g, false); }, scale);
}

juce::Image randomImage (juce::Random& random, juce::Image::PixelFormat format, int width, int height)
{
    juce::Image image (format, width, height, true);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto alpha = static_cast<juce::uint8> (format == juce::Image::RGB ? 255 : random.nextInt (256));
            // The bound of nextInt is exclusive, hence alpha + 1. No channel can exceed alpha, as
            // premultiplied pixels require, and an alpha of 0 leaves 0 as the one possible value.
            const auto channel = [&] { return static_cast<juce::uint8> (random.nextInt (alpha + 1)); };
            const auto red = channel(), green = channel(), blue = channel();
            // setPixelColour takes an ordinary colour and converts it to the image's format, so
            // the premultiplied pixel is unpremultiplied first.
            data.setPixelColour (x, y, juce::PixelARGB (alpha, red, green, blue).getUnpremultiplied());
        }
    return image;
}

bool sameBytes (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    // Compares just the bytes that hold pixels, since a row may be padded beyond them.
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}

int countDifferentPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++count;
    return count;
}

int maxChannelDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            // These are premultiplied values, so faint pixels weigh little: white against black at
            // alpha 2 differs by 2, not 255.
            const auto p = a.getPixelAt (x, y).getPixelARGB();
            const auto q = b.getPixelAt (x, y).getPixelARGB();
            for (const int d : { p.getAlpha() - q.getAlpha(), p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue() })
                largest = std::max (largest, std::abs (d));
        }
    return largest;
}

bool closeTo (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

std::vector<juce::FillType> recordFills (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    FillRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        paint (g);
    }
    // Copies the list out before the recorder goes. A fill set twice appears twice, in the order
    // of the calls.
    return recorder.fills;
}

int countOpaquePixels (const juce::Image& image, juce::Rectangle<int> area, int alphaAbove)
{
    // This must come before the intersection. An empty area means the whole image, while one lying
    // wholly outside the image becomes empty only afterwards and counts 0.
    if (area.isEmpty())
        area = image.getBounds();
    area = area.getIntersection (image.getBounds());

    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > alphaAbove)
                ++count;
    return count;
}

juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    // The press and the event share one position and time, so the drag distance is zero. The
    // component is both target and originator, which makes the position relative to it.
    return { juce::Desktop::getInstance().getMainMouseSource(), position,
             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, position, now, clicks, false };
}
} // namespace kittest
