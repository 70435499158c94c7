#pragma once
// What the first editor of a process makes on its first paint and every later editor finds made:
// the glyphs of the kit's typefaces and the textures its face draws at design size, at every
// scale the same. Made on that paint they cost the first editor of a process more than half its
// opening time again. A plug-in instance has them made ahead while the message loop idles, so
// that an editor opened a moment later, the usual way (a host makes the instance, the user then
// opens its window), paints at once. They stay made for the process, as after a first editor:
// a few MB for a product whose editor is never opened.

#include "kit/Textures.h"

#include <vector>

namespace tinderui
{
// Called as a plug-in instance is made, from any thread: loads the typefaces as
// loadTypefacesWhenIdle does and makes each of `textures` as getTexture would, one to a
// message-loop slice of a few milliseconds. A texture already made, or made meanwhile by an
// editor opened sooner, costs a lookup.
void prepareForEditorWhenIdle (std::vector<TextureSize> textures);

// The same at once, on the message thread: for tests and benchmarks.
void prepareForEditor (const std::vector<TextureSize>& textures);
} // namespace tinderui
