#include "KitFixture.h"
#include "kit/ClipToRows.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace
{
// Draws under a clip reduced to the area's rows, or under the caller's clip alone.
void drawUnder (juce::Graphics& g, bool around, juce::Rectangle<float> area, const std::function<void()>& draw)
{
    if (! around)
        return draw();

    const tinderui::ClipToRows clip (g, area);
    draw();
}

using Draw = std::function<void (juce::Graphics&, juce::Point<float>, bool around)>;

// The kinds of shape the kit draws under a clip reduced to their rows, centred on a point: a knurl ridge, a
// thin ring, a turned bar, a stroked arc and a tick.
std::vector<std::pair<const char*, Draw>> shapes()
{
    return {
        { "ridge",
          [] (juce::Graphics& g, juce::Point<float> p, bool around)
          {
              juce::Path ridge;
              ridge.addCentredArc (p.x, p.y + 14.0f, 20.4f, 20.4f, 0.0f, -0.3f, 0.2f, true);
              ridge.addCentredArc (p.x, p.y + 14.0f, 16.0f, 16.0f, 0.0f, 0.2f, -0.3f, false);
              ridge.closeSubPath();
              drawUnder (g, around, ridge.getBounds(), [&] { g.fillPath (ridge); });
          } },
        { "ring",
          [] (juce::Graphics& g, juce::Point<float> p, bool around)
          {
              const juce::Rectangle<float> area (p.x - 8.3f, p.y - 8.3f, 16.6f, 16.6f);
              drawUnder (g, around, area.expanded (0.6f), [&] { g.drawEllipse (area, 0.6f); });
          } },
        { "turned bar",
          [] (juce::Graphics& g, juce::Point<float> p, bool around)
          {
              juce::Path bar;
              bar.addRoundedRectangle (-1.25f, -15.0f, 2.5f, 13.0f, 1.0f);
              const auto place = juce::AffineTransform::rotation (2.2f).translated (p.x + 0.6f, p.y + 0.8f);
              drawUnder (g, around, bar.getBoundsTransformed (place), [&] { g.fillPath (bar, place); });
          } },
        { "stroked arc",
          [] (juce::Graphics& g, juce::Point<float> p, bool around)
          {
              juce::Path arc;
              arc.addCentredArc (p.x, p.y, 15.5f, 15.5f, 0.0f, -2.9f, -1.0f, true);
              drawUnder (g, around, arc.getBounds().expanded (1.2f), [&] { g.strokePath (arc, juce::PathStrokeType (1.2f)); });
          } },
        { "tick",
          [] (juce::Graphics& g, juce::Point<float> p, bool around)
          {
              const juce::Line<float> tick (p.x - 3.1f, p.y + 2.3f, p.x + 0.4f, p.y - 1.9f);
              drawUnder (g, around, juce::Rectangle<float> (tick.getStart(), tick.getEnd()).expanded (1.0f), [&] { g.drawLine (tick, 1.0f); });
          } },
    };
}
} // namespace

TEST (ClipToRows, GivesThePixelsOfTheCallersClipAlone)
{
    // Whatever clip the caller has (a partial repaint cutting through the shape, one of several
    // rectangles, with a hole, a path), a shape filled under the reduced clip has the pixels it
    // has without. The renderer clamps a shape's edges to its clip's bounds, so a reduced clip
    // whose bounds cut the shape where the caller's did not would change the cut's last pixels.
    using Clip = std::function<void (juce::Graphics&)>;
    const std::pair<const char*, Clip> clips[] = {
        { "none", [] (juce::Graphics&) {} },
        { "a rectangle", [] (juce::Graphics& g) { g.reduceClipRegion (0, 0, 47, 90); } },
        { "two rectangles",
          [] (juce::Graphics& g)
          {
              juce::RectangleList<int> list;
              list.add ({ 0, 0, 47, 40 });
              list.add ({ 30, 52, 60, 30 });
              g.reduceClipRegion (list);
          } },
        { "a hole", [] (juce::Graphics& g) { g.excludeClipRegion ({ 38, 30, 14, 12 }); } },
        { "an ellipse",
          [] (juce::Graphics& g)
          {
              juce::Path p;
              p.addEllipse (6.3f, 9.1f, 70.0f, 64.0f);
              g.reduceClipRegion (p);
          } },
    };

    for (const float scale : { 0.9f, 1.0f, 1.5f, 2.0f })
        for (const auto& [clipName, clip] : clips)
            for (const auto& [shapeName, draw] : shapes())
                for (const float x : { 27.0f, 44.6f, 63.0f })
                    for (const float y : { 25.0f, 41.3f, 60.0f })
                    {
                        const auto render = [&, &clip = clip, &draw = draw] (bool around)
                        {
                            return kittest::render (90, 90, [&] (juce::Graphics& g)
                            {
                                g.fillAll (juce::Colour (0xff3a2f24));
                                clip (g);
                                g.setColour (juce::Colour (0xc0e8e0d0));
                                draw (g, { x, y }, around);
                                // What follows the shape sees the caller's clip again.
                                g.setColour (juce::Colours::white);
                                g.fillRect (0, 86, 90, 4);
                            }, scale);
                        };
                        EXPECT_TRUE (kittest::sameBytes (render (true), render (false)))
                            << shapeName << " at " << x << ", " << y << " under " << clipName << ", scale " << scale;
                    }
}

TEST (ClipToRows, KeepsTheFaintPixelsANearlyFlatEdgeThrowsAlongItsRow)
{
    // A knurl ridge of a knob as an editor lays it out, its slider at (64, 315) and its pointer at
    // nine elevenths of its sweep: one flattened edge of it is so nearly flat that the renderer
    // puts an edge point six pixels past the ridge, leaving a faint trace along the row. A clip
    // narrowed to the ridge's own bounds would cut that trace; one reduced to its rows keeps it.
    const float halfSpan = juce::degreesToRadians (135.0f);
    const float start = juce::MathConstants<float>::twoPi - halfSpan;
    const float a = start + 0.8182f * (2.0f * halfSpan);
    const float ai = a + 9.0f * 2.0f * juce::MathConstants<float>::pi / 36.0f;
    juce::Path ridge;
    ridge.addCentredArc (32.0f, 32.0f, 20.4f, 20.4f, 0.0f, ai, ai + 0.0959931f, true);
    ridge.addCentredArc (32.0f, 32.0f, 0.76f * 21.0f, 0.76f * 21.0f, 0.0f, ai + 0.0959931f, ai, false);
    ridge.closeSubPath();

    const auto render = [&] (bool around)
    {
        return kittest::render (140, 400, [&] (juce::Graphics& g)
        {
            g.fillAll (juce::Colour (0xff0b0b0c));
            g.setOrigin (64, 315);
            g.reduceClipRegion (0, 0, 64, 64);
            g.setColour (juce::Colour::greyLevel (0.3f));
            drawUnder (g, around, ridge.getBounds(), [&] { g.fillPath (ridge); });
        });
    };
    EXPECT_TRUE (kittest::sameBytes (render (true), render (false)));
}
