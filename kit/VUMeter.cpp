/*
 * Draws a meter whose scale marks and needle share one linear VU-to-angle mapping, needleAngle, so
 * the needle meets a mark exactly when its value equals that mark. paint derives the layout from
 * the component's size and a pivot below the visible face, then paints from back to front: case,
 * face, scale, caption, needle, glare. It reads `needle` afresh on each repaint and changes no
 * member, so a new value shows only once a repaint follows.
 */
#include "kit/VUMeter.h"
#include "kit/Palette.h"
#include "kit/PanelDrawing.h"
#include "kit/PathFill.h"

#include <cmath>

namespace tinderui
{
namespace
{
constexpr float kMinVu = -20.0f;
constexpr float kMaxVu = 3.0f;
constexpr float kStopAngleRadians = 0.7f; // each end stop, either side of twelve o'clock
// What needleAngle gives for 0 VU: 20 * 1.4 / 23 - 0.7 = 0.5173913. The ink arc ends and the red
// one begins here, so it must be worked out again whenever the range or the stop angle changes.
constexpr float kZeroVuAngle = 0.5173913f;
constexpr float kFaceInset = 7.0f;
const juce::Colour kInk { 0xff2a1d0e };
const juce::Colour kRed { 0xffb3261e };

struct ScaleMark
{
    int vu;
    // A mark without a number still gets its tick.
    bool numbered;
};

constexpr ScaleMark kScaleMarks[] = { { -20, true }, { -10, true }, { -7, false }, { -5, true }, { -3, true },
                                      { -1, false }, { 0, true },   { 1, false },  { 2, false }, { 3, true } };
} // namespace

VUMeter::VUMeter() = default;
VUMeter::~VUMeter() = default;

float VUMeter::needleAngle (float vu) noexcept
{
    // A value that is not finite would put the needle nowhere; the stop is where a meter with no
    // signal rests.
    if (! std::isfinite (vu))
        vu = kMinVu;

    // Linear in VU, about 0.061 radians per unit: -10 VU gives 10 * 1.4 / 23 - 0.7 = -0.091. The
    // clamp holds values beyond the scale at a stop, so the initial -40 lies at -0.7.
    return (juce::jlimit (kMinVu, kMaxVu, vu) - kMinVu) * (2.0f * kStopAngleRadians) / (kMaxVu - kMinVu) - kStopAngleRadians;
}

void VUMeter::paint (juce::Graphics& g)
{
    // The case stays 2 pixels clear of each side and the face lies 5 further in. The lower limit
    // of zero keeps a tiny component from producing negative sizes.
    const float caseW = static_cast<float> (juce::jmax (getWidth() - 4, 0));
    const float caseH = static_cast<float> (juce::jmax (getHeight() - 4, 0));
    const float fw = juce::jmax (caseW - 10.0f, 0.0f);
    const float fh = juce::jmax (caseH - 10.0f, 0.0f);
    const float xc = kFaceInset + fw * 0.5f;
    const float yb = kFaceInset + fh;
    const float yp = yb + 0.32f * fh; // the pivot sits below the face, behind the panel
    // For a face 100 high the pivot lies 32 below its bottom edge and R is 98, so an upright
    // needle, 0.9 R long, ends about 56 above that edge.
    const float R = 0.98f * fh;

    // Angles run clockwise from twelve o'clock, as they do in addCentredArc, so ticks, arcs and
    // needle line up. The cosine is subtracted because y grows downwards.
    const auto onRay = [&] (float angle, float distance)
    { return juce::Point<float> (xc + std::sin (angle) * distance, yp - std::cos (angle) * distance); };

    juce::Path meterCase;
    meterCase.addRoundedRectangle (2.0f, 2.0f, caseW, caseH, 4.0f);
    drawDropShadow (g, meterCase, juce::DropShadow (juce::Colours::black.withAlpha (0.8f), 8, { 3, 4 }));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3b3a3d), 2.0f, 2.0f,
                                             juce::Colour (0xff070708), caseW + 2.0f, caseH + 2.0f, false));
    fillPath (g, meterCase);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff7dc9c), xc, yb - 4.0f,
                                             juce::Colour (0xffb9853a), kFaceInset, kFaceInset, true));
    g.fillRoundedRectangle (kFaceInset, kFaceInset, fw, fh, 2.5f);

    g.setColour (juce::Colours::black.withAlpha (0.35f));
    drawLine (g, 7.0f, 8.0f, fw + 7.0f, 8.0f, 2.0f);
    drawLine (g, 8.0f, 7.0f, 8.0f, fh + 7.0f, 2.0f);

    {
        const float arcRadius = 0.78f * R;
        juce::Path scale;
        scale.addCentredArc (xc, yp, arcRadius, arcRadius, 0.0f, -kStopAngleRadians, kZeroVuAngle, true);
        g.setColour (kInk);
        strokePath (g, scale, juce::PathStrokeType (1.2f));

        juce::Path redZone;
        redZone.addCentredArc (xc, yp, arcRadius, arcRadius, 0.0f, kZeroVuAngle, kStopAngleRadians, true);
        g.setColour (kRed);
        strokePath (g, redZone, juce::PathStrokeType (3.0f));
    }

    g.setFont (makeFont (7.5f, true, 0.0f));
    for (const auto& mark : kScaleMarks)
    {
        const float angle = needleAngle (static_cast<float> (mark.vu));
        g.setColour (mark.vu > 0 ? kRed : kInk);
        drawLine (g, { onRay (angle, 0.78f * R), onRay (angle, 0.86f * R) }, 1.0f);

        if (mark.numbered)
        {
            const auto at = onRay (angle, 0.94f * R);
            g.drawText ((mark.vu > 0 ? "+" : "") + juce::String (mark.vu),
                        juce::Rectangle<float> (at.x - 9.0f, at.y - 4.5f, 18.0f, 9.0f), juce::Justification::centred, true);
        }
    }

    g.setColour (kInk);
    g.setFont (makeFont (11.0f, true, 0.1f));
    g.drawText ("VU", juce::Rectangle<float> (kFaceInset, yb - 20.0f, fw, 12.0f), juce::Justification::centred, false);

    const juce::Rectangle<int> window (7, 7, juce::roundToInt (fw), juce::roundToInt (fh));
    {
        const juce::Graphics::ScopedSaveState saved (g);
        // The needle is drawn from the pivot, which lies outside the face; without this clip its
        // lower part would run across the case.
        g.reduceClipRegion (window);

        const float angle = needleAngle (needle);
        const auto tip = onRay (angle, 0.9f * R);
        g.setColour (juce::Colours::black.withAlpha (0.25f));
        drawLine (g, xc + 2.5f, yp + 2.5f, tip.x + 2.5f, tip.y + 2.5f, 1.4f);
        g.setColour (juce::Colour (0xff141414));
        drawLine (g, xc, yp, tip.x, tip.y, 1.2f);

        // Only the upper half shows above the face's bottom edge.
        g.setColour (juce::Colour (0xff1c1c1d));
        fillEllipse (g, xc - 14.0f, yb - 7.0f, 28.0f, 14.0f);
    }

    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (window);

        // Painted after the needle, so the reflection lies over it as on glass.
        juce::Path glare;
        glare.startNewSubPath (kFaceInset, kFaceInset);
        glare.lineTo (kFaceInset + 0.78f * fw, kFaceInset);
        glare.quadraticTo (xc, kFaceInset + 0.45f * fh, kFaceInset, kFaceInset + fh * 0.5f + 6.0f);
        glare.closeSubPath();
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.22f), kFaceInset, kFaceInset,
                                                 juce::Colours::white.withAlpha (0.0f), kFaceInset + 0.6f * fw,
                                                 kFaceInset + 0.6f * fh, false));
        fillPath (g, glare);
    }
}
} // namespace tinderui
