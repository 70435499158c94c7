/*
 * Paints one frame of the piano roll and builds its texts, holding no state between calls. The
 * pattern is first turned into one note per step, those notes decide which rows are visible, and
 * the rows give the scale by which everything is placed. The painting runs from back to front:
 * panel, root rows, step lines, playing column, notes, text. Step counts and chord slots are
 * clamped on the way in, so a frame with odd values still indexes its tables within bounds.
 */
#include "PianoRoll.h"

#include "MusicalTables.h"
#include "PulseParameters.h"
#include "kit/Palette.h"
#include "kit/PathFill.h"

#include <algorithm>
#include <array>

namespace pulse
{
namespace
{
using tinderui::makeFont;
namespace Palette = tinderui::Palette;

// The roll's frame inside the component: the note-name column on the left, the text row below.
constexpr float kGridLeft = 42.0f;
constexpr float kRollTop = 12.0f;
// Rows of room above the highest and below the lowest note.
constexpr int kRowMargin = 2;

const juce::Colour kBackground { 0xff0b0a09 };

// The middle dot between the items of the info line, from its UTF-8 bytes.
const juce::String& separator()
{
    // The dot is two bytes outside ASCII, so it must go through fromUTF8; the plain constructor is
    // meant for ASCII text only.
    static const juce::String text = juce::String ("   ") + juce::String::fromUTF8 ("\xc2\xb7") + "   ";
    return text;
}

// The remainder takes the sign of the value in C++, so 12 is added and a second remainder taken:
// -3 gives -3, then 9, while 45 gives 9 directly.
int wrap12 (int value) noexcept
{
    return ((value % 12) + 12) % 12;
}

// A step's velocity as the note's opacity: 0.45 at velocity 0, fully opaque at 1.
juce::uint8 noteAlpha (float velocity) noexcept
{
    const float alpha = velocity * 0.55f + 0.45f;
    // Written as a negated test so that a velocity that is not a number also ends here, before the
    // conversion to an integer. A velocity of 0.7 gives 0.835 and an alpha of 213.
    if (! (alpha > 0.0f))
        return 0;
    if (alpha >= 1.0f)
        return 255;
    return static_cast<juce::uint8> (juce::roundToInt (255.0f * alpha));
}

// Uses the same limits as the sequencer. The lower limit of 1 also keeps the division of the grid
// width by the step count valid for an empty pattern.
int stepCount (const PulsePattern& pattern) noexcept
{
    return std::clamp (pattern.length, 1, kMaxSteps);
}

// The chord slot whose degree shifts the notes: the bar being played, the first bar while stopped.
int shownChordSlot (const PianoRollFrame& frame) noexcept
{
    return frame.playing ? std::clamp (frame.currentChord, 0, 3) : 0;
}

// The result runs parallel to pattern.steps. Steps that are off keep the value 0, which is no
// marker, so callers must test step.on before using an entry. One chord degree shifts the whole
// pattern, so the entire roll moves when the bar changes the chord.
std::array<int, kMaxSteps> stepNotes (const PianoRollFrame& frame)
{
    std::array<int, kMaxSteps> notes {};
    const auto& performance = frame.performance;
    const int chordDegree = progressionAt (performance.progression).degrees[static_cast<std::size_t> (shownChordSlot (frame))];
    const int n = stepCount (frame.pattern);
    for (int j = 0; j < n; ++j)
    {
        const auto& step = frame.pattern.steps[static_cast<std::size_t> (j)];
        if (step.on)
            notes[static_cast<std::size_t> (j)] = degreeToNote (step.degree, chordDegree, performance.scale, performance.root);
    }
    return notes;
}

NoteRows rowsOf (const PianoRollFrame& frame, const std::array<int, kMaxSteps>& notes)
{
    const int n = stepCount (frame.pattern);
    // Both start values lie outside the MIDI range and the wrong way round, so highest stays below
    // lowest exactly when no step is on.
    int lowest = 128;
    int highest = -1;
    for (int j = 0; j < n; ++j)
        if (frame.pattern.steps[static_cast<std::size_t> (j)].on)
        {
            lowest = std::min (lowest, notes[static_cast<std::size_t> (j)]);
            highest = std::max (highest, notes[static_cast<std::size_t> (j)]);
        }

    // Every generated pattern starts with a note, but a mutated one may have none left: the rows
    // then stand around the root rather than spanning an empty (inverted) range.
    if (highest < lowest)
        lowest = highest = std::clamp (frame.performance.root, 0, 127);

    // Notes from 45 to 57 give rows 43 to 59. The margins mean there are at least five rows, even
    // for a single pitch, so the row height never divides by zero.
    return { lowest - kRowMargin, highest + kRowMargin };
}
} // namespace

juce::String noteName (int note)
{
    // Floor division, so notes below 0 (never sent, but a row label may reach them) keep counting.
    const int octave = (note >= 0 ? note / 12 : (note - 11) / 12) - 1;
    // Note 45 gives 45 / 12 - 1 = 2. Note -1 gives -12 / 12 - 1 = -2 with name index 11, one
    // octave below note 0; a plain division would have put both in octave -1.
    return noteNames()[wrap12 (note)] + juce::String (octave);
}

juce::String infoLineText (const PianoRollFrame& frame)
{
    const auto& performance = frame.performance;
    return noteNames()[wrap12 (performance.root)] + " "
         + juce::String (scaleAt (performance.scale).name).toUpperCase() + separator()
         + juce::String (progressionAt (performance.progression).name).toUpperCase() + separator() + "SEED "
         + juce::String (frame.seed);
}

juce::String chordStripText (const PianoRollFrame& frame)
{
    const auto& degrees = progressionAt (frame.performance.progression).degrees;
    juce::StringArray items;
    for (int i = 0; i < 4; ++i)
    {
        // Degrees may lie outside one octave of seven, so they are wrapped for the numeral: 8
        // becomes 1 and -1 becomes 6.
        const juce::String numeral (kChordNumerals[static_cast<std::size_t> (((degrees[static_cast<std::size_t> (i)] % 7) + 7) % 7)]);
        items.add (frame.playing && i == frame.currentChord ? "[" + numeral + "]" : numeral);
    }
    return items.joinIntoString ("  ");
}

NoteRows noteRows (const PianoRollFrame& frame)
{
    // Takes the same two steps as drawPianoRoll, so the range reported here is the range painted.
    return rowsOf (frame, stepNotes (frame));
}

void drawPianoRoll (juce::Graphics& g, float w, float h, const PianoRollFrame& frame)
{
    g.setColour (kBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 6.0f, 1.5f);

    const auto& pattern = frame.pattern;
    const auto& performance = frame.performance;
    const int n = stepCount (pattern);
    const auto notes = stepNotes (frame);
    const auto rows = rowsOf (frame, notes);
    const int lo = rows.lowest;
    const int hi = rows.highest;

    // At 600 by 200 the roll is 572 wide and 158 high, and the grid runs from x 42 to 586 and from
    // y 12 to 170. The limits at zero keep a very small component from producing negative sizes.
    const float rollWidth = std::max (w - 28.0f, 0.0f);
    const float rollHeight = std::max (std::max (h - 24.0f, 0.0f) - 18.0f, 0.0f);
    const float gridWidth = std::max (rollWidth + 14.0f - kGridLeft, 0.0f);
    const float stepWidth = gridWidth / static_cast<float> (n);
    const float rowHeight = rollHeight / static_cast<float> (hi - lo + 1);
    // Rows count upwards from the bottom: the top of row hi lands on kRollTop, and the bottom of
    // row lo on kRollTop + rollHeight.
    const auto rowTop = [&] (int note) { return kRollTop + rollHeight - static_cast<float> (note - lo + 1) * rowHeight; };

    // The root's rows, each labelled with its note name.
    g.setFont (makeFont (9.0f, true, 0.0f));
    for (int k = lo; k <= hi; ++k)
    {
        // Only a remainder of zero matters, so rows below the root need no wrapping here.
        if ((k - performance.root) % 12 != 0)
            continue;
        const float y = rowTop (k);
        g.setColour (Palette::amber.withAlpha (static_cast<juce::uint8> (15)));
        g.fillRect (juce::Rectangle<float> (kGridLeft, y, gridWidth, rowHeight));
        g.setColour (Palette::dimCream);
        g.drawText (noteName (k), juce::Rectangle<float> (4.0f, y + rowHeight * 0.5f - 6.0f, 34.0f, 12.0f),
                    juce::Justification::centredLeft, true);
    }

    // Step lines, every fourth (each beat at 1/16) brighter; whole pixels of the design.
    if (rollHeight > 0.0f)
        for (int l = 0; l < n; ++l)
        {
            // The position is cut to a whole number before drawing: a line at 75.3 goes to 75,
            // which keeps its one-pixel width crisp at normal scale.
            const float x = static_cast<float> (l) * stepWidth + kGridLeft;
            g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (l % 4 == 0 ? 23 : 9)));
            g.fillRect (juce::Rectangle<float> (static_cast<float> (static_cast<int> (x)), kRollTop, 1.0f, rollHeight));
        }

    const int current = frame.currentStep;
    // The step and the pattern are separate fields of the frame, so a step past the pattern's end
    // is possible; it gets no column rather than one outside the grid.
    const bool hasCurrent = current >= 0 && current < n;
    if (hasCurrent)
    {
        g.setColour (Palette::cream.withAlpha (static_cast<juce::uint8> (26)));
        g.fillRect (juce::Rectangle<float> (static_cast<float> (current) * stepWidth + kGridLeft, kRollTop, stepWidth, rollHeight));
    }

    for (int j = 0; j < n; ++j)
    {
        const auto& step = pattern.steps[static_cast<std::size_t> (j)];
        if (! step.on)
            continue;

        const float x = static_cast<float> (j) * stepWidth + kGridLeft + 1.5f;
        const float y = rowTop (notes[static_cast<std::size_t> (j)]) + 1.0f;
        // With many rows a row can be thinner than its note needs; the note then keeps 3 units of
        // height and may reach into the next row.
        const float height = std::max (rowHeight - 2.0f, 3.0f);
        const float length = static_cast<float> (step.length);
        // Follows noteLengthInSteps, but with a floor of 0.2 steps instead of 0.05, so a very
        // short gate stays visible. The 3 units taken off, with the 1.5 added to x, leave a gap on
        // both sides: one step 34 wide at gate 0.5 draws 14. A slide keeps its full 1.2 steps,
        // 40.8, to reach into the next step.
        float width = step.slide ? length * stepWidth + stepWidth * 0.2f
                                 : std::max (length - 1.0f + performance.gate, 0.2f) * stepWidth - 3.0f;
        width = std::max (width, 4.0f);
        const bool isCurrent = j == current;

        g.setColour ((isCurrent ? Palette::cream : Palette::amber).withAlpha (noteAlpha (step.velocity)));
        g.fillRoundedRectangle (x, y, width, height, 2.0f);

        if (isCurrent)
        {
            // Drawn after the note's own fill, two units outside it, so the outline stays visible
            // around a faint, low-velocity note.
            g.setColour (Palette::amber.withAlpha (static_cast<juce::uint8> (89)));
            g.drawRoundedRectangle (x - 2.0f, y - 2.0f, std::max (width + 4.0f, 0.0f), std::max (height + 4.0f, 0.0f), 3.0f, 2.0f);
        }

        // A slide's tick: the note runs on into the next one.
        if (step.slide)
        {
            g.setColour (Palette::cream.withAlpha (static_cast<juce::uint8> (153)));
            const float mid = y + height * 0.5f;
            tinderui::drawLine (g, x + width - 2.0f, mid, x + width + 4.0f, mid, 1.5f);
        }
    }

    const float textHeight = std::min (std::max (h - 12.0f, 0.0f), 16.0f);
    const float textTop = std::max (h - 12.0f, 0.0f) + 6.0f - textHeight;
    const juce::Rectangle<float> textRow (14.0f, textTop, rollWidth, textHeight);
    g.setFont (makeFont (10.0f, true, 0.12f));
    g.setColour (Palette::cream.withAlpha (static_cast<juce::uint8> (191)));
    g.drawText (infoLineText (frame), textRow, juce::Justification::centredLeft, true);
    g.setColour (Palette::amber);
    g.drawText ("CHORDS  " + chordStripText (frame), textRow, juce::Justification::centredRight, true);
}
} // namespace pulse
