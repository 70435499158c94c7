#pragma once
// The two indicator lights of the pedals and Echo: the large pilot lamp beside the footswitch and
// the small amber LED of the right column. Free functions so any component can paint them.

#include <juce_graphics/juce_graphics.h>

namespace pedal
{
// Below this level the LED shows no glow around its lens.
inline constexpr float kLedGlowThreshold = 0.05f;

// The small LED centred in area: a dark bezel, a lens from dark brown (level 0) to bright amber
// (level 1), and a soft glow above kLedGlowThreshold.
void drawLed (juce::Graphics& g, juce::Rectangle<float> area, float level);

// The pilot lamp when pilotLamp is set, else the LED, centred in area.
void drawLight (juce::Graphics& g, juce::Rectangle<float> area, bool pilotLamp, float level);
} // namespace pedal
