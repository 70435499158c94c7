// The piano roll painted from a plain record: its texts, its note rows and the pixels that show a
// note's velocity, the current step and the beat lines.
#include "PianoRoll.h"

#include "MusicalTables.h"
#include "PatternGenerator.h"
#include "kit/Palette.h"

#include <gtest/gtest.h>

namespace
{
using pulse::PianoRollFrame;

constexpr int kWidth = 1008; // the editor's display size
constexpr int kHeight = 190;
const juce::Colour kBackground { 0xff0b0a09 };

juce::Image paint (const PianoRollFrame& frame, int width = kWidth, int height = kHeight)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    pulse::drawPianoRoll (g, (float) width, (float) height, frame);
    return image;
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

void expectColourNear (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << actual.toDisplayString (true);
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << actual.toDisplayString (true);
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << actual.toDisplayString (true);
}

// The default settings' frame: seed 1, A (root 45), Minor, "i VI III VII", gate 0.5.
PianoRollFrame defaultFrame()
{
    PianoRollFrame frame;
    frame.pattern = pulse::generatePattern (pulse::PatternSnapshot {});
    frame.performance.progression = 1;
    return frame;
}

// Sixteen steps of which only the listed ones are on, all on degree 2 (a minor third above the
// root): five rows, none of them a root row.
PianoRollFrame singleRowFrame (std::initializer_list<std::pair<int, float>> stepsAndVelocities)
{
    PianoRollFrame frame;
    pulse::resetPattern (frame.pattern);
    for (const auto& [step, velocity] : stepsAndVelocities)
    {
        auto& s = frame.pattern.steps[(size_t) step];
        s.on = true;
        s.degree = 2;
        s.velocity = velocity;
    }
    return frame;
}

// Centre of a step's note in singleRowFrame at 1008 x 190: the step is 59.5 wide from x 42, the
// note 26.75 wide from 1.5 into it; its row is the middle one of five 29.6 high from y 12.
juce::Point<int> noteCentre (int step)
{
    return { juce::roundToInt ((float) step * 59.5f + 42.0f + 1.5f + 13.0f), juce::roundToInt (12.0f + 2.5f * 29.6f) };
}
} // namespace

TEST (PianoRollTexts, InfoLineNamesKeyScaleProgressionAndSeed)
{
    const auto dot = juce::String::fromUTF8 ("\xc2\xb7");
    EXPECT_EQ (pulse::infoLineText (defaultFrame()), "A MINOR   " + dot + "   I VI III VII   " + dot + "   SEED 1");

    struct Case
    {
        int root;
        int scale;
        int progression;
        int seed;
        const char* expected;
    };
    const Case cases[] = {
        { 61, 1, 0, 9999, "C# HARMONIC MINOR   *   NONE   *   SEED 9999" },
        { 95, 5, 6, 42, "B PHRYGIAN DOMINANT   *   I III VII VI   *   SEED 42" },
        { 0, 4, 3, 7, "C MINOR PENTATONIC   *   I IV VI V   *   SEED 7" },
    };
    for (const auto& c : cases)
    {
        PianoRollFrame frame;
        frame.performance.root = c.root;
        frame.performance.scale = c.scale;
        frame.performance.progression = c.progression;
        frame.seed = c.seed;
        EXPECT_EQ (pulse::infoLineText (frame), juce::String (c.expected).replace ("*", dot));
    }
}

TEST (PianoRollTexts, ChordStripBracketsTheCurrentChordOnlyWhilePlaying)
{
    auto frame = defaultFrame();
    EXPECT_EQ (pulse::chordStripText (frame), "i  VI  III  VII");

    frame.currentChord = 1;
    EXPECT_EQ (pulse::chordStripText (frame), "i  VI  III  VII") << "stopped: the last bar's chord is not marked";

    frame.playing = true;
    const char* const expected[] = { "[i]  VI  III  VII", "i  [VI]  III  VII", "i  VI  [III]  VII", "i  VI  III  [VII]" };
    for (int slot = 0; slot < 4; ++slot)
    {
        frame.currentChord = slot;
        EXPECT_EQ (pulse::chordStripText (frame), expected[slot]);
    }

    frame.performance.progression = 3;
    frame.currentChord = 3;
    EXPECT_EQ (pulse::chordStripText (frame), "i  iv  VI  [v]");
}

TEST (PianoRollTexts, NoteNamesCountOctavesFromMiddleC)
{
    const std::pair<int, const char*> cases[] = { { 45, "A2" }, { 60, "C4" }, { 0, "C-1" }, { 127, "G9" }, { 61, "C#4" },
                                                  { 59, "B3" }, { -2, "A#-2" } };
    for (const auto& [note, name] : cases)
        EXPECT_EQ (pulse::noteName (note), name) << note;
}

TEST (PianoRollRows, RowsSpanTheNotesWithTwoRowsOfRoom)
{
    // Seed 1's melody at root 45 without a chord shift: notes 55 to 64.
    auto frame = defaultFrame();
    auto rows = pulse::noteRows (frame);
    EXPECT_EQ (rows.lowest, 53);
    EXPECT_EQ (rows.highest, 66);

    // Playing in the second bar the chord VI moves the melody down two scale steps.
    frame.playing = true;
    frame.currentChord = 1;
    rows = pulse::noteRows (frame);
    EXPECT_EQ (rows.highest, pulse::degreeToNote (11, 5, 0, 45) + 2);

    // One pitch gives five rows; no note at all gives five rows around the root.
    auto single = singleRowFrame ({ { 0, 1.0f }, { 4, 0.5f } });
    rows = pulse::noteRows (single);
    EXPECT_EQ (rows.lowest, 46);
    EXPECT_EQ (rows.highest, 50);

    auto empty = singleRowFrame ({});
    rows = pulse::noteRows (empty);
    EXPECT_EQ (rows.lowest, 43);
    EXPECT_EQ (rows.highest, 47);
    empty.performance.root = 200; // whatever arrives, the rows stay on the keyboard's notes
    rows = pulse::noteRows (empty);
    EXPECT_EQ (rows.highest, 129);
    EXPECT_TRUE (paint (empty).isValid());
}

TEST (PianoRollPaint, NoteOpacityFollowsVelocity)
{
    const auto image = paint (singleRowFrame ({ { 0, 0.15f }, { 2, 1.0f }, { 4, 0.5f } }));
    const auto amber = tinderui::Palette::amber;

    // 0.15 x 0.55 + 0.45 = 0.5325: alpha byte 136. Velocity 1 is opaque; 0.5 gives 0.725: 185.
    expectColourNear (image.getPixelAt (noteCentre (0).x, noteCentre (0).y), kBackground.overlaidWith (amber.withAlpha ((juce::uint8) 136)));
    expectColourNear (image.getPixelAt (noteCentre (2).x, noteCentre (2).y), amber);
    expectColourNear (image.getPixelAt (noteCentre (4).x, noteCentre (4).y), kBackground.overlaidWith (amber.withAlpha ((juce::uint8) 185)));
}

TEST (PianoRollPaint, CurrentStepColumnIsLighterAndItsNoteCream)
{
    auto frame = singleRowFrame ({ { 0, 1.0f }, { 5, 1.0f } });
    const auto stopped = paint (frame);

    frame.playing = true;
    frame.currentStep = 5;
    const auto running = paint (frame);

    // An empty cell of the current column (top row) against the same cell two columns on.
    const int y = 30;
    const int x = juce::roundToInt (5.5f * 59.5f + 42.0f);
    expectColourNear (running.getPixelAt (x, y), kBackground.overlaidWith (tinderui::Palette::cream.withAlpha ((juce::uint8) 26)));
    expectColourNear (running.getPixelAt (x + 119, y), kBackground);
    expectColourNear (stopped.getPixelAt (x, y), kBackground);

    // The current note is cream over the lightened column, the others stay amber.
    expectColourNear (running.getPixelAt (noteCentre (5).x, noteCentre (5).y), tinderui::Palette::cream);
    expectColourNear (stopped.getPixelAt (noteCentre (5).x, noteCentre (5).y), tinderui::Palette::amber);
    expectColourNear (running.getPixelAt (noteCentre (0).x, noteCentre (0).y), tinderui::Palette::amber);

    // A step outside the pattern marks no column and no note.
    frame.currentStep = -1;
    const auto noStep = paint (frame);
    for (const int outside : { 16, 31, 1000 })
    {
        frame.currentStep = outside;
        EXPECT_TRUE (sameImage (paint (frame), noStep)) << outside;
    }
}

TEST (PianoRollPaint, EveryFourthStepLineIsBrighter)
{
    auto frame = singleRowFrame ({ { 0, 1.0f } });
    frame.pattern.length = 32; // step width 952 / 32 = 29.75
    const auto image = paint (frame);
    const auto white = juce::Colours::white;

    const int y = 30;
    for (int l : { 4, 8, 28 })
        expectColourNear (image.getPixelAt ((int) ((float) l * 29.75f + 42.0f), y), kBackground.overlaidWith (white.withAlpha ((juce::uint8) 23)));
    for (int l : { 5, 6, 31 })
        expectColourNear (image.getPixelAt ((int) ((float) l * 29.75f + 42.0f), y), kBackground.overlaidWith (white.withAlpha ((juce::uint8) 9)));
}

TEST (PianoRollPaint, SlideMakesTheNoteLongerAndAddsATick)
{
    auto frame = singleRowFrame ({ { 0, 1.0f } });
    const auto plain = paint (frame);
    frame.pattern.steps[0].slide = true;
    const auto sliding = paint (frame);

    // A sliding note of length 1 spans 1.2 steps (71.4) from x 43.5: its end lies in step 1.
    const int y = noteCentre (0).y;
    expectColourNear (sliding.getPixelAt (110, y), tinderui::Palette::amber);
    expectColourNear (plain.getPixelAt (110, y), kBackground);
    // The tick runs 4 past the note's end (at 114.9), 1.5 thick: its brightest pixel is a
    // partly covered cream, the plain note leaves the background there.
    float brightest = 0.0f;
    for (int dy = -2; dy <= 2; ++dy)
        brightest = juce::jmax (brightest, sliding.getPixelAt (117, y + dy).getBrightness());
    EXPECT_GT (brightest, kBackground.getBrightness() + 0.3f);
    EXPECT_LT (brightest, tinderui::Palette::cream.getBrightness());
    for (int dy = -2; dy <= 2; ++dy)
        expectColourNear (plain.getPixelAt (117, y + dy), kBackground);
}

TEST (PianoRollPaint, PaintsAreDeterministicAndSurviveAnySize)
{
    auto frame = defaultFrame();
    frame.playing = true;
    frame.currentStep = 4;
    frame.currentChord = 2;
    EXPECT_TRUE (sameImage (paint (frame), paint (frame)));

    // Sizes that leave no room for the roll, and a stray step and chord, paint without harm.
    frame.currentStep = 1000;
    frame.currentChord = -7;
    for (const auto& size : { juce::Point<int> (1, 1), juce::Point<int> (20, 10), juce::Point<int> (60, 30) })
        EXPECT_TRUE (paint (frame, size.x, size.y).isValid());
}
