/*
 * Paints the switch back to front, each layer over the last: the nut's shadow, steel and outline,
 * then the cap's dark rim, face, rings and glint. The area gives only the centre; the sizes are
 * fixed, so a larger area does not enlarge the switch. A press changes only the cap, through a
 * radius and a drop that its layers share.
 */
#include "Footswitch.h"

#include "kit/PanelDrawing.h"
#include "kit/PathFill.h"

#include <cmath>

namespace pedal
{
namespace
{
constexpr float kNutRadius = 31.0f;
constexpr float kCapRadius = 20.0f;
constexpr float kPressedCapRadius = 19.0f;
constexpr float kPressedCapDrop = 1.2f;
} // namespace

void drawFootswitch (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted, bool down)
{
    const float cx = area.getCentreX();
    const float cy = area.getCentreY();
    const auto black = juce::Colours::black;

    // Corners at pi/6 + k pi/3 put one corner straight up and one straight down.
    juce::Path nut;
    for (int k = 0; k < 6; ++k)
    {
        const float angle = juce::MathConstants<float>::pi / 6.0f
                            + static_cast<float> (k) * juce::MathConstants<float>::pi / 3.0f;
        const juce::Point<float> corner { cx + kNutRadius * std::cos (angle), cy + kNutRadius * std::sin (angle) };
        if (k == 0)
            nut.startNewSubPath (corner);
        else
            nut.lineTo (corner);
    }
    nut.closeSubPath();

    tinderui::drawDropShadow (g, nut, juce::DropShadow (black.withAlpha (0.8f), 7, { 2, 3 }));

    juce::ColourGradient steel (juce::Colour (0xffe4e6e9), cx - 25.0f, cy - 25.0f,
                                juce::Colour (0xff3d4046), cx + 25.0f, cy + 25.0f, false);
    steel.addColour (0.5, juce::Colour (0xff9a9fa5));
    g.setGradientFill (steel);
    tinderui::fillPath (g, nut);

    g.setColour (black.withAlpha (0.6f));
    tinderui::strokePath (g, nut, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // A press takes the cap's top edge from cy - 20 to cy - 17.8, while the bottom barely moves,
    // from cy + 20 to cy + 20.2. A cap layer that left out t or u would not follow it.
    const float t = down ? kPressedCapRadius : kCapRadius;
    const float u = down ? kPressedCapDrop : 0.0f;

    g.setColour (black.withAlpha (0.7f));
    // Centred half a unit below the cap, so the rim shows 1 unit above it and 2 below.
    tinderui::fillEllipse (g, cx - t - 1.5f, cy - t - 1.0f + u, 2.0f * t + 3.0f, 2.0f * t + 3.0f);

    const auto highlight = juce::Colour (0xfff6f7f8).withMultipliedBrightness (highlighted ? 1.0f : 0.95f);
    g.setGradientFill (juce::ColourGradient (highlight, cx - 0.5f * t, cy - 0.6f * t + u,
                                             juce::Colour (0xff4a4d52), cx + t, cy + t + u, true));
    tinderui::fillEllipse (g, cx - t, cy - t + u, 2.0f * t, 2.0f * t);

    g.setColour (black.withAlpha (0.12f));
    for (int k = 1; k <= 3; ++k)
    {
        // The radii are a quarter, half and three quarters of t: 5, 10 and 15 when unpressed.
        const float ring = static_cast<float> (k) * t;
        tinderui::drawEllipse (g, cx - ring / 4.0f, cy - ring / 4.0f + u, ring / 2.0f, ring / 2.0f, 0.6f);
    }

    g.setColour (juce::Colours::white.withAlpha (0.7f));
    tinderui::fillEllipse (g, cx - 0.55f * t, cy - 0.62f * t + u, 0.5f * t, 0.32f * t);
}
} // namespace pedal
