#pragma once
// The bypass footswitch as the pedals and Echo draw it: a round metal cap on a hexagonal nut.
// A free function so any button class can paint it without the pedal editor.

#include <juce_graphics/juce_graphics.h>

namespace pedal
{
// Paints the switch centred in area. The drawing does not show the toggle state (the pilot lamp
// does): a pressed cap is smaller and sits lower, a hovered one has a brighter highlight.
void drawFootswitch (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted, bool down);
} // namespace pedal
