#include "kit/PathFill.h"
#include "kit/SoftwareRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace tinderui
{
namespace
{
// The renderer's sub-pixel steps per pixel, along both axes.
constexpr int kSubPixels = 256;
constexpr int kFirstEdgesPerLine = 32;
// Device coordinates past this are left to the renderer.
constexpr float kFarthest = 1 << 20;

// A shape's edge table as juce::EdgeTable builds it from a path, over the rows [top, bottom) of
// a clip only: each row's edge points at their x (in sub-pixels, held to the clip's columns) and
// winding, then sorted and turned into levels. A row is built the same whichever row the table
// starts at, and rows the shape does not reach hold no points, so over rows that take in the
// whole shape the table holds what the renderer's holds. Each row keeps its point count and then
// its (x, level) pairs, as the renderer's does, so that its iteration is the renderer's own.
class RowEdgeTable
{
public:
    void build (const juce::Path& path, const juce::AffineTransform& transform, juce::Rectangle<int> clip, int top, int bottom)
    {
        originY = top;
        height = bottom - top;
        left = clip.getX();
        right = clip.getRight();
        maxEdgesPerLine = kFirstEdgesPerLine;
        lineStride = maxEdgesPerLine * 2 + 1;
        reserve();
        for (int i = 0; i < height; ++i)
            table[static_cast<size_t> (i * lineStride)] = 0;

        const int leftLimit = kSubPixels * left;
        const int topLimit = kSubPixels * top;
        const int rightLimit = kSubPixels * right;
        const int heightLimit = kSubPixels * height;

        // Held in locals while points are added: stores through the rows' pointers could alias
        // the table's fields, which would then be read again for every point.
        int* data = table.data();
        int stride = lineStride;
        int maxEdges = maxEdgesPerLine;

        // The renderer's own stepping along each flattened edge, arithmetic and all.
        juce::PathFlatteningIterator iter (path, transform);
        while (iter.next())
        {
            auto y1 = juce::roundToInt (iter.y1 * 256.0f);
            auto y2 = juce::roundToInt (iter.y2 * 256.0f);
            if (y1 == y2)
                continue;

            y1 -= topLimit;
            y2 -= topLimit;
            const auto startY = y1;
            int direction = -1;
            if (y1 > y2)
            {
                std::swap (y1, y2);
                direction = 1;
            }
            y1 = std::max (y1, 0);
            y2 = std::min (y2, heightLimit);
            if (y1 >= y2)
                continue;

            const double startX = 256.0f * iter.x1;
            const double multiplier = (iter.x2 - iter.x1) / (iter.y2 - iter.y1);
            const auto stepSize = juce::jlimit (1, 256, 256 / (1 + static_cast<int> (std::abs (multiplier))));
            do
            {
                const auto step = std::min ({ stepSize, y2 - y1, 256 - (y1 & 255) });
                auto x = juce::roundToInt (startX + multiplier * ((y1 + (step >> 1)) - startY));
                if (x < leftLimit)
                    x = leftLimit;
                else if (x >= rightLimit)
                    x = rightLimit - 1;

                // y1 is not negative here, so its row is y1 / kSubPixels.
                auto* line = data + static_cast<ptrdiff_t> (stride) * (y1 >> 8);
                const int numPoints = line[0];
                if (numPoints >= maxEdges)
                {
                    widen (numPoints * 2);
                    data = table.data();
                    stride = lineStride;
                    maxEdges = maxEdgesPerLine;
                    line = data + static_cast<ptrdiff_t> (stride) * (y1 >> 8);
                }
                line[0] = numPoints + 1;
                line[2 * numPoints + 1] = x;
                line[2 * numPoints + 2] = direction * step;
                y1 += step;
            } while (y1 < y2);
        }

        sanitiseLevels (path.isUsingNonZeroWinding());
    }

    // juce::EdgeTable::iterate over the table's rows.
    template <class Callback>
    void iterate (Callback& callback) const noexcept
    {
        const int* lineStart = table.data();
        for (int y = 0; y < height; ++y)
        {
            const int* line = lineStart;
            lineStart += lineStride;
            int numPoints = line[0];
            if (--numPoints <= 0)
                continue;

            int x = *++line;
            int levelAccumulator = 0;
            callback.setEdgeTableYPos (originY + y);

            while (--numPoints >= 0)
            {
                const int level = *++line;
                const int endX = *++line;
                const int endOfRun = endX / kSubPixels;

                if (endOfRun == x / kSubPixels)
                {
                    // A piece within one pixel: kept for the pixel's next piece.
                    levelAccumulator += (endX - x) * level;
                }
                else
                {
                    levelAccumulator += (0x100 - (x & 0xff)) * level;
                    levelAccumulator /= kSubPixels;
                    x /= kSubPixels;

                    if (levelAccumulator > 0)
                    {
                        if (levelAccumulator >= 255)
                            callback.handleEdgeTablePixelFull (x);
                        else
                            callback.handleEdgeTablePixel (x, levelAccumulator);
                    }

                    if (level > 0)
                    {
                        const int numPix = endOfRun - ++x;
                        if (numPix > 0)
                            callback.handleEdgeTableLine (x, numPix, level);
                    }

                    levelAccumulator = (endX & 0xff) * level;
                }

                x = endX;
            }

            levelAccumulator /= kSubPixels;
            if (levelAccumulator > 0)
            {
                x /= kSubPixels;
                if (levelAccumulator >= 255)
                    callback.handleEdgeTablePixelFull (x);
                else
                    callback.handleEdgeTablePixel (x, levelAccumulator);
            }
        }
    }

private:
    void reserve()
    {
        const auto needed = static_cast<size_t> (std::max (height, 1)) * static_cast<size_t> (lineStride);
        if (table.size() < needed)
            table.resize (needed);
    }

    // More room on every row: the rows move, last first, to their new places in the same memory.
    void widen (int newMaxEdgesPerLine)
    {
        const int newStride = newMaxEdgesPerLine * 2 + 1;
        const int oldStride = lineStride;
        lineStride = newStride;
        maxEdgesPerLine = newMaxEdgesPerLine;
        reserve();
        for (int y = height; --y > 0;)
        {
            const auto* from = table.data() + static_cast<ptrdiff_t> (oldStride) * y;
            std::copy_backward (from, from + 1 + 2 * from[0], table.data() + static_cast<ptrdiff_t> (newStride) * y + 1 + 2 * from[0]);
        }
    }

    struct LineItem
    {
        int x, level;
    };

    // juce::EdgeTable::sanitiseLevels: each row's points sorted by x, those at one x merged, and
    // the running winding turned into a level. Points at one x are summed, so the order a sort
    // leaves them in does not matter.
    void sanitiseLevels (bool useNonZeroWinding) noexcept
    {
        int* lineStart = table.data();
        for (int y = 0; y < height; ++y, lineStart += lineStride)
        {
            const int num = lineStart[0];
            if (num <= 0)
                continue;

            auto* items = reinterpret_cast<LineItem*> (lineStart + 1);
            auto* const itemsEnd = items + num;
            if (num <= 16)
            {
                for (auto* i = items + 1; i < itemsEnd; ++i)
                {
                    const auto item = *i;
                    auto* j = i;
                    for (; j > items && item.x < (j - 1)->x; --j)
                        *j = *(j - 1);
                    *j = item;
                }
            }
            else
            {
                std::sort (items, itemsEnd, [] (const LineItem& a, const LineItem& b) { return a.x < b.x; });
            }

            auto* src = items;
            int correctedNum = num;
            int level = 0;
            while (src < itemsEnd)
            {
                level += src->level;
                const int x = src->x;
                ++src;
                while (src < itemsEnd && src->x == x)
                {
                    level += src->level;
                    ++src;
                    --correctedNum;
                }

                int corrected = std::abs (level);
                if (corrected / kSubPixels != 0)
                {
                    if (useNonZeroWinding)
                    {
                        corrected = 255;
                    }
                    else
                    {
                        corrected &= 511;
                        if (corrected > 255)
                            corrected = 511 - corrected;
                    }
                }

                items->x = x;
                items->level = corrected;
                ++items;
            }

            lineStart[0] = correctedNum;
            (itemsEnd - 1)->level = 0;
        }
    }

    std::vector<int> table;
    int originY = 0, height = 0, left = 0, right = 0;
    int maxEdgesPerLine = kFirstEdgesPerLine, lineStride = 2 * kFirstEdgesPerLine + 1;
};

// The renderer's fillPath, from its test of the shape's bounds against the clip to its fill, for
// a clip of one rectangle; false where it does not apply, nothing drawn.
bool fillAsTheRendererWould (juce::Graphics& g, const juce::Path& path, const juce::AffineTransform& t)
{
    auto* state = softwareRendererStateOf (g);
    if (state == nullptr)
        return false;
    if (state->clip == nullptr || path.isEmpty())
        return true; // the renderer draws nothing either

    const auto* rectangles = dynamic_cast<const SoftwareRendererState::RectangleListRegionType*> (state->clip.get());
    if (rectangles == nullptr || rectangles->clip.getNumRectangles() != 1
        || ! (state->fillType.isColour() || state->fillType.isGradient()))
        return false;

    const auto trans = state->transform.getTransformWith (t);
    const auto clip = state->clip->getClipBounds();
    const auto bounds = path.getBoundsTransformed (trans);
    // Far out (or not a number), the renderer's sub-pixel arithmetic overflows its integers; what
    // it then draws is its own affair.
    const auto inRange = [] (float v) { return std::abs (v) < kFarthest; };
    if (! (inRange (bounds.getX()) && inRange (bounds.getY()) && inRange (bounds.getRight()) && inRange (bounds.getBottom())))
        return false;
    if (! bounds.getSmallestIntegerContainer().intersects (clip))
        return true;

    // The shape's rows, a row to spare each side: a flattened point's row rounds from its sub-pixel
    // position, which stays within the bounds of the path's points transformed.
    const auto rowOf = [&clip] (float y) { return static_cast<int> (juce::jlimit (static_cast<float> (clip.getY()), static_cast<float> (clip.getBottom()), std::floor (y))); };
    const int top = std::max (clip.getY(), rowOf (bounds.getY()) - 1);
    const int bottom = std::min (clip.getBottom(), rowOf (bounds.getBottom()) + 2);
    if (top >= bottom)
        return true;

    thread_local RowEdgeTable table;
    table.build (path, trans, clip, top, bottom);

    if (state->fillType.isColour())
    {
        state->fillWithSolidColour (table, state->fillType.colour.getPixelARGB(), false);
        return true;
    }

    // As the renderer's fillShape lays a gradient.
    auto gradient = *state->fillType.gradient;
    gradient.multiplyOpacity (state->fillType.getOpacity());
    auto gradientTransform = state->transform.getTransformWith (state->fillType.transform).translated (-0.5f, -0.5f);
    const bool isIdentity = gradientTransform.isOnlyTranslation();
    if (isIdentity)
    {
        gradient.point1.applyTransform (gradientTransform);
        gradient.point2.applyTransform (gradientTransform);
        gradientTransform = {};
    }
    state->fillWithGradient (table, gradient, gradientTransform, isIdentity);
    return true;
}
} // namespace

void fillPath (juce::Graphics& g, const juce::Path& path, const juce::AffineTransform& transform)
{
    if (! fillAsTheRendererWould (g, path, transform))
        g.fillPath (path, transform);
}

void strokePath (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& type, const juce::AffineTransform& transform)
{
    juce::Path stroke;
    type.createStrokedPath (stroke, path, transform, g.getInternalContext().getPhysicalPixelScaleFactor());
    fillPath (g, stroke);
}

void fillEllipse (juce::Graphics& g, juce::Rectangle<float> area)
{
    juce::Path p;
    p.addEllipse (area);
    fillPath (g, p);
}

void drawEllipse (juce::Graphics& g, juce::Rectangle<float> area, float thickness)
{
    juce::Path p;
    if (area.getWidth() == area.getHeight())
    {
        // As JUCE draws a circle: a ring between two, filled even-odd, rather than a stroke.
        p.addEllipse (area.expanded (thickness * 0.5f));
        p.addEllipse (area.reduced (thickness * 0.5f));
        p.setUsingNonZeroWinding (false);
        fillPath (g, p);
    }
    else
    {
        p.addEllipse (area);
        strokePath (g, p, juce::PathStrokeType (thickness));
    }
}

void drawLine (juce::Graphics& g, juce::Line<float> line, float thickness)
{
    juce::Path p;
    p.addLineSegment (line, thickness);
    fillPath (g, p);
}
} // namespace tinderui
