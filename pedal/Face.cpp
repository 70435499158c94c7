#include "Face.h"

#include "kit/Palette.h"
#include "kit/PanelDrawing.h"
#include "kit/Textures.h"

#include <cmath>

namespace pedal
{
namespace
{
constexpr float kBodyInset = 8.0f;
constexpr float kBodyCorner = 18.0f;
constexpr float kPlateInset = 30.0f;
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
    g.fillPath (body);

    {
        juce::Graphics::ScopedSaveState clipToBody (g);
        g.reduceClipRegion (body);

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
            if (visible)
            {
                g.setColour (shade.withAlpha (shadeAlpha));
                g.fillEllipse (x - s + 0.6f, y - s + 0.8f, 2.0f * s, 2.0f * s);
            }
            const float fleckAlpha = 0.04f + 0.06f * random.nextFloat();
            if (visible)
            {
                g.setColour (fleck.withAlpha (fleckAlpha));
                g.fillEllipse (x - 0.7f * s, y - 0.7f * s, 1.2f * s, s);
            }
        }

        // Beyond its radius the sheen is fully transparent; filling only its reach saves most of
        // the body's area at the same pixels.
        g.reduceClipRegion (juce::Rectangle<float> (kBodyInset - kSheenRadius, kBodyInset - kSheenRadius,
                                                    2.0f * kSheenRadius, 2.0f * kSheenRadius)
                                .getSmallestIntegerContainer()
                                .expanded (2));
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.18f), kBodyInset, kBodyInset,
                                                 juce::Colours::white.withAlpha (0.0f), 228.0f, 168.0f, true));
        g.fillPath (body);
    }

    g.setColour (juce::Colour (0xffffd6ae).withAlpha (0.45f));
    g.drawRoundedRectangle (9.0f, 9.0f, juce::jmax (0.0f, w - 18.0f), juce::jmax (0.0f, h - 18.0f), 17.0f, 1.2f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (kBodyInset, kBodyInset, juce::jmax (0.0f, w - 16.0f), juce::jmax (0.0f, h - 16.0f),
                            kBodyCorner, 1.0f);
}

void drawPlate (juce::Graphics& g, int designWidth, int designHeight)
{
    const int plateWidth = designWidth - 60;
    const int plateHeight = designHeight - 60;
    const juce::Rectangle<float> area { kPlateInset, kPlateInset, static_cast<float> (plateWidth),
                                        static_cast<float> (plateHeight) };
    if (area.isEmpty())
        return;

    juce::Path plate;
    plate.addRoundedRectangle (area, kPlateCorner);
    tinderui::drawDropShadow (g, plate, juce::DropShadow (juce::Colours::black.withAlpha (0.55f), 8, { 0, -1 }));

    {
        juce::Graphics::ScopedSaveState clipToPlate (g);
        g.reduceClipRegion (plate);
        g.setColour (tinderui::Palette::nearBlack);
        g.fillPath (plate);
        g.setGradientFill (juce::ColourGradient (tinderui::Palette::darkGrey, kPlateInset, kPlateInset,
                                                 tinderui::Palette::nearBlack,
                                                 static_cast<float> (plateWidth) / 2.0f + kPlateInset,
                                                 area.getBottom(), false));
        g.fillPath (plate);
        const auto& grain = tinderui::getTexture (tinderui::grainTexture, plateWidth, plateHeight);
        if (grain.isValid())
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
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);
    const auto W = static_cast<float> (style.designWidth);
    const auto H = static_cast<float> (style.designHeight);

    g.fillAll (juce::Colour (0xff121110));
    {
        // The plate paints over most of the body: its mottling and sheen are drawn only beside it.
        juce::Graphics::ScopedSaveState besidePlate (g);
        const auto hidden = plateInterior (style.designWidth, style.designHeight);
        if (! hidden.isEmpty())
            g.excludeClipRegion (hidden);
        drawBody (g, w, h, style, hidden.isEmpty() ? juce::Rectangle<float>() : hidden.toFloat());
    }
    drawPlate (g, style.designWidth, style.designHeight);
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

    g.setOpacity (kSpeckleOpacity);
    tinderui::drawSpeckleTexture (g, width, height);
    g.setOpacity (1.0f);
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
