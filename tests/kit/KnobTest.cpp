/*
 * Tests tinderui::Knob from the outside: where it lays out its slider and caption, what scale it
 * paints in its different styles, and how its slider and a parameter follow each other. The
 * fixture owns the processor and the look-and-feel, and makeKnob builds a knob on them at the size
 * that the pixel positions assume. Painting tests render into an image, then look for marks on a
 * circle or compare with a reference drawn here. Parameter tests move one side and read the other
 * straight away. The last test pins the number formatting by itself.
 */
#include "KitFixture.h"
#include "kit/Knob.h"
#include "kit/LookAndFeel.h"
#include "kit/Palette.h"
#include "kit/PanelDrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;
using Style = tinderui::Knob::Style;

// The centre of a knob laid out at 80 x 100: (40, 45).
const juce::Point<float> kCentre (40.0f, 45.0f);

juce::Image paintScale (tinderui::Knob& knob)
{
    // The knob's own paint only: the scale and the caption, without the slider's knob on top.
    return kittest::render (knob.getWidth(), knob.getHeight(), [&] (juce::Graphics& g) { knob.paint (g); });
}

// The angles (radians from twelve o'clock, clockwise, -pi..pi) of the marks that cross the
// circle of the given radius about the knob's centre.
std::vector<float> marksOnCircle (const juce::Image& image, float radius)
{
    // Walks the circle once and turns runs of lit samples into marks, with the middle of the run
    // as the mark's angle, so results come out in rising order from -pi. A run still open at +pi
    // is not stored, so a mark at six o'clock would be cut or lost; the arcs tested here end at
    // least 45 degrees short of it on both sides.
    std::vector<float> centres;
    constexpr int steps = 4000;
    bool inMark = false;
    float markStart = 0.0f;
    for (int i = 0; i <= steps; ++i)
    {
        const float a = -kPi + 2.0f * kPi * (float) i / (float) steps;
        // Angles run clockwise from the top and y grows downwards, hence sine for x and minus
        // cosine for y: a = pi/2 lands right of the centre. floor picks the pixel that contains
        // the point.
        const int x = (int) std::floor (kCentre.x + std::sin (a) * radius);
        const int y = (int) std::floor (kCentre.y - std::cos (a) * radius);
        const bool lit = image.getPixelAt (x, y).getAlpha() > 40;
        if (lit && ! inMark)
            markStart = a;
        if (! lit && inMark)
            centres.push_back (0.5f * (markStart + a));
        inMark = lit;
    }
    return centres;
}

struct KnobFixture : ::testing::Test
{
    kittest::FixtureProcessor processor;
    tinderui::LookAndFeel lookAndFeel;

    std::unique_ptr<tinderui::Knob> makeKnob (const char* id, int style, juce::StringArray labels = {})
    {
        auto knob = std::make_unique<tinderui::Knob> (processor.state, id, "Cutoff", style, std::move (labels));
        knob->setLookAndFeel (&lookAndFeel);
        knob->setBounds (0, 0, 80, 100);
        return knob;
    }

    // The id has to exist in the state: getParameter gives null for an unknown one, and this
    // dereferences it.
    juce::RangedAudioParameter& parameter (const char* id) { return *processor.state.getParameter (id); }
};

TEST_F (KnobFixture, LaysTheSliderOutAboveTheCaption)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> slider;
    };
    // The expected boxes centre a 64-pixel square across the width and put it 3 pixels below the
    // middle of the space over the 16-pixel caption: at height 100, (100 - 16 - 64) / 2 + 3 = 13.
    // Odd sizes round down, so a width of 81 leaves 8 on the left.
    const Case cases[] = {
        { 80, 100, { 8, 13, 64, 64 } },
        { 80, 104, { 8, 15, 64, 64 } },
        { 96, 104, { 16, 15, 64, 64 } },
        { 81, 101, { 8, 13, 64, 64 } },
    };

    auto knob = makeKnob (kittest::kGain, Style::bipolar);
    for (const auto& c : cases)
    {
        knob->setSize (c.width, c.height);
        EXPECT_EQ (knob->slider.getBounds(), c.slider) << c.width << " x " << c.height;
    }

    // The caption, in upper case, fills the bottom 16 pixels and nothing of it lies above them.
    knob->setSize (80, 100);
    const auto image = paintScale (*knob);
    EXPECT_GT (kittest::countOpaquePixels (image, { 0, 84, 80, 16 }, 200), 30);
    const auto captionOnly = kittest::render (80, 100, [] (juce::Graphics& g)
    {
        g.setColour (tinderui::Palette::cream);
        g.setFont (tinderui::makeFont (10.0f, true, 0.06f));
        g.drawText ("CUTOFF", 0, 84, 80, 16, juce::Justification::centred, false);
    });
    // getClippedImage gives a view into the parent's pixels; createCopy makes the strip an image
    // of its own, so the comparison covers nothing outside it. The pixel count above keeps two
    // blank strips from passing as equal.
    EXPECT_TRUE (kittest::sameBytes (image.getClippedImage ({ 0, 84, 80, 16 }).createCopy(),
                                     captionOnly.getClippedImage ({ 0, 84, 80, 16 }).createCopy()));
}

TEST_F (KnobFixture, ArcAndTicksFollowTheStyleAndTheRange)
{
    struct Case
    {
        const char* id;
        int style;
        float halfSpanDegrees; // about twelve o'clock
        int ticks;
        int longTicks;
    };
    // In the choice rows the half span grows by 30 degrees per extra choice, which puts neighbours
    // 60 apart: 4 choices give (4 - 1) * 30 = 90. Seven would need 180 and are held at 135.
    // longTicks is compared for numbered and minMax rows alone.
    const Case cases[] = {
        { kittest::kPair, Style::choices, 30.0f, 2, 0 },
        { kittest::kThree, Style::choicesOrIcons, 60.0f, 3, 0 },
        { kittest::kWave, Style::choices, 90.0f, 4, 0 },
        { kittest::kOctave, Style::choices, 120.0f, 5, 0 },   // an int parameter: one tick per value
        { kittest::kWide, Style::choices, 135.0f, 7, 0 },     // never wider than the other styles
        { kittest::kFrequency, Style::numbered, 135.0f, 11, 3 }, // 20 to 20000 still shows 11
        { kittest::kGain, Style::bipolar, 135.0f, 11, 3 },
        { kittest::kOctave, Style::minMax, 135.0f, 11, 3 },
        { "missing", Style::numbered, 135.0f, 11, 3 },
        { "missing", Style::choices, 135.0f, 11, 0 }, // unbound: the slider's own 0 to 10
    };

    for (const auto& c : cases)
    {
        auto knob = makeKnob (c.id, c.style);
        const auto rotary = knob->slider.getRotaryParameters();
        const float half = juce::degreesToRadians (c.halfSpanDegrees);
        // The slider's angles sit one full turn above the tick angles, which keeps the start
        // positive: a half span of 135 degrees becomes 225 to 495 degrees, or 1.25 pi to 2.75 pi.
        EXPECT_NEAR (rotary.startAngleRadians, 2.0f * kPi - half, 1.0e-5f) << c.id;
        EXPECT_NEAR (rotary.endAngleRadians, 2.0f * kPi + half, 1.0e-5f) << c.id;
        EXPECT_TRUE (rotary.stopAtEnd);

        // Ticks run from radius + 4 (25) to 28, the long ones to 29.5.
        const auto image = paintScale (*knob);
        // A radius of 26.5 crosses short and long ticks alike. The count is checked with ASSERT
        // because the loop below indexes the vector up to c.ticks and would read past the end of a
        // shorter one.
        const auto ticks = marksOnCircle (image, 26.5f);
        ASSERT_EQ ((int) ticks.size(), c.ticks) << c.id << " style " << c.style;
        for (int i = 0; i < c.ticks; ++i)
        {
            const float expected = -half + 2.0f * half * (float) i / (float) std::max (c.ticks - 1, 1);
            EXPECT_NEAR (ticks[(size_t) i], expected, 0.05f) << c.id << " tick " << i;
        }
        // (The bipolar style's "-12" reaches in to that circle, so its long ticks are not counted.)
        if (c.style == Style::numbered || c.style == Style::minMax)
        {
            const auto longTicks = marksOnCircle (image, 29.0f);
            ASSERT_EQ ((int) longTicks.size(), c.longTicks) << c.id;
            EXPECT_NEAR (longTicks[0], -half, 0.05f);
            EXPECT_NEAR (longTicks[1], 0.0f, 0.05f);
            EXPECT_NEAR (longTicks[2], half, 0.05f);
        }
    }
}

// The pixels of a label's text (cream at 0.8 shows above alpha 200; the ticks never reach it).
std::set<std::pair<int, int>> textPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    // Cream at 0.8 has alpha 204 at full coverage, so the cut at 200 keeps the solid core of the
    // strokes and drops their soft edges.
    std::set<std::pair<int, int>> pixels;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() >= 200)
                pixels.insert ({ x, y });
    return pixels;
}

TEST_F (KnobFixture, ScaleLabelsForEachStyle)
{
    struct Case
    {
        const char* id;
        int style;
        juce::StringArray labels;
        float t; // fraction of the arc
        const char* text;
    };
    const juce::StringArray waves { "TRI", "SAW", "SQR", "PLS" };
    // t is the label's place divided by the last place: 4 on the numbered scale is 4 / 10, and
    // SQR, the third of four, is 2 / 3. The numbered rows read 0 to 10 whatever the parameter's
    // own range.
    const Case cases[] = {
        { kittest::kGain, Style::bipolar, {}, 0.0f, "-12" },
        { kittest::kGain, Style::bipolar, {}, 0.5f, "0" },
        { kittest::kGain, Style::bipolar, {}, 1.0f, "+12" },
        { kittest::kBias, Style::bipolar, {}, 0.0f, "-0.5" },
        { kittest::kBias, Style::bipolar, {}, 1.0f, "+0.5" },
        { kittest::kFrequency, Style::numbered, {}, 0.0f, "0" },
        { kittest::kFrequency, Style::numbered, {}, 0.4f, "4" },
        { kittest::kFrequency, Style::numbered, {}, 1.0f, "10" },
        { kittest::kRatio, Style::minMax, {}, 0.0f, "0" }, // 0.5 truncates to 0
        { kittest::kRatio, Style::minMax, {}, 1.0f, "2" },
        { kittest::kOctave, Style::minMax, {}, 0.0f, "-2" },
        { kittest::kWave, Style::choices, waves, 0.0f, "TRI" },
        { kittest::kWave, Style::choices, waves, 2.0f / 3.0f, "SQR" },
    };

    for (const auto& c : cases)
    {
        auto knob = makeKnob (c.id, c.style, c.labels);
        const auto rotary = knob->slider.getRotaryParameters();
        const float a = rotary.startAngleRadians + c.t * (rotary.endAngleRadians - rotary.startAngleRadians);
        // Label centres lie on an ellipse, 35.5 across and 33.5 up, and half of the 34 x 11 box is
        // taken off to reach its corner. At t = 0.5 the angle is a full turn, so the box is
        // centred on (40, 11.5).
        const juce::Rectangle<float> box (kCentre.x + std::sin (a) * 35.5f - 17.0f, kCentre.y - std::cos (a) * 33.5f - 5.5f, 34.0f, 11.0f);

        const auto expected = kittest::render (80, 100, [&] (juce::Graphics& g)
        {
            g.setColour (tinderui::Palette::cream.withAlpha (0.8f));
            g.setFont (tinderui::makeFont (8.5f, true, 0.0f));
            g.drawText (c.text, box, juce::Justification::centred, false);
        });

        const auto area = box.getSmallestIntegerContainer();
        const auto want = textPixels (expected, area);
        // With no text pixels to look for, a knob that painted no label would match too, so an
        // empty reference stops the test.
        ASSERT_FALSE (want.empty());
        EXPECT_EQ (textPixels (paintScale (*knob), area), want) << c.id << " at " << c.t << ": " << c.text;
    }
}

TEST_F (KnobFixture, ChoiceLabelsAndIcons)
{
    // Compared with the same knob whose label is a blank that draws nothing, a missing or empty
    // label adds exactly the waveform icon of its position.
    const auto blank = juce::String (juce::CharPointer_UTF8 ("\xc2\xa0"));
    struct Case
    {
        int style;
        juce::StringArray labels, labelsWithBlank;
        int position;
        bool icon;
    };
    // The two lists of a row differ in what they paint at one position. { "A" } against { "A", "",
    // blank } also has position 1 missing on one side and empty on the other, so both must be
    // treated alike for the images to agree there.
    const Case cases[] = {
        { Style::choicesOrIcons, { "", "", "WORD" }, { blank, "", "WORD" }, 0, true },
        { Style::choicesOrIcons, { "", "", "WORD" }, { "", blank, "WORD" }, 1, true },
        { Style::choicesOrIcons, { "A" }, { "A", blank }, 1, true },       // fewer labels than choices
        { Style::choicesOrIcons, { "A" }, { "A", "", blank }, 2, true },
        { Style::choices, { "A" }, { "A", "", blank }, 2, false },         // choices: no label, nothing
        { Style::choices, { "A", "" }, { "A", blank }, 1, false },
    };

    for (const auto& c : cases)
    {
        const auto image = paintScale (*makeKnob (kittest::kThree, c.style, c.labels));
        const auto reference = paintScale (*makeKnob (kittest::kThree, c.style, c.labelsWithBlank));

        if (! c.icon)
        {
            EXPECT_TRUE (kittest::sameBytes (image, reference)) << "position " << c.position;
            continue;
        }

        // Three choices sit at -60, 0 and 60 degrees. Position 1 gives px = 40 and py = 45 - 32.5
        // = 12.5, so its 10 x 6 icon starts at (35, 9.5).
        const float a = 2.0f * kPi + juce::degreesToRadians (-60.0f + 60.0f * (float) c.position);
        const float px = kCentre.x + std::sin (a) * 34.5f, py = kCentre.y - std::cos (a) * 32.5f;
        const auto iconOnly = kittest::render (80, 100, [&] (juce::Graphics& g)
        {
            g.setColour (tinderui::Palette::cream.withAlpha (0.8f));
            tinderui::drawWaveIcon (g, { px - 5.0f, py - 3.0f, 10.0f, 6.0f }, c.position);
        });

        ASSERT_GT (kittest::countOpaquePixels (iconOnly), 10);
        // There are two ways to fail: a pixel that changed where the icon has no ink, and a solid
        // icon pixel that did not change. Icon pixels with alpha of 100 or less may stay as they
        // were.
        int outsideIcon = 0, iconMissing = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 80; ++x)
            {
                const bool differs = image.getPixelAt (x, y) != reference.getPixelAt (x, y);
                const bool inIcon = iconOnly.getPixelAt (x, y).getAlpha() > 0;
                outsideIcon += differs && ! inIcon ? 1 : 0;
                iconMissing += inIcon && iconOnly.getPixelAt (x, y).getAlpha() > 100 && ! differs ? 1 : 0;
            }
        EXPECT_EQ (outsideIcon, 0) << "position " << c.position;
        EXPECT_EQ (iconMissing, 0) << "position " << c.position;
    }
}

TEST_F (KnobFixture, DoubleClickReturnsTheParametersDefault)
{
    struct Case
    {
        const char* id;
        int style;
        double other;    // plain value set first
        double expected; // plain default
    };
    const Case cases[] = {
        { kittest::kGain, Style::bipolar, -7.5, 3.0 },
        { kittest::kFrequency, Style::numbered, 15000.0, 1000.0 },
        { kittest::kWave, Style::choices, 3.0, 1.0 },
        { kittest::kOctave, Style::choices, -2.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        auto knob = makeKnob (c.id, c.style);
        auto& p = parameter (c.id);
        EXPECT_TRUE (knob->slider.isDoubleClickReturnEnabled());
        EXPECT_NEAR (knob->slider.getDoubleClickReturnValue(), c.expected, 1.0e-3 * std::abs (c.expected) + 1.0e-6);

        // The synchronous notification runs the slider's listeners before setValue returns, so the
        // parameter can be read on the next line.
        knob->slider.setValue (c.other, juce::sendNotificationSync);
        EXPECT_NEAR (p.convertFrom0to1 (p.getValue()), c.other, 0.5) << c.id << ": the slider drives the parameter";

        knob->slider.mouseDoubleClick (kittest::mouseEventOn (knob->slider, { 32.0f, 32.0f }, 2));
        EXPECT_NEAR (p.convertFrom0to1 (p.getValue()), c.expected, 1.0e-3 * std::abs (c.expected) + 1.0e-6) << c.id;
        EXPECT_NEAR (p.getValue(), p.getDefaultValue(), 1.0e-6f) << c.id;
    }
}

TEST_F (KnobFixture, FollowsTheParameterWhenTheHostChangesIt)
{
    auto knob = makeKnob (kittest::kGain, Style::bipolar);
    EXPECT_DOUBLE_EQ (knob->slider.getMinimum(), -12.0);
    EXPECT_DOUBLE_EQ (knob->slider.getMaximum(), 12.0);
    EXPECT_NEAR (knob->slider.getValue(), 3.0, 1.0e-6);

    auto& p = parameter (kittest::kGain);
    // The call takes a normalised value, hence the conversion. No message loop runs between the
    // change and the check, so the slider has to follow before the call returns.
    p.setValueNotifyingHost (p.convertTo0to1 (-6.0f));
    EXPECT_NEAR (knob->slider.getValue(), -6.0, 1.0e-4);
}

TEST_F (KnobFixture, UnknownParameterLeavesTheKnobUnbound)
{
    std::vector<float> before;
    for (auto* p : processor.getParameters())
        before.push_back (p->getValue());

    auto knob = makeKnob ("no such parameter", Style::bipolar);
    EXPECT_FALSE (knob->slider.isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ (knob->slider.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (knob->slider.getMaximum(), 10.0);

    // It still works as a plain slider and paints, and no parameter moves.
    knob->slider.setValue (7.0, juce::sendNotificationSync);
    // With no default to return to, the double click has to leave the 7 alone.
    knob->slider.mouseDoubleClick (kittest::mouseEventOn (knob->slider, { 32.0f, 32.0f }, 2));
    EXPECT_DOUBLE_EQ (knob->slider.getValue(), 7.0);
    const auto image = kittest::renderComponent (*knob);
    EXPECT_GT (kittest::countOpaquePixels (image, knob->slider.getBounds()), 1000);

    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (processor.getParameters()[(int) i]->getValue(), before[i]);
}

TEST_F (KnobFixture, PaintsTheKnobThroughTheKitLookAndFeel)
{
    // The knob with its slider child, as an editor paints it: the pointer sits at the value.
    auto knob = makeKnob (kittest::kGain, Style::bipolar);
    auto& p = parameter (kittest::kGain);

    // Renders afresh on every call, so it sees the value set just before. 12.9 is the middle of
    // the pointer, (0.47 + 0.76) / 2 of the radius 21, and kCentre is the slider's centre too: 8 +
    // 32 and 13 + 32.
    const auto pointerBrightness = [&] (float angle)
    {
        const auto image = kittest::renderComponent (*knob);
        const auto c = image.getPixelAt ((int) std::floor (kCentre.x + std::sin (angle) * 12.9f),
                                         (int) std::floor (kCentre.y - std::cos (angle) * 12.9f));
        return (c.getRed() + c.getGreen() + c.getBlue()) / 3;
    };

    p.setValueNotifyingHost (0.0f);
    EXPECT_GT (pointerBrightness (1.25f * kPi), 170);
    EXPECT_LT (pointerBrightness (2.75f * kPi), 70);
    p.setValueNotifyingHost (1.0f);
    EXPECT_LT (pointerBrightness (1.25f * kPi), 70);
    EXPECT_GT (pointerBrightness (2.75f * kPi), 170);
}

TEST (FormatKnobValue, WholeNumbersWithoutDecimalsOthersWithOne)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // Values within about 0.005 of a whole number are shown as whole; 2.988 is 0.012 away and
    // keeps its decimal, which rounds to 3.0. 0.25 and 1.75 are exact in binary, so they are true
    // ties, and both go to the even digit.
    const Case cases[] = {
        { 12.0, "12" }, { 12.004, "12" }, { 11.995, "12" }, { -0.996, "-1" }, { 1.0, "1" }, { 0.0, "0" },
        { 0.5, "0.5" }, { -0.5, "-0.5" }, { 20000.0, "20000" }, { 0.25, "0.2" }, { 1.75, "1.8" }, { 2.988, "3.0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tinderui::formatKnobValue (c.value), juce::String (c.text)) << c.value;
}
} // namespace
