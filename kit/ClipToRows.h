#pragma once
// The renderer builds the edge table of every shape it fills over every row of the current clip,
// so a small shape drawn in a large clip pays for all of those rows. Reduced to the rows the shape
// can touch, the clip makes it pay for its own rows only, and the pixels stay the same: rows are
// built the same whichever row a table starts at. The clip's width must stay as it was: the
// renderer clamps a shape's edge points to the clip's left and right, and a nearly flat edge can
// throw a point well past the shape's bounds, so a narrower clip could move a faint pixel.

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace tinderui
{
// Reduces g's clip, for its own lifetime, to the rows of the area (its smallest integer container
// grown by two units) across the clip's whole width. The area must hold every pixel the draws made
// under it can touch: a fill's path bounds, a stroke's grown by its width.
struct ClipToRows
{
    ClipToRows (juce::Graphics& g, juce::Rectangle<float> area)
    {
        const auto before = g.getClipBounds();
        const auto rows = area.getSmallestIntegerContainer().expanded (2);
        saved.emplace (g);
        g.reduceClipRegion (juce::Rectangle<int>::leftTopRightBottom (before.getX(), rows.getY(), before.getRight(), rows.getBottom()));

        // A clip of several rectangles can lose its widest ones to those rows, and with them its
        // width: the draws then keep the caller's clip.
        const auto after = g.getClipBounds();
        if (after.getX() != before.getX() || after.getRight() != before.getRight())
            saved.reset();
    }

    std::optional<juce::Graphics::ScopedSaveState> saved;
};
} // namespace tinderui
