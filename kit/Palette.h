#pragma once
// The family's colours and its one font factory. Every panel text is set through makeFont.

#include <juce_graphics/juce_graphics.h>

namespace tinderui
{
namespace Palette
{
inline const juce::Colour rust { 0xff8a4f26 };      // left stop of the wooden cheeks
inline const juce::Colour nearBlack { 0xff19181a }; // panel base; speckles
inline const juce::Colour amber { 0xffffa53a };     // accent: lamps, switched-on buttons, hover
inline const juce::Colour darkGrey { 0xff252326 };  // top-left stop of the panel gradient
inline const juce::Colour darkBrown { 0xff3a1e0e }; // right stop of the wooden cheeks
inline const juce::Colour cream { 0xffe9dcc0 };     // label and caption text
inline const juce::Colour dimCream { 0x99e9dcc0 };  // knob scale ticks
} // namespace Palette

// The platform's default sans-serif at the given height, "Bold" or "Regular", with extra kerning
// (a proportion of the height).
juce::Font makeFont (float height, bool bold, float extraKerning);

// A glyph of a system typeface is loaded on its first use, and JUCE's FreeType back end then
// reads its kerning against every character of the face: about a tenth of a millisecond a glyph,
// near 20 ms for the texts of a first editor. Called as a plug-in instance is made (from any
// thread), this loads the printable ASCII glyphs of makeFont's two typefaces once per process, a
// few at a time while the message loop is idle, so that an editor opened later finds them
// loaded. The glyphs come out the same whenever they are loaded.
void loadTypefacesWhenIdle();

// The same at once, on the message thread.
void loadTypefaces();
} // namespace tinderui
