#pragma once
// Text drawn as juce::Graphics::drawText draws it, from arrangements kept for the process. JUCE
// keeps the last 128 in an ordered map keyed by font, text and area: a face of knob scales draws
// more labels than that in each paint, so every paint built each arrangement again and paid for
// the lookups besides. These are kept in a hashed table of their own, under the same key.
// Message thread only.

#include <juce_graphics/juce_graphics.h>

namespace tinderui
{
// As g.drawText (text, area, justification, useEllipsesIfTooBig), in g's current font.
void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification,
               bool useEllipsesIfTooBig = false);

// Forgets every kept arrangement: for tests and benchmarks that measure what a process pays
// before its first editor.
void releaseTextArrangements();
} // namespace tinderui
