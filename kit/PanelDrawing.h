#pragma once
// Painters for the recurring elements of the family's hardware-style panels. Each draws at the
// coordinates it is given and leaves nothing behind but the context's colour, font or fill.

#include "kit/ImageResampling.h"
#include "kit/Textures.h"

#include <juce_graphics/juce_graphics.h>

namespace tinderui
{
// Every drop shadow of the family goes through here. juce::DropShadow::drawForPath on a scaled
// context costs time in proportion to the whole clip area, not the shadow's; this reduces the clip
// to the shadow's own bounds first, which leaves the pixels unchanged.
void drawDropShadow (juce::Graphics& g, const juce::Path& path, const juce::DropShadow& shadow);

// Slotted screw head; light selects the steel head, otherwise the dark one.
void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle, bool light);

// Waveform icon in the current colour: 0 triangle, 1 ramp, 2 saw, 3 square, 4 pulse 30 %,
// 5 pulse 12 %. Any other type draws nothing.
void drawWaveIcon (juce::Graphics& g, juce::Rectangle<float> area, int type);

// Textured panel with wooden side cheeks of the given width (the family passes 26).
void drawPanelBackground (juce::Graphics& g, juce::Rectangle<int> bounds, int cheekWidth);

// The same with `canvas` g's own image and transform (a null image means none), so that the
// finished background is laid straight into it.
void drawPanelBackground (juce::Graphics& g, const ImageCanvas& canvas, juce::Rectangle<int> bounds, int cheekWidth);

// The textures a background of `bounds` draws (for prepareForEditorWhenIdle).
std::vector<TextureSize> panelBackgroundTextures (juce::Rectangle<int> bounds);

// The area a background of `bounds` is drawn within, grain reaching past the panel's edges
// included: a layer holding the panel, rendered with this as its surround, takes the background
// without a copy of its own.
juce::Rectangle<float> panelBackgroundArea (juce::Rectangle<int> bounds);

// Engraved divider: a dark line with a faint light line below it (or right of it when steep).
void drawGroove (juce::Graphics& g, juce::Line<float> line);

// Section heading: centred text with a rule on each side.
void drawSectionLabel (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text);

// Amber pilot lamp; level 0 is dark, 1 fully lit with its glow (clamped to that range).
void drawPilotLamp (juce::Graphics& g, juce::Point<float> centre, float level);

// Faint seeded wear marks around a knob of the given radius.
void drawWearArcs (juce::Graphics& g, juce::Point<float> centre, float radius, int seed);
} // namespace tinderui
