// A face kept as a device image: while a resize is held the old image stands in without painting
// the face again; once the size settles the face is painted exactly at its new scale.
#include "KitFixture.h"
#include "kit/DeviceImage.h"
#include "kit/PanelDrawing.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kDesignWidth = 200;
constexpr int kDesignHeight = 100;
const juce::Rectangle<int> kCorner { 0, 0, 20, 20 };

// Fine print that resampling visibly softens, and a corner patch whose colour a test changes.
class Face final : public juce::Component
{
public:
    Face() { setOpaque (true); }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colours::black);
        for (int y = 0; y < kDesignHeight; y += 2)
            for (int x = (y / 2) % 2 * 2; x < kDesignWidth; x += 4)
                g.fillRect (x, y, 2, 2);
        g.drawLine (25.0f, 30.0f, 180.0f, 90.0f, 0.7f);
        g.setColour (corner);
        g.fillRect (kCorner);
    }

    int paints = 0;
    juce::Colour corner = juce::Colours::red;
};

class Window final : public juce::Component
{
public:
    Window()
    {
        cache = new tinderui::DeviceImageCache (face, face);
        face.setCachedComponentImage (cache); // the face owns it
        addAndMakeVisible (face);
        setSize (kDesignWidth, kDesignHeight);
    }

    void resized() override { tinderui::fitPanelToWindow (*this, face, kDesignWidth, kDesignHeight); }

    Face face;
    tinderui::DeviceImageCache* cache = nullptr;
};

juce::Image paintWhole (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

// The face painted straight at that window size: what a settled paint must give.
juce::Image exactFace (int width, int height, juce::Colour corner = juce::Colours::red)
{
    Window reference;
    reference.face.corner = corner;
    reference.setSize (width, height);
    return paintWhole (reference);
}

struct Size
{
    int width, height;
};

const Size kResizes[] = { { 300, 150 }, { 100, 50 }, { 400, 200 }, { 257, 128 } };
} // namespace

TEST (DeviceImage, HeldResizeStandsInWithTheOldImageUntilItSettlesExactly)
{
    for (const auto size : kResizes)
    {
        SCOPED_TRACE (juce::String (size.width) + " x " + juce::String (size.height));
        Window window;
        paintWhole (window);
        ASSERT_EQ (window.face.paints, 1);

        window.setSize (size.width, size.height);
        window.cache->holdScale();
        const auto interim = paintWhole (window);
        EXPECT_EQ (window.face.paints, 1) << "the interim paint draws the old image, not the face";
        const float scale = (float) size.width / (float) kDesignWidth;
        EXPECT_EQ (interim.getPixelAt (juce::roundToInt (10.0f * scale), juce::roundToInt (10.0f * scale)),
                   juce::Colours::red) << "the old image covers the new size";
        EXPECT_GT (kittest::countDifferentPixels (interim, exactFace (size.width, size.height)), 0) << "resampled, not exact";

        for (int tick = 1; tick < tinderui::DeviceImageCache::kSettleTicks; ++tick)
            window.cache->settle();
        EXPECT_TRUE (window.cache->isHoldingScale());
        paintWhole (window);
        EXPECT_EQ (window.face.paints, 1);

        window.cache->settle();
        EXPECT_FALSE (window.cache->isHoldingScale());
        const auto settled = paintWhole (window);
        EXPECT_EQ (window.face.paints, 2);
        EXPECT_EQ (kittest::countDifferentPixels (settled, exactFace (size.width, size.height)), 0);
    }
}

TEST (DeviceImage, RepaintsDuringTheHoldStillShow)
{
    Window window;
    paintWhole (window);
    window.setSize (300, 150);
    window.cache->holdScale();
    paintWhole (window);

    window.face.corner = juce::Colours::blue;
    window.face.repaint (kCorner);
    const auto interim = paintWhole (window);
    EXPECT_EQ (window.face.paints, 2) << "the dirtied corner is painted into the held image";
    EXPECT_EQ (interim.getPixelAt (15, 15), juce::Colours::blue);

    for (int tick = 0; tick < tinderui::DeviceImageCache::kSettleTicks; ++tick)
        window.cache->settle();
    EXPECT_EQ (kittest::countDifferentPixels (paintWhole (window), exactFace (300, 150, juce::Colours::blue)), 0);
}

TEST (DeviceImage, EveryFurtherResizeRestartsTheWait)
{
    Window window;
    paintWhole (window);
    window.setSize (300, 150);
    window.cache->holdScale();
    paintWhole (window);

    for (const auto size : { Size { 320, 160 }, Size { 340, 170 } })
    {
        for (int tick = 1; tick < tinderui::DeviceImageCache::kSettleTicks; ++tick)
            window.cache->settle();
        window.setSize (size.width, size.height);
        window.cache->holdScale();
        paintWhole (window);
    }
    for (int tick = 1; tick < tinderui::DeviceImageCache::kSettleTicks; ++tick)
        window.cache->settle();
    EXPECT_TRUE (window.cache->isHoldingScale());
    EXPECT_EQ (window.face.paints, 1);

    window.cache->settle();
    EXPECT_EQ (kittest::countDifferentPixels (paintWhole (window), exactFace (340, 170)), 0);
}

TEST (DeviceImage, NoHoldWithoutAnImageOrOffScreen)
{
    // Before the first paint there is nothing to stand in.
    Window fresh;
    fresh.setSize (300, 150);
    fresh.cache->holdScale();
    EXPECT_FALSE (fresh.cache->isHoldingScale());
    EXPECT_EQ (kittest::countDifferentPixels (paintWhole (fresh), exactFace (300, 150)), 0);

    // A window that is not on screen is not being dragged: resizing it repaints exactly at once.
    Window hidden;
    paintWhole (hidden);
    hidden.setSize (300, 150);
    EXPECT_FALSE (hidden.cache->isHoldingScale());
    EXPECT_EQ (kittest::countDifferentPixels (paintWhole (hidden), exactFace (300, 150)), 0);
}

TEST (DeviceImage, WindowWithoutAreaKeepsTheLastScale)
{
    Window window;
    window.setSize (300, 150);
    for (const auto size : { Size { 0, 0 }, Size { 0, 150 }, Size { 300, 0 } })
    {
        window.setSize (size.width, size.height);
        EXPECT_FLOAT_EQ (window.face.getTransform().mat00, 1.5f);
        EXPECT_EQ (window.face.getBounds(), juce::Rectangle<int> (0, 0, kDesignWidth, kDesignHeight));
    }
}

// A control kept in its own image sits wherever the panel puts it, at a fraction of a device
// pixel at most scales. Its image starts at the device pixel that holds its origin; every later
// paint, which copies only what lies under the clip, must put it back on the very pixels the
// first paint gave.
TEST (DeviceImage, ControlAtAFractionalDevicePositionRepaintsOnItsOwnPixels)
{
    juce::Component panel;
    panel.setOpaque (true);
    panel.setSize (kDesignWidth, kDesignHeight);
    Face control;
    control.setBounds (3, 5, 60, 40);
    control.setCachedComponentImage (new tinderui::DeviceImageCache (control, panel));
    panel.addAndMakeVisible (control);

    for (const float scale : { 1.5f, 1.25f, 2.0f })
    {
        SCOPED_TRACE (scale);
        control.repaint();
        const auto first = kittest::renderComponent (panel, scale);
        const auto again = kittest::renderComponent (panel, scale);
        EXPECT_EQ (control.paints, 1);
        EXPECT_EQ (kittest::countDifferentPixels (again, first), 0);
        control.paints = 0;
    }
}

TEST (ScaledLayer, RendersOncePerScaleAndCopiesExactly)
{
    tinderui::ScaledLayer layer;
    int paints = 0;
    const auto painter = [&paints] (juce::Graphics& g)
    {
        ++paints;
        Face face;
        face.setSize (kDesignWidth, kDesignHeight);
        face.paint (g);
    };
    const auto viaLayer = [&] (float scale)
    {
        return kittest::render (kDesignWidth, kDesignHeight, [&] (juce::Graphics& g) { layer.draw (g, kDesignWidth, kDesignHeight, juce::Image::RGB, painter); },
                                scale);
    };

    struct Case
    {
        float scale;
        int paintsAfter; // the layer renders only when the scale changes
    };
    for (const auto c : { Case { 1.0f, 1 }, Case { 1.0f, 1 }, Case { 2.0f, 2 }, Case { 2.0f, 2 }, Case { 1.0f, 3 } })
    {
        SCOPED_TRACE (c.scale);
        const auto image = viaLayer (c.scale);
        EXPECT_EQ (paints, c.paintsAfter);
        const int before = paints;
        const auto direct = kittest::render (kDesignWidth, kDesignHeight, painter, c.scale);
        paints = before;
        EXPECT_EQ (kittest::countDifferentPixels (image, direct), 0);
    }

    kittest::render (10, 10, [&] (juce::Graphics& g) { layer.draw (g, 0, kDesignHeight, juce::Image::RGB, painter); });
    EXPECT_EQ (paints, 3) << "an empty layer paints nothing";
}

TEST (ScaledLayer, LayersOfOneIdentityShareEachSizeAndScale)
{
    tinderui::releaseSharedLayers();
    int paints = 0;
    const auto painter = [&paints] (juce::Graphics& g)
    {
        ++paints;
        Face face;
        face.setSize (kDesignWidth, kDesignHeight);
        face.paint (g);
    };
    const auto viaLayer = [&] (tinderui::ScaledLayer& layer, float scale)
    {
        return kittest::render (kDesignWidth, kDesignHeight,
                                [&] (juce::Graphics& g) { layer.draw (g, kDesignWidth, kDesignHeight, juce::Image::RGB, painter); },
                                scale);
    };

    tinderui::ScaledLayer first, second, other, own;
    first.shareAs ("test face");
    second.shareAs ("test face");
    other.shareAs ("another face");

    const auto a = viaLayer (first, 2.0f);
    EXPECT_EQ (paints, 1);
    const auto b = viaLayer (second, 2.0f);
    EXPECT_EQ (paints, 1) << "the second layer copies the first one's image";
    EXPECT_EQ (kittest::countDifferentPixels (a, b), 0);
    EXPECT_EQ (kittest::countDifferentPixels (b, kittest::render (kDesignWidth, kDesignHeight, painter, 2.0f)), 0);

    viaLayer (second, 1.0f);
    EXPECT_EQ (paints, 3) << "each scale is rendered once";
    viaLayer (other, 2.0f);
    viaLayer (own, 2.0f);
    EXPECT_EQ (paints, 5) << "another identity and a layer of its own render for themselves";

    // Forgotten by the process, an image stays with the layers showing it.
    tinderui::releaseSharedLayers();
    viaLayer (first, 2.0f);
    EXPECT_EQ (paints, 5);
    tinderui::ScaledLayer third;
    third.shareAs ("test face");
    viaLayer (third, 2.0f);
    EXPECT_EQ (paints, 6) << "a new layer renders afresh once the process forgot the image";
    tinderui::releaseSharedLayers();
}

TEST (ScaledLayer, APanelPaintedIntoItsSurroundHasThePixelsOfOneCopiedIn)
{
    // Given the background's surround, a layer takes the panel background drawn around it from
    // the copy's own origin, with no copy; what the face draws over it starts at the layer's
    // origin as before. At scales where the copy would need alpha the copy is made as before.
    constexpr int width = 400, height = 300;
    const auto face = [] (juce::Graphics& g, const tinderui::ImageCanvas& canvas)
    {
        tinderui::drawPanelBackground (g, canvas, { 0, 0, width, height }, 26);
        g.setColour (juce::Colours::white.withAlpha (0.7f));
        g.drawLine (40.3f, 30.0f, 350.0f, 41.7f, 1.3f);
        g.fillEllipse (120.4f, 150.2f, 30.0f, 17.5f);
    };
    for (const float scale : { 1.0f, 2.0f, 0.9f, 0.5f, 1.5f, 1.35f })
    {
        SCOPED_TRACE (scale);
        tinderui::ScaledLayer plain, surrounded;
        const auto plainImage = kittest::render (width, height, [&] (juce::Graphics& g)
                                                 { plain.draw (g, width, height, juce::Image::RGB, face); },
                                                 scale);
        const auto surroundedImage = kittest::render (width, height, [&] (juce::Graphics& g)
                                                      { surrounded.draw (g, width, height, juce::Image::RGB, face,
                                                                         tinderui::panelBackgroundArea ({ 0, 0, width, height })); },
                                                      scale);
        EXPECT_TRUE (kittest::sameBytes (surroundedImage, plainImage));
    }
}

namespace
{
// A face with a few children, and a sparse overlay of specks drawn over them either through
// drawSparse or as an ordinary layer at the same opacity.
class SpeckledFace final : public juce::Component
{
public:
    // `throughCanvas`: the specks are an image, which repaints may draw straight into the
    // cache's image.
    explicit SpeckledFace (bool sparseToUse, bool throughCanvasToUse = false) : sparse (sparseToUse), throughCanvas (throughCanvasToUse)
    {
        speckImage = juce::Image (juce::Image::ARGB, 200, 100, true);
        {
            juce::Graphics g (speckImage);
            juce::Random random (5);
            for (int i = 0; i < 40; ++i)
            {
                g.setColour (juce::Colours::black.withAlpha (0.3f + 0.6f * random.nextFloat()));
                g.fillEllipse (200.0f * random.nextFloat(), 100.0f * random.nextFloat(), 1.5f, 2.0f);
            }
        }
        setOpaque (true);
        for (auto& child : children)
            addAndMakeVisible (child);
        children[0].setBounds (10, 10, 60, 40);
        children[1].setBounds (70, 10, 60, 40); // touching the first
        children[2].setBounds (120, 55, 50, 30);
    }

    void paint (juce::Graphics& g) override
    {
        g.setGradientFill (juce::ColourGradient (juce::Colours::darkgrey, 0.0f, 0.0f, juce::Colours::black, 200.0f, 100.0f, false));
        g.fillAll();
    }

    void paintOverChildren (juce::Graphics& g) override
    {
        const auto specks = [] (juce::Graphics& target, const tinderui::ImageCanvas&)
        {
            juce::Random random (3);
            for (int i = 0; i < 40; ++i)
            {
                target.setColour (juce::Colours::black.withAlpha (0.3f + 0.6f * random.nextFloat()));
                target.fillEllipse (200.0f * random.nextFloat(), 100.0f * random.nextFloat(), 1.5f, 2.0f);
            }
        };
        const auto image = [this] (juce::Graphics& target, const tinderui::ImageCanvas&) { target.drawImageAt (speckImage, 0, 0); };
        if (sparse && throughCanvas)
        {
            layer.drawSparseImage (g, getWidth(), getHeight(), 0.55f, speckImage);
        }
        else if (sparse)
        {
            layer.drawSparse (g, getWidth(), getHeight(), 0.55f, specks);
        }
        else
        {
            g.setOpacity (0.55f);
            layer.draw (g, getWidth(), getHeight(), juce::Image::ARGB,
                        throughCanvas ? tinderui::ScaledLayer::CanvasPainter (image) : tinderui::ScaledLayer::CanvasPainter (specks));
        }
        g.setOpacity (1.0f);
    }

    struct Child final : public juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.setColour (juce::Colours::orange.withAlpha (0.8f));
            g.fillEllipse (getLocalBounds().toFloat().reduced (3.0f));
        }
    };

    Child children[3];
    tinderui::ScaledLayer layer;
    const bool sparse, throughCanvas;
    juce::Image speckImage;
};

struct SpeckledWindow final : public juce::Component
{
    explicit SpeckledWindow (bool sparse, bool throughCanvas = false) : face (sparse, throughCanvas)
    {
        face.setCachedComponentImage (new tinderui::DeviceImageCache (face, face));
        addAndMakeVisible (face);
    }

    void resized() override { tinderui::fitPanelToWindow (*this, face, kDesignWidth, kDesignHeight); }

    SpeckledFace face;
};
} // namespace

TEST (ScaledLayer, ASparseLayerBlendsAsItsWholeCopyDoes)
{
    // Blended only where it has specks, the overlay must give the very pixels of the copy, on a
    // whole paint and on repaints of parts, touching ones included.
    // Specks painted through Graphics, and an image of specks, which repaints at a whole power of
    // two draw straight into the cache's image without a layer; at a half, at 0.9 and at 1.5 it
    // goes through the layer.
    for (const bool throughCanvas : { false, true })
    for (const auto& size : { juce::Point<int> (200, 100), juce::Point<int> (180, 90), juce::Point<int> (400, 200), juce::Point<int> (301, 150),
                               juce::Point<int> (100, 50) })
    {
        SCOPED_TRACE (size.toString() + (throughCanvas ? " through the canvas" : ""));
        SpeckledWindow sparse (true, throughCanvas), whole (false, throughCanvas);
        for (auto* window : { &sparse, &whole })
            window->setSize (size.x, size.y);
        EXPECT_TRUE (kittest::sameBytes (paintWhole (sparse), paintWhole (whole)));

        for (auto* window : { &sparse, &whole })
        {
            window->face.children[0].repaint();
            window->face.children[1].repaint();
            window->face.repaint (150, 5, 30, 80);
        }
        EXPECT_TRUE (kittest::sameBytes (paintWhole (sparse), paintWhole (whole)));
    }
}
