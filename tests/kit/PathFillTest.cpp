// The kit's fills and strokes against JUCE's own, byte for byte: the same shapes through the same
// transforms, colours, gradients and clips into the same images.
#include "KitFixture.h"
#include "kit/PathFill.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using kittest::sameBytes;

float between (juce::Random& random, float low, float high)
{
    return low + (high - low) * random.nextFloat();
}

// A shape of a kind the family draws, somewhere in (and sometimes past) a w by h area.
juce::Path randomShape (juce::Random& random, float w, float h)
{
    juce::Path p;
    const float cx = between (random, -0.2f * w, 1.2f * w), cy = between (random, -0.2f * h, 1.2f * h);
    switch (random.nextInt (6))
    {
        case 0: p.addEllipse (cx, cy, between (random, 0.2f, 0.6f * w), between (random, 0.2f, 0.6f * h)); break;
        case 1:
        {
            const float r = between (random, 2.0f, 0.5f * w), a = between (random, -3.0f, 3.0f);
            p.addCentredArc (cx, cy, r, r, 0.0f, a, a + between (random, 0.05f, 1.0f), true);
            p.addCentredArc (cx, cy, 0.7f * r, 0.7f * r, 0.0f, a + 0.3f, a, false);
            p.closeSubPath();
            break;
        }
        case 2: p.addRoundedRectangle (cx, cy, between (random, 0.5f, 0.5f * w), between (random, 0.5f, 0.5f * h), between (random, 0.0f, 4.0f)); break;
        case 3:
        {
            // A wavering line from top to bottom, as the cheeks' grain, and edges that cross.
            p.startNewSubPath (cx, -3.0f);
            for (float y = -3.0f; y < h + 3.0f; y += between (random, 0.7f, 9.0f))
                p.lineTo (cx + between (random, -4.0f, 4.0f), y);
            if (random.nextBool())
                p.closeSubPath();
            break;
        }
        case 4:
        {
            p.startNewSubPath (cx, cy);
            for (int i = 0; i < 2 + random.nextInt (6); ++i)
                p.cubicTo (between (random, 0.0f, w), between (random, 0.0f, h), between (random, 0.0f, w), between (random, 0.0f, h),
                           between (random, 0.0f, w), between (random, 0.0f, h));
            p.closeSubPath();
            break;
        }
        default:
            p.addStar ({ cx, cy }, 3 + random.nextInt (9), between (random, 0.5f, 6.0f), between (random, 3.0f, 0.4f * w));
            break;
    }
    p.setUsingNonZeroWinding (random.nextInt (4) != 0);
    return p;
}

// Draws the same case twice, JUCE's way and the kit's: `ours` says which.
using Draw = std::function<void (juce::Graphics&, bool ours)>;

void expectSamePixels (juce::Random& random, const juce::String& what, const Draw& draw)
{
    for (const auto format : { juce::Image::RGB, juce::Image::ARGB })
    {
        const auto start = kittest::randomImage (random, format, 40 + random.nextInt (80), 30 + random.nextInt (60));
        const auto seed = random.nextInt64();
        const auto paint = [&] (bool ours)
        {
            auto image = start.createCopy();
            juce::Random own (seed); // the clip and transform the same both times
            {
                juce::Graphics g (image);
                switch (own.nextInt (5))
                {
                    case 0: break;
                    case 1: g.reduceClipRegion (own.nextInt (20), own.nextInt (20), 10 + own.nextInt (60), 8 + own.nextInt (50)); break;
                    case 2: g.reduceClipRegion (-5, own.nextInt (30), image.getWidth() + 10, 1 + own.nextInt (12)); break;
                    case 3: g.excludeClipRegion ({ own.nextInt (30), own.nextInt (30), 1 + own.nextInt (20), 1 + own.nextInt (20) }); break;
                    default:
                    {
                        juce::Path round;
                        round.addEllipse (3.0f, 2.0f, 0.8f * static_cast<float> (image.getWidth()), 0.7f * static_cast<float> (image.getHeight()));
                        g.reduceClipRegion (round);
                        break;
                    }
                }
                switch (own.nextInt (4))
                {
                    case 0: break;
                    case 1: g.addTransform (juce::AffineTransform::translation (between (own, -3.0f, 3.0f), between (own, -3.0f, 3.0f))); break;
                    case 2: g.addTransform (juce::AffineTransform::scale (own.nextBool() ? 2.0f : between (own, 0.5f, 2.5f))); break;
                    default: g.addTransform (juce::AffineTransform::rotation (between (own, -0.5f, 0.5f)).scaled (between (own, 0.8f, 1.6f)).translated (2.3f, -1.1f)); break;
                }
                draw (g, ours);
            }
            return image;
        };
        const auto expected = paint (false);
        const auto actual = paint (true);
        EXPECT_TRUE (sameBytes (expected, actual)) << what << (format == juce::Image::RGB ? " into RGB" : " into ARGB");
    }
}

void setRandomFill (juce::Graphics& g, juce::Random& random, float w, float h)
{
    const auto colour = [&] { return juce::Colour (static_cast<juce::uint32> (random.nextInt())).withAlpha (random.nextBool() ? 1.0f : random.nextFloat()); };
    switch (random.nextInt (4))
    {
        case 0:
        case 1: g.setColour (colour()); break;
        default:
        {
            juce::ColourGradient gradient (colour(), between (random, 0.0f, w), between (random, 0.0f, h), colour(),
                                           between (random, 0.0f, w), between (random, 0.0f, h), random.nextInt (3) == 0);
            gradient.addColour (0.4, colour());
            g.setGradientFill (gradient);
            break;
        }
    }
    // An opacity set after the fill fades it (set before, the fill would replace it).
    if (random.nextInt (4) == 0)
        g.setOpacity (between (random, 0.1f, 0.9f));
}
} // namespace

TEST (PathFill, FillsAndStrokesAsJuceDoes)
{
    // Shapes of every kind the family draws (ellipses, ridges of arcs, rounded bars, long
    // wavering strokes, curves, stars; non-zero and even-odd) with solid colours and gradients,
    // under clips of one rectangle (where the kit fills) and of more (where JUCE does), through
    // translations, scales and turns, at full and partial opacity.
    juce::Random random (20261227);
    for (int round = 0; round < 300; ++round)
    {
        const auto shape = randomShape (random, 90.0f, 70.0f);
        const auto fillSeed = random.nextInt64();
        const float thickness = between (random, 0.3f, 4.0f);
        const auto joint = random.nextBool() ? juce::PathStrokeType::mitered : juce::PathStrokeType::curved;
        const auto place = random.nextBool() ? juce::AffineTransform() : juce::AffineTransform::rotation (0.3f).translated (5.5f, -2.25f);
        const auto fill = [&] (juce::Graphics& g)
        {
            juce::Random own (fillSeed);
            setRandomFill (g, own, 90.0f, 70.0f);
        };

        expectSamePixels (random, "fill, round " + juce::String (round), [&] (juce::Graphics& g, bool ours) {
            fill (g);
            if (ours)
                tinderui::fillPath (g, shape, place);
            else
                g.fillPath (shape, place);
        });
        expectSamePixels (random, "stroke, round " + juce::String (round), [&] (juce::Graphics& g, bool ours) {
            fill (g);
            const juce::PathStrokeType type (thickness, joint);
            if (ours)
                tinderui::strokePath (g, shape, type, place);
            else
                g.strokePath (shape, type, place);
        });
    }
}

TEST (PathFill, EllipsesAndLinesAsJuceDrawsThem)
{
    // The shapes JUCE makes for its own calls: a circle's ring filled even-odd, an ellipse's
    // outline stroked, a line as a thin rectangle, a filled ellipse. Tiny, huge and far away too.
    juce::Random random (77);
    for (int round = 0; round < 200; ++round)
    {
        const float x = between (random, -20.0f, 100.0f), y = between (random, -20.0f, 80.0f);
        const float w = round % 10 == 0 ? between (random, 0.0f, 0.5f) : between (random, 0.5f, round % 7 == 0 ? 400.0f : 40.0f);
        const float h = random.nextBool() ? w : between (random, 0.5f, 40.0f);
        const float thickness = between (random, 0.2f, 3.0f);
        const auto fillSeed = random.nextInt64();
        const auto fill = [&] (juce::Graphics& g)
        {
            juce::Random own (fillSeed);
            setRandomFill (g, own, 90.0f, 70.0f);
        };
        const juce::Rectangle<float> area (x, y, w, h);
        const juce::Line<float> line (x, y, x + between (random, -60.0f, 60.0f), y + between (random, -60.0f, 60.0f));

        expectSamePixels (random, "ellipse outline, round " + juce::String (round), [&] (juce::Graphics& g, bool ours) {
            fill (g);
            ours ? tinderui::drawEllipse (g, area, thickness) : g.drawEllipse (area, thickness);
        });
        expectSamePixels (random, "filled ellipse, round " + juce::String (round), [&] (juce::Graphics& g, bool ours) {
            fill (g);
            ours ? tinderui::fillEllipse (g, area) : g.fillEllipse (area);
        });
        expectSamePixels (random, "line, round " + juce::String (round), [&] (juce::Graphics& g, bool ours) {
            fill (g);
            ours ? tinderui::drawLine (g, line, thickness) : g.drawLine (line, thickness);
        });
    }
}

TEST (PathFill, ShapesWithManyEdgesOnARowAndBadCoordinates)
{
    // A comb of a hundred teeth puts far more edges on a row than the table first makes room
    // for; a shape with a coordinate that is not a number, or far out of range, draws as JUCE
    // draws it (nothing, or what it can).
    juce::Random random (5);
    juce::Path comb;
    for (int i = 0; i < 100; ++i)
        comb.addRectangle (0.37f + 0.8f * static_cast<float> (i), 2.2f, 0.41f, 50.0f + static_cast<float> (i % 7));
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    juce::Path broken;
    broken.startNewSubPath (3.0f, 4.0f);
    broken.lineTo (nan, 20.0f);
    broken.lineTo (30.0f, 40.0f);
    broken.closeSubPath();
    juce::Path far;
    far.addTriangle (-1.0e9f, 5.0f, 1.0e9f, 6.0f, 20.0f, 3.0e8f);

    for (const auto* shape : { &comb, &broken, &far })
        expectSamePixels (random, "shape " + juce::String (shape == &comb ? "comb" : shape == &broken ? "NaN" : "far"),
                          [&] (juce::Graphics& g, bool ours) {
                              g.setColour (juce::Colours::orange.withAlpha (0.7f));
                              ours ? tinderui::fillPath (g, *shape) : g.fillPath (*shape);
                          });
}
