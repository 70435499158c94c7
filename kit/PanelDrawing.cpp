#include "kit/PanelDrawing.h"
#include "kit/CanvasGradient.h"
#include "kit/DeviceCache.h"
#include "kit/Palette.h"
#include "kit/PathFill.h"
#include "kit/ShadowMask.h"
#include "kit/Textures.h"

#include <cmath>
#include <cstdint>

namespace tinderui
{
namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;
constexpr std::int64_t kCheekSeed = 77;
constexpr int kCheekGrainStrokes = 46;
constexpr int kCheekKnots = 3;
constexpr float kCheekGrainStepY = 6.0f;
// How far the cheeks' grain strokes may reach past the panel's edges: their wander (at most
// 3 + 1.5), half the widest stroke and its mitred corners.
constexpr float kCheekGrainOverhang = 8.0f;
// From this height on a cheek's first knot (centred at least 0.2 of the height down, at most 54
// tall above its centre) stays inside the panel.
constexpr int kMinCachedPanelHeight = 280;
constexpr int kWearArcs = 22;
constexpr float kLampGlowRadius = 44.0f;
constexpr float kLampGlowThreshold = 0.01f;
constexpr int kBackgroundCacheKind = 1;
constexpr int kShadowCacheKind = 2;

// The renderer sizes the edge table of every shape it fills to the whole clip, so a shape drawn
// on a window-sized face pays for every row of the window. Clipped first to the area the shape
// can touch (with a margin), it pays for its own rows only, and its pixels are the same.
struct ClipAround
{
    ClipAround (juce::Graphics& g, juce::Rectangle<float> area) : saved (g)
    {
        g.reduceClipRegion (area.getSmallestIntegerContainer().expanded (2));
    }

    juce::Graphics::ScopedSaveState saved;
};

juce::ColourGradient linearGradient (juce::Colour c1, float x1, float y1, juce::Colour c2, float x2, float y2)
{
    return juce::ColourGradient (c1, x1, y1, c2, x2, y2, false);
}

// The wood a cheek is filled with first, across its width.
juce::ColourGradient cheekWood (juce::Rectangle<float> cheek)
{
    auto wood = linearGradient (Palette::rust, cheek.getX(), 0.0f, Palette::darkBrown, cheek.getRight(), 0.0f);
    wood.addColour (0.35, juce::Colour (0xff6b3a1b));
    wood.addColour (0.7, juce::Colour (0xff7d4522));
    return wood;
}

// Fills `area` with `gradient`, straight into the canvas when there is one and it takes the fill.
void fillRectWithGradient (juce::Graphics& g, const ImageCanvas* canvas, juce::Rectangle<float> area, const juce::ColourGradient& gradient)
{
    if (canvas != nullptr && fillRectWithGradient (*canvas, area, gradient))
        return;
    g.setGradientFill (gradient);
    g.fillRect (area);
}

// `canvas`, when given, is the image g paints into with g's transform (its clip whole).
void drawCheek (juce::Graphics& g, const ImageCanvas* canvas, juce::Rectangle<float> cheek, bool isLeft, juce::Random& random)
{
    const float cx0 = cheek.getX(), cy0 = cheek.getY(), cw = cheek.getWidth(), ch = cheek.getHeight();

    fillRectWithGradient (g, canvas, cheek, cheekWood (cheek));

    for (int i = 0; i < kCheekGrainStrokes; ++i)
    {
        // The order of the draws is part of the look: every panel shows the same wood.
        const float x0 = cx0 + random.nextFloat() * cw;
        const float amplitude = 0.6f + 2.4f * random.nextFloat();
        const float frequency = 0.012f + 0.02f * random.nextFloat();
        const float phase = 6.0f * random.nextFloat();

        juce::Path stroke;
        stroke.startNewSubPath (x0, cy0);
        for (float y = cy0; y <= cy0 + ch; y += kCheekGrainStepY)
            stroke.lineTo (x0 + amplitude * std::sin (y * frequency + phase) + 1.5f * std::sin (0.004f * y + static_cast<float> (i)), y);

        const float p = random.nextFloat();
        const float q = random.nextFloat();
        g.setColour (p < 0.7f ? juce::Colours::black.withAlpha (0.06f + 0.16f * q)
                              : juce::Colour (0xffd8955a).withAlpha (0.05f + 0.07f * q));
        strokePath (g, stroke, juce::PathStrokeType (0.4f + 1.3f * random.nextFloat()));
    }

    for (int j = 0; j < kCheekKnots; ++j)
    {
        const float a = random.nextFloat();
        const float b = random.nextFloat();
        const float c = random.nextFloat();

        juce::Path knot;
        knot.addCentredArc (cx0 + cw * 0.5f + (c - 0.5f) * 6.0f, cy0 + (0.2f + 0.3f * static_cast<float> (j)) * ch + 40.0f * a,
                            0.32f * cw, 34.0f + 20.0f * b, 0.0f, -1.2f, 1.2f, true);
        g.setColour (juce::Colours::black.withAlpha (0.14f));
        strokePath (g, knot, juce::PathStrokeType (0.9f));
    }

    {
        auto sheen = linearGradient (juce::Colours::white.withAlpha (0.0f), cx0, 0.0f,
                                     juce::Colours::white.withAlpha (0.0f), cx0 + cw, 0.0f);
        sheen.addColour (0.28, juce::Colours::white.withAlpha (0.16f));
        sheen.addColour (0.42, juce::Colours::white.withAlpha (0.03f));
        fillRectWithGradient (g, canvas, cheek, sheen);
    }

    fillRectWithGradient (g, canvas, cheek,
                          linearGradient (juce::Colours::white.withAlpha (0.12f), 0.0f, cy0, juce::Colours::white.withAlpha (0.0f),
                                          0.0f, cy0 + 140.0f));

    g.setColour (juce::Colours::white.withAlpha (0.22f));
    drawLine (g, cx0 + 0.6f, cy0, cx0 + 0.6f, cy0 + ch, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    drawLine (g, cx0 + cw - 0.6f, cy0, cx0 + cw - 0.6f, cy0 + ch, 1.2f);

    // Each cheek throws a shadow onto the panel beside it; the light comes from the left.
    const auto shadow = juce::Colours::black.withAlpha (0.55f);
    const auto clear = juce::Colours::black.withAlpha (0.0f);
    if (isLeft)
        fillRectWithGradient (g, canvas, { cx0 + cw, cy0, 10.0f, ch }, linearGradient (shadow, cx0 + cw, cy0, clear, cx0 + cw + 10.0f, cy0));
    else
        fillRectWithGradient (g, canvas, { cx0 - 4.0f, cy0, 4.0f, ch }, linearGradient (shadow, cx0, cy0, clear, cx0 - 4.0f, cy0));
}
} // namespace

void drawDropShadow (juce::Graphics& g, const juce::Path& path, const juce::DropShadow& shadow)
{
    if (shadow.radius <= 0)
        return; // juce::DropShadow has no blur for that; nothing the family draws

    // The shadow image covers the path's integer bounds moved by the offset and grown by the
    // radius plus one pixel; two pixels more keep the resampled edge of a scaled draw inside.
    const auto natural = (path.getBounds().getSmallestIntegerContainer() + shadow.offset).expanded (shadow.radius + 1);

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (natural.expanded (2));

    // Cut by the caller's clip (a partial repaint, a control reaching past its parent), the image
    // JUCE blurs is only the cut area, and the blur reaches that edge: the mask is then the cut
    // area's, as JUCE makes it, and drawn as JUCE draws it.
    const auto area = natural.getIntersection (g.getClipBounds().expanded (shadow.radius + 1));
    if (area.getWidth() <= 2 || area.getHeight() <= 2)
        return;

    const auto& mask = shadowMask (path, shadow.radius, shadow.offset - area.getPosition(), area.getWidth(), area.getHeight());
    const auto paint = [&] (juce::Graphics& painter)
    {
        if (fillAlphaMask (painter, mask.image, area.getX(), area.getY(), shadow.colour))
            return;
        painter.setColour (shadow.colour);
        painter.drawImageAt (mask.image, area.getX(), area.getY(), true);
    };
    if (area != natural)
    {
        paint (g);
        return;
    }

    // Scaled, the mask is resampled over every device pixel of the area on every paint; the
    // resampled shadow is the same each time, so it is kept at device resolution, and made there
    // by the kit's own resampling of the mask.
    const DeviceCacheKey key { kShadowCacheKind, { static_cast<std::int64_t> (mask.id), static_cast<std::int64_t> (shadow.colour.getARGB()) } };
    const auto paintIntoBitmap = [&] (juce::Graphics& painter, const ImageCanvas& bitmap)
    {
        if (! fillAlphaMask (bitmap, mask.image, area.getX(), area.getY(), shadow.colour))
            paint (painter);
    };
    if (! drawThroughDeviceCache (g, area.toFloat(), key, paintIntoBitmap))
        paint (g);
}

void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle, bool light)
{
    const float cx = centre.x, cy = centre.y, r = radius;
    const ClipAround clip (g, juce::Rectangle<float> (cx - r, cy - r, 2.0f * r, 2.0f * r).expanded (2.0f));

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    fillEllipse (g, cx - r + 0.8f, cy - r + 1.2f, 2.0f * r, 2.0f * r);

    g.setGradientFill (linearGradient (juce::Colour (light ? 0xffd9dcdf : 0xff4a4a4d), cx - 0.6f * r, cy - 0.6f * r,
                                       juce::Colour (light ? 0xff5d6066 : 0xff0d0d0e), cx + 0.7f * r, cy + 0.8f * r));
    fillEllipse (g, cx - r, cy - r, 2.0f * r, 2.0f * r);

    const float c = std::cos (slotAngle) * 0.82f * r;
    const float s = std::sin (slotAngle) * 0.82f * r;
    g.setColour (juce::Colours::black.withAlpha (0.85f));
    drawLine (g, cx - c, cy - s, cx + c, cy + s, 0.32f * r);

    g.setColour (juce::Colours::white.withAlpha (light ? 0.6f : 0.22f));
    drawLine (g, cx - c + 0.4f, cy - s + 0.2f * r, cx + c + 0.4f, cy + s + 0.2f * r, 0.5f);

    g.setColour (juce::Colours::white.withAlpha (light ? 0.7f : 0.3f));
    fillEllipse (g, cx - 0.55f * r, cy - 0.6f * r, 0.45f * r, 0.35f * r);
}

void drawWaveIcon (juce::Graphics& g, juce::Rectangle<float> area, int type)
{
    const float x = area.getX(), t = area.getY(), w = area.getWidth(), b = area.getBottom();
    const float m = x + w * 0.5f;

    juce::Path wave;
    wave.startNewSubPath (x, b);

    switch (type)
    {
        case 0: wave.lineTo (m, t); wave.lineTo (x + w, b); break;
        case 1: wave.lineTo (x + 0.8f * w, t); wave.lineTo (x + w, b); break;
        case 2: wave.lineTo (x + w, t); wave.lineTo (x + w, b); break;
        case 3: wave.lineTo (x, t); wave.lineTo (m, t); wave.lineTo (m, b); wave.lineTo (x + w, b); break;
        case 4: wave.lineTo (x, t); wave.lineTo (x + 0.3f * w, t); wave.lineTo (x + 0.3f * w, b); wave.lineTo (x + w, b); break;
        case 5: wave.lineTo (x, t); wave.lineTo (x + 0.12f * w, t); wave.lineTo (x + 0.12f * w, b); wave.lineTo (x + w, b); break;
        default: return;
    }

    strokePath (g, wave, juce::PathStrokeType (1.1f));
}

namespace
{
// `canvas`, when given, is the image g paints into with g's transform: the grain, the costliest
// draw of a scaled panel, then goes straight into it with the very pixels g would give.
void paintBackground (juce::Graphics& g, juce::Rectangle<int> bounds, int cheekWidth, const ImageCanvas* canvas = nullptr)
{
    const auto area = bounds.toFloat();
    const float X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();
    const auto k = static_cast<float> (cheekWidth);

    const float innerW = juce::jmax (juce::jmax (W - k, 0.0f) - k, 0.0f);
    const auto shade = linearGradient (Palette::darkGrey, X + k, Y, Palette::nearBlack, X + k + 0.45f * innerW, Y + H);
    const juce::Rectangle<float> inner (X + k, Y, innerW, H);
    const float lw = juce::jmin (W, k);
    const float rw = juce::jmin (W - lw, k);
    const juce::Rectangle<float> cheeks[] = { { X, Y, lw, H }, { X + W - rw, Y, rw, H } };

    // The dark ground shows only where nothing opaque is laid over it. Straight into a canvas, on
    // whole device pixels, the shading is filled first; the ground then goes beside it, and not
    // even there when both cheeks cover their sides whole with their opaque wood. Otherwise the
    // shading's partly covered edges blend over the ground, which goes first.
    const bool innerFilled = canvas != nullptr && ! inner.isEmpty() && landsOnWholePixels (*canvas, inner)
                             && fillRectWithGradient (*canvas, inner, shade);
    if (! innerFilled)
    {
        g.setColour (Palette::nearBlack);
        g.fillRect (area);
        if (! inner.isEmpty())
            fillRectWithGradient (g, canvas, inner, shade);
    }
    else
    {
        const auto covered = [canvas] (juce::Rectangle<float> cheek)
        { return ! cheek.isEmpty() && landsOnWholePixels (*canvas, cheek) && cheekWood (cheek).isOpaque(); };
        if (! (lw == k && rw == k && covered (cheeks[0]) && covered (cheeks[1])))
        {
            const juce::Graphics::ScopedSaveState besideInner (g);
            g.excludeClipRegion (inner.toNearestInt());
            g.setColour (Palette::nearBlack);
            g.fillRect (area);
        }
    }

    if (const auto& grain = getTexture (grainTexture, bounds.getWidth(), bounds.getHeight()); grain.isValid())
    {
        g.setOpacity (1.0f);
        if (canvas != nullptr)
            drawImageAt (*canvas, grain, bounds.getX(), bounds.getY());
        else
            g.drawImageAt (grain, bounds.getX(), bounds.getY());
    }

    // One generator for both cheeks, left first: the right cheek's wood continues the sequence.
    juce::Random random (kCheekSeed);

    for (int side = 0; side < 2; ++side)
        if (! cheeks[side].isEmpty())
            drawCheek (g, canvas, cheeks[side], side == 0, random);
}

} // namespace

std::vector<TextureSize> panelBackgroundTextures (juce::Rectangle<int> bounds)
{
    return { { grainTexture, bounds.getWidth(), bounds.getHeight() } };
}

juce::Rectangle<float> panelBackgroundArea (juce::Rectangle<int> bounds)
{
    return bounds.toFloat().expanded (kCheekGrainOverhang);
}

void drawPanelBackground (juce::Graphics& g, juce::Rectangle<int> bounds, int cheekWidth)
{
    juce::Image none;
    drawPanelBackground (g, ImageCanvas { none, {} }, bounds, cheekWidth);
}

void drawPanelBackground (juce::Graphics& g, const ImageCanvas& canvas, juce::Rectangle<int> bounds, int cheekWidth)
{
    // A full-window background costs a resampled grain texture and two gradients over every
    // device pixel; the finished picture is kept at device resolution and copied instead whenever
    // the context maps it onto whole device pixels. Painted straight into the caller's canvas it
    // would save that copy, but not its pixels: the renderer's gradients and strokes round from
    // the device origin they are drawn at, and the copy's lies a margin above and left of the
    // panel's, so the pixels along a few gradient steps and stroke edges would move by a level.
    // On a panel shorter than kMinCachedPanelHeight the top knot of a cheek can reach above it by
    // more than the margin the copy keeps; none of the family's panels is.
    const auto* own = canvas.image.isValid() ? &canvas : nullptr;
    if (bounds.getHeight() < kMinCachedPanelHeight)
    {
        paintBackground (g, bounds, cheekWidth, own);
        return;
    }

    // A layer that keeps the copy's margin around itself is painted with the copy's origin, and
    // needs no copy at all.
    const auto painter = [&] (juce::Graphics& bitmapGraphics, const ImageCanvas& bitmap)
    { paintBackground (bitmapGraphics, bounds, cheekWidth, &bitmap); };
    if (own != nullptr && paintIntoSurround (*own, panelBackgroundArea (bounds), bounds.toFloat(), painter))
        return;

    const DeviceCacheKey key { kBackgroundCacheKind, { bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), cheekWidth } };
    if (! drawThroughDeviceCache (g, panelBackgroundArea (bounds), key, painter, bounds.toFloat()))
        paintBackground (g, bounds, cheekWidth, own);
}

void drawGroove (juce::Graphics& g, juce::Line<float> line)
{
    const ClipAround clip (g, juce::Rectangle<float> (line.getStart(), line.getEnd()).expanded (4.0f));
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    drawLine (g, line, 1.6f);

    // The light catches the lower lip of a horizontal groove and the right lip of a steep one.
    const bool horizontal = std::abs (line.getEndX() - line.getStartX()) > std::abs (line.getEndY() - line.getStartY());
    const auto lip = horizontal ? juce::Point<float> (0.0f, 1.5f) : juce::Point<float> (1.5f, 0.0f);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    drawLine (g, { line.getStart() + lip, line.getEnd() + lip }, 1.0f);
}

void drawSectionLabel (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text)
{
    const auto font = makeFont (11.0f, true, 0.22f);
    g.setFont (font);

    const float half = (font.getStringWidthFloat (text) + 14.0f) * 0.5f;
    const auto centre = area.getCentre();

    // A heading wider than its area keeps its text but loses its rules: drawn as given they
    // would run backwards across the text.
    if (centre.x - half > area.getX())
    {
        g.setColour (Palette::cream.withAlpha (0.35f));
        drawLine (g, area.getX(), centre.y, centre.x - half, centre.y, 1.0f);
        drawLine (g, centre.x + half, centre.y, area.getRight(), centre.y, 1.0f);
    }

    g.setColour (Palette::cream);
    g.drawText (text, area, juce::Justification::centred, false);
}

void drawPilotLamp (juce::Graphics& g, juce::Point<float> centre, float level)
{
    // Callers pass smoothed meter values that can overshoot; alphas outside 0..1 are invalid.
    level = std::isnan (level) ? 0.0f : juce::jlimit (0.0f, 1.0f, level);
    const float cx = centre.x, cy = centre.y;

    if (level > kLampGlowThreshold)
    {
        g.setGradientFill (juce::ColourGradient (Palette::amber.withAlpha (0.32f * level), cx, cy,
                                                 Palette::amber.withAlpha (0.0f), cx + kLampGlowRadius, cy, true));
        fillEllipse (g, cx - kLampGlowRadius, cy - kLampGlowRadius, 2.0f * kLampGlowRadius, 2.0f * kLampGlowRadius);
    }

    juce::Path bezel;
    bezel.addEllipse (cx - 12.0f, cy - 12.0f, 24.0f, 24.0f);
    drawDropShadow (g, bezel, juce::DropShadow (juce::Colours::black.withAlpha (0.75f), 6, { 2, 3 }));
    {
        auto chrome = linearGradient (juce::Colour (0xffeef0f2), cx - 8.0f, cy - 8.0f,
                                      juce::Colour (0xff3c3f44), cx + 8.0f, cy + 8.0f);
        chrome.addColour (0.5, juce::Colour (0xff8f949a));
        g.setGradientFill (chrome);
        fillPath (g, bezel);
    }

    g.setColour (juce::Colours::black.withAlpha (0.8f));
    fillEllipse (g, cx - 8.8f, cy - 8.8f, 17.6f, 17.6f);

    const auto hot = Palette::amber.interpolatedWith (juce::Colour (0xfffff0c8), 0.35f * level);
    const auto inner = juce::Colour (0xff3a1a05).interpolatedWith (hot, level);
    const auto outer = juce::Colour (0xff261103).interpolatedWith (Palette::amber.darker (0.6f), level);
    g.setGradientFill (juce::ColourGradient (inner, cx - 1.6f, cy - 1.6f, outer, cx + 8.0f, cy + 8.0f, true));
    fillEllipse (g, cx - 8.0f, cy - 8.0f, 16.0f, 16.0f);

    g.setColour (juce::Colours::black.withAlpha (0.12f));
    for (int i = 0; i < 6; ++i)
    {
        const float angle = static_cast<float> (i) * kPi / 3.0f;
        drawLine (g, cx, cy, cx + 8.0f * std::cos (angle), cy + 8.0f * std::sin (angle), 0.5f);
    }

    g.setColour (juce::Colours::white.withAlpha (0.55f));
    fillEllipse (g, cx - 4.96f, cy - 5.44f, 4.4f, 3.04f);
}

void drawWearArcs (juce::Graphics& g, juce::Point<float> centre, float radius, int seed)
{
    const float reach = radius + 12.0f; // the widest arc: radius + 11, and its stroke
    const ClipAround clip (g, juce::Rectangle<float> (centre.x - reach, centre.y - reach, 2.0f * reach, 2.0f * reach));
    juce::Random random (static_cast<juce::int64> (seed));

    for (int i = 0; i < kWearArcs; ++i)
    {
        const float rho = radius + 2.0f + 9.0f * random.nextFloat();
        const float start = 2.0f * kPi * random.nextFloat();
        const float end = start + 0.15f + 0.6f * random.nextFloat();
        const float alpha = 0.025f + 0.04f * random.nextFloat();

        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, rho, rho, 0.0f, start, end, true);
        g.setColour (juce::Colours::white.withAlpha (alpha));
        strokePath (g, arc, juce::PathStrokeType (0.5f));
    }
}
} // namespace tinderui
