/*
 * Paints an indicator at the centre of its area, either through the kit's pilot lamp or as an LED
 * built from concentric discs of fixed size, whatever the area's size.
 */
#include "Light.h"

#include "kit/Palette.h"
#include "kit/PanelDrawing.h"
#include "kit/PathFill.h"

namespace pedal
{
void drawLed (juce::Graphics& g, juce::Rectangle<float> area, float level)
{
    const float cx = area.getCentreX();
    const float cy = area.getCentreY();

    g.setColour (juce::Colours::black.withAlpha (0.7f));
    tinderui::fillEllipse (g, cx - 5.5f, cy - 5.5f, 11.0f, 11.0f);

    const auto lit = tinderui::Palette::amber.brighter (0.3f);
    g.setColour (juce::Colour (0xff3a1a05).interpolatedWith (lit, level));
    tinderui::fillEllipse (g, cx - 4.0f, cy - 4.0f, 8.0f, 8.0f);

    if (level > kLedGlowThreshold)
    {
        // Drawn last, so it tints the lens and bezel as well as the surroundings; its alpha
        // follows the level, 0.175 at half and 0.35 at full.
        g.setColour (tinderui::Palette::amber.withAlpha (level * 0.35f));
        tinderui::fillEllipse (g, cx - 8.8f, cy - 8.8f, 17.6f, 17.6f);
    }
}

void drawLight (juce::Graphics& g, juce::Rectangle<float> area, bool pilotLamp, float level)
{
    if (pilotLamp)
        tinderui::drawPilotLamp (g, area.getCentre(), level);
    else
        drawLed (g, area, level);
}
} // namespace pedal
