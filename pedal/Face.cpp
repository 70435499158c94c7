#include "Face.h"

#include "kit/CanvasGradient.h"
#include "kit/Palette.h"
#include "kit/PanelDrawing.h"
#include "kit/Textures.h"
#include "kit/PathFill.h"

#include <cmath>

namespace pedal
{
namespace
{
constexpr float kBodyInset = 8.0f;
constexpr float kBodyCorner = 18.0f;
constexpr float kPlateInset = 30.0f;
constexpr int kPlateMargins = 60; // the plate's inset on both sides
constexpr float kPlateCorner = 10.0f;
constexpr float kScrewInset = 19.0f;
constexpr float kGrooveInset = 34.0f;
constexpr float kSpeckleOpacity = 0.55f;
constexpr float kSheenRadius = 272.0f; // from (8, 8) to (228, 168), where the sheen has faded out

// The part of the plate that its opaque fill covers whole, clear of the rounded corners by two
// units more, so that even the partly covered device pixels along its edge at any scale lie
// inside: whatever is drawn there before the plate is painted over.
juce::Rectangle<int> plateInterior (int designWidth, int designHeight)
{
    constexpr int inset = static_cast<int> (kPlateInset + kPlateCorner) + 2;
    return juce::Rectangle<int> (inset, inset, designWidth - 2 * inset, designHeight - 2 * inset);
}

// Whether `area` lies where the body's fill covers every device pixel whole, at any scale the
// editor allows (down to a half): clear of its edges and its rounded corners by two units more
// than a device pixel can reach.
bool insideBodyFill (juce::Rectangle<float> area, float w, float h)
{
    constexpr float margin = 4.0f;
    const float left = kBodyInset + margin, top = kBodyInset + margin;
    const float right = w - kBodyInset - margin, bottom = h - kBodyInset - margin;
    if (area.getX() < left || area.getY() < top || area.getRight() > right || area.getBottom() > bottom)
        return false;
    // Beside the corners: within the straight part of the top and bottom or of the sides.
    return (area.getX() >= left + kBodyCorner && area.getRight() <= right - kBodyCorner)
           || (area.getY() >= top + kBodyCorner && area.getBottom() <= bottom - kBodyCorner);
}

// `hidden` is painted over later: specks wholly inside it are not drawn.
void drawBody (juce::Graphics& g, float w, float h, const FaceStyle& style, juce::Rectangle<float> hidden)
{
    juce::Path body;
    body.addRoundedRectangle (kBodyInset, kBodyInset, juce::jmax (0.0f, w - 16.0f), juce::jmax (0.0f, h - 16.0f),
                              kBodyCorner);

    juce::ColourGradient bodyFill (juce::Colour (0xffd39460), kBodyInset, kBodyInset,
                                   juce::Colour (0xff5a2f16), w - kBodyInset, h - kBodyInset, false);
    bodyFill.addColour (0.45, juce::Colour (0xff9a5a30));
    g.setGradientFill (bodyFill);
    tinderui::fillPath (g, body);

    {
        // The renderer sizes a shape's edge table to the whole clip: each speck is filled under a
        // clip around it, cut to the body only where the body's edge passes near, so its fill
        // covers a few rows instead of the face's, with the same pixels.
        const auto clip = g.getClipBounds().toFloat();
        const auto shade = juce::Colours::black;
        const auto fleck = juce::Colour (0xffffd3a8);
        juce::Random random (31);
        for (int i = 0; i < style.numSpecks; ++i)
        {
            const float x = kBodyInset + random.nextFloat() * (w - 16.0f);
            const float y = kBodyInset + random.nextFloat() * (h - 16.0f);
            const float s = 1.5f + 4.0f * random.nextFloat();
            const float shadeAlpha = 0.05f + 0.07f * random.nextFloat();
            // Both ellipses of a speck lie inside this box.
            const juce::Rectangle<float> box (x - s - 1.0f, y - s - 1.0f, 2.0f * s + 2.0f, 2.0f * s + 2.0f);
            const bool visible = clip.intersects (box) && ! hidden.contains (box);
            const float fleckAlpha = 0.04f + 0.06f * random.nextFloat();
            if (! visible)
                continue;

            const juce::Graphics::ScopedSaveState aroundSpeck (g);
            const auto around = box.getSmallestIntegerContainer().expanded (2);
            g.reduceClipRegion (around);
            if (! insideBodyFill (around.toFloat(), w, h))
                g.reduceClipRegion (body);
            g.setColour (shade.withAlpha (shadeAlpha));
            tinderui::fillEllipse (g, x - s + 0.6f, y - s + 0.8f, 2.0f * s, 2.0f * s);
            g.setColour (fleck.withAlpha (fleckAlpha));
            tinderui::fillEllipse (g, x - 0.7f * s, y - 0.7f * s, 1.2f * s, s);
        }
    }

    {
        juce::Graphics::ScopedSaveState clipToBody (g);
        g.reduceClipRegion (body);

        // Beyond its radius the sheen is fully transparent; filling only its reach saves most of
        // the body's area at the same pixels.
        g.reduceClipRegion (juce::Rectangle<float> (kBodyInset - kSheenRadius, kBodyInset - kSheenRadius,
                                                    2.0f * kSheenRadius, 2.0f * kSheenRadius)
                                .getSmallestIntegerContainer()
                                .expanded (2));
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.18f), kBodyInset, kBodyInset,
                                                 juce::Colours::white.withAlpha (0.0f), 228.0f, 168.0f, true));
        tinderui::fillPath (g, body);
    }

    g.setColour (juce::Colour (0xffffd6ae).withAlpha (0.45f));
    g.drawRoundedRectangle (9.0f, 9.0f, juce::jmax (0.0f, w - 18.0f), juce::jmax (0.0f, h - 18.0f), 17.0f, 1.2f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (kBodyInset, kBodyInset, juce::jmax (0.0f, w - 16.0f), juce::jmax (0.0f, h - 16.0f),
                            kBodyCorner, 1.0f);
}

// `canvas`, when its image is not null, is the image g paints into with g's transform: the grain
// then goes straight into it with the very pixels g would give.
void drawPlate (juce::Graphics& g, const tinderui::ImageCanvas& canvas, int designWidth, int designHeight)
{
    const int plateWidth = designWidth - kPlateMargins;
    const int plateHeight = designHeight - kPlateMargins;
    const juce::Rectangle<float> area { kPlateInset, kPlateInset, static_cast<float> (plateWidth),
                                        static_cast<float> (plateHeight) };
    if (area.isEmpty())
        return;

    juce::Path plate;
    plate.addRoundedRectangle (area, kPlateCorner);
    // The plate's opaque fills paint over its interior whole: neither the shadow under it nor
    // the first fill needs to reach there.
    const auto interior = plateInterior (designWidth, designHeight);
    {
        juce::Graphics::ScopedSaveState besideInterior (g);
        if (! interior.isEmpty())
            g.excludeClipRegion (interior);
        tinderui::drawDropShadow (g, plate, juce::DropShadow (juce::Colours::black.withAlpha (0.55f), 8, { 0, -1 }));
    }

    {
        juce::Graphics::ScopedSaveState clipToPlate (g);
        g.reduceClipRegion (plate);
        {
            juce::Graphics::ScopedSaveState besideInterior (g);
            if (! interior.isEmpty())
                g.excludeClipRegion (interior);
            g.setColour (tinderui::Palette::nearBlack);
            tinderui::fillPath (g, plate);
        }
        const juce::ColourGradient shade (tinderui::Palette::darkGrey, kPlateInset, kPlateInset, tinderui::Palette::nearBlack,
                                          static_cast<float> (plateWidth) / 2.0f + kPlateInset, area.getBottom(), false);
        g.setGradientFill (shade);
        // The interior, which the plate covers whole, goes straight into the canvas on whole
        // device pixels; the renderer fills the rest of the plate around it, with the same pixels.
        if (! interior.isEmpty() && canvas.image.isValid() && tinderui::landsOnWholePixels (canvas, interior.toFloat())
            && tinderui::fillRectWithGradient (canvas, interior.toFloat(), shade))
        {
            juce::Graphics::ScopedSaveState aroundInterior (g);
            g.excludeClipRegion (interior);
            tinderui::fillPath (g, plate);
        }
        else
        {
            tinderui::fillPath (g, plate);
        }
        const auto& grain = tinderui::getTexture (tinderui::grainTexture, plateWidth, plateHeight);
        if (grain.isValid() && canvas.image.isValid())
            tinderui::drawImageAt (canvas, grain, static_cast<int> (kPlateInset), static_cast<int> (kPlateInset), 1.0f, &plate);
        else if (grain.isValid())
            g.drawImageAt (grain, static_cast<int> (kPlateInset), static_cast<int> (kPlateInset));
    }

    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawRoundedRectangle (area, kPlateCorner, 1.4f);
}

void drawScrews (juce::Graphics& g, float designWidth, float designHeight)
{
    juce::Random random (5);
    const juce::Point<float> centres[] = { { kScrewInset, kScrewInset },
                                           { designWidth - kScrewInset, kScrewInset },
                                           { kScrewInset, designHeight - kScrewInset },
                                           { designWidth - kScrewInset, designHeight - kScrewInset } };
    for (const auto centre : centres)
        tinderui::drawScrew (g, centre, 5.0f, random.nextFloat() * 3.14f, true);
}

void drawTextIfVisible (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                        juce::Justification justification)
{
    if (g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        g.drawText (text, area, justification, false);
}
} // namespace

void drawFace (juce::Graphics& g, int width, int height, const FaceStyle& style)
{
    juce::Image none;
    drawFace (g, tinderui::ImageCanvas { none, {} }, width, height, style);
}

void drawFace (juce::Graphics& g, const tinderui::ImageCanvas& canvas, int width, int height, const FaceStyle& style)
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);
    const auto W = static_cast<float> (style.designWidth);
    const auto H = static_cast<float> (style.designHeight);

    {
        // The plate paints over most of the body: the background, its mottling and sheen are
        // drawn only beside it.
        juce::Graphics::ScopedSaveState besidePlate (g);
        const auto hidden = plateInterior (style.designWidth, style.designHeight);
        if (! hidden.isEmpty())
            g.excludeClipRegion (hidden);
        g.fillAll (juce::Colour (0xff121110));
        drawBody (g, w, h, style, hidden.isEmpty() ? juce::Rectangle<float>() : hidden.toFloat());
    }
    drawPlate (g, canvas, style.designWidth, style.designHeight);
    drawScrews (g, W, H);

    g.setColour (tinderui::Palette::cream);
    g.setFont (tinderui::makeFont (23.0f, true, 0.3f));
    drawTextIfVisible (g, style.title, { 52.0f, 40.0f, style.titleWidth, 28.0f }, juce::Justification::centredLeft);

    g.setColour (tinderui::Palette::dimCream);
    g.setFont (tinderui::makeFont (10.0f, false, 0.18f));
    drawTextIfVisible (g, style.subtitle, { 54.0f, 66.0f, style.subtitleWidth, 14.0f },
                       juce::Justification::centredLeft);

    // Below the header, below the main knobs, below the extra knobs.
    for (const float y : { 92.0f, 254.0f, 384.0f })
        tinderui::drawGroove (g, { kGrooveInset, y, W - kGrooveInset, y });

    if (! style.sectionLabelArea.isEmpty() && g.clipRegionIntersects (style.sectionLabelArea.getSmallestIntegerContainer()))
        tinderui::drawSectionLabel (g, style.sectionLabelArea, style.sectionLabel);

    const auto halfWidth = static_cast<float> (style.designWidth / 2);
    g.setColour (tinderui::Palette::dimCream);
    g.setFont (tinderui::makeFont (9.5f, true, 0.18f));
    drawTextIfVisible (g, "ON", { halfWidth - 92.0f, 422.0f, 40.0f, 12.0f }, juce::Justification::centredLeft);
    g.setFont (tinderui::makeFont (10.0f, true, 0.28f));
    drawTextIfVisible (g, "TINDERVALE AUDIO", { W - 240.0f, 421.0f, 190.0f, 14.0f },
                       juce::Justification::centredRight);

    if (const auto& speckle = tinderui::getTexture (tinderui::speckleTexture, width, height);
        speckle.isValid() && canvas.image.isValid())
    {
        // Straight into the canvas: only the parts of the texture that hold specks are visited.
        tinderui::drawImageAt (canvas, speckle, 0, 0, kSpeckleOpacity, nullptr);
        return;
    }
    g.setOpacity (kSpeckleOpacity);
    tinderui::drawSpeckleTexture (g, width, height);
    g.setOpacity (1.0f);
}

std::vector<tinderui::TextureSize> faceTextures (int width, int height, const FaceStyle& style)
{
    return { { tinderui::grainTexture, style.designWidth - kPlateMargins, style.designHeight - kPlateMargins },
             { tinderui::speckleTexture, width, height } };
}

juce::String faceIdentity (const FaceStyle& style)
{
    const auto area = style.sectionLabelArea;
    return juce::StringArray { "pedal face", juce::String (style.designWidth), juce::String (style.designHeight),
                               juce::String (style.numSpecks), style.title, juce::String (style.titleWidth),
                               style.subtitle, juce::String (style.subtitleWidth), style.sectionLabel,
                               area.toString() }
        .joinIntoString ("\n");
}
} // namespace pedal
