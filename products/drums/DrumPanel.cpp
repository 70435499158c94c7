// The editor's painted pieces: the face and the step grid. Everything here is in design
// coordinates (1200 x 600); the editor scales the panel, and with it every child, as a whole.
#include "DrumEditor.h"

#include "DrumProcessor.h"

#include "kit/Palette.h"
#include "kit/PanelDrawing.h"

namespace
{
using tinderui::makeFont;
namespace Palette = tinderui::Palette;

constexpr int kCheekWidth = 26;
constexpr float kScrewRadius = 4.2f;
constexpr float kRowPitch = 40.0f;
constexpr float kStepPitch = 58.0f;
constexpr float kGroupGap = 10.0f;
constexpr float kFirstStepX = 153.0f;

const juce::DropShadow kNameShadow { juce::Colours::black.withAlpha (static_cast<juce::uint8> (153)), 5, { 1, 2 } };
const juce::DropShadow kStepShadow { juce::Colours::black.withAlpha (static_cast<juce::uint8> (178)), 5, { 2, 2 } };

// Where a step cell's glow reaches (3 units round it): what must be repainted when the cell
// changes. The glows of neighbouring cells only touch, so a cell's repaint draws no neighbour.
juce::Rectangle<int> cellRepaintArea (int track, int step)
{
    return DrumEditor::Grid::stepCellBounds (track, step).expanded (3.0f).getSmallestIntegerContainer();
}
// The 136 shadows of the grid's cells, which do not change with the pattern: part of the face, so
// they are drawn once per device scale with it, under the grid.
void paintGridShadows (juce::Graphics& g, juce::Point<float> gridOrigin)
{
    for (int t = 0; t < 8; ++t)
    {
        juce::Path name;
        name.addRoundedRectangle (DrumEditor::Grid::nameCellBounds (t) + gridOrigin, 4.0f);
        tinderui::drawDropShadow (g, name, kNameShadow);
        for (int s = 0; s < kNumSteps; ++s)
        {
            juce::Path cell;
            cell.addRoundedRectangle (DrumEditor::Grid::stepCellBounds (t, s) + gridOrigin, 3.5f);
            tinderui::drawDropShadow (g, cell, kStepShadow);
        }
    }
}
} // namespace

DrumEditor::Grid::Grid (DrumEditor& ownerEditor) : owner (ownerEditor)
{
    for (std::size_t i = 0; i < shownCells.size(); ++i)
        shownCells[i] = owner.getProcessor().grid[i].load();
}

juce::Rectangle<float> DrumEditor::Grid::nameCellBounds (int track)
{
    return { 0.0f, kRowPitch * static_cast<float> (track) + 3.0f, 138.0f, 34.0f };
}

juce::Rectangle<float> DrumEditor::Grid::stepCellBounds (int track, int step)
{
    const float x = kFirstStepX + kStepPitch * static_cast<float> (step) + kGroupGap * static_cast<float> (step / 4);
    return { x, kRowPitch * static_cast<float> (track) + 5.0f, 52.0f, 30.0f };
}

juce::Rectangle<float> DrumEditor::Grid::stepNumberBounds (int step)
{
    return stepCellBounds (0, step).withY (324.0f).withHeight (14.0f);
}

void DrumEditor::Grid::mouseDown (const juce::MouseEvent& e)
{
    paintValue = lastTrack = lastStep = -1;
    const auto at = e.position;
    auto& processor = owner.getProcessor();
    for (int t = 0; t < 8; ++t)
    {
        if (nameCellBounds (t).contains (at))
        {
            owner.selectVoice (t);
            processor.pendingAuditions.fetch_or (1u << t);
            return;
        }
        for (int s = 0; s < kNumSteps; ++s)
            if (stepCellBounds (t, s).contains (at))
            {
                auto& cell = processor.grid[static_cast<std::size_t> (t * kNumSteps + s)];
                const int value = e.mods.isRightButtonDown() ? 0 : (cell.load() + 1) % 3;
                cell.store (static_cast<std::uint8_t> (value));
                lastTrack = t;
                lastStep = s;
                paintValue = value;
                repaintCell (t, s);
                return;
            }
    }
}

void DrumEditor::Grid::mouseDrag (const juce::MouseEvent& e)
{
    if (paintValue < 0)
        return;
    auto& processor = owner.getProcessor();
    for (int t = 0; t < 8; ++t)
        for (int s = 0; s < kNumSteps; ++s)
            if (stepCellBounds (t, s).contains (e.position) && (t != lastTrack || s != lastStep))
            {
                processor.grid[static_cast<std::size_t> (t * kNumSteps + s)].store (static_cast<std::uint8_t> (paintValue));
                lastTrack = t;
                lastStep = s;
                repaintCell (t, s);
            }
}

void DrumEditor::Grid::repaintCell (int track, int step)
{
    repaint (cellRepaintArea (track, step));
}

void DrumEditor::Grid::repaintNames()
{
    repaint (0, 0, 140, kHeight);
}

juce::Rectangle<int> DrumEditor::Grid::columnArea (int step)
{
    return cellRepaintArea (0, step).withBottom (kHeight);
}

juce::Rectangle<int> DrumEditor::Grid::lampArea (int track)
{
    return { 8, static_cast<int> (kRowPitch) * track + 14, 12, 12 };
}

void DrumEditor::Grid::repaintColumn (int step)
{
    if (step >= 0 && step < kNumSteps)
        repaint (columnArea (step));
}

juce::Colour DrumEditor::Grid::lampColour (int track) const
{
    const float a = juce::jlimit (0.0f, 1.0f, owner.getProcessor().activity[static_cast<std::size_t> (track)].load());
    return Palette::amber.withMultipliedBrightness (0.25f + 0.75f * a).withAlpha (0.35f + 0.65f * a);
}

void DrumEditor::Grid::followProcessor()
{
    auto& processor = owner.getProcessor();
    for (std::size_t i = 0; i < shownCells.size(); ++i)
        if (const auto value = processor.grid[i].load(); value != shownCells[i])
        {
            shownCells[i] = value;
            repaintCell (static_cast<int> (i) / kNumSteps, static_cast<int> (i) % kNumSteps);
        }

    const int cur = processor.currentStep.load();
    if (cur != shownStep)
    {
        repaintColumn (shownStep);
        repaintColumn (cur);
        shownStep = cur;
    }
    // A lamp is repainted only when the colour it shows changes; a decaying lamp stops
    // repainting once it has settled. The changed lamps go as one strip: one region to clip to
    // rather than eight.
    juce::Rectangle<int> lamps;
    for (int t = 0; t < 8; ++t)
    {
        const auto colour = lampColour (t).getARGB();
        if (colour != shownLamps[static_cast<std::size_t> (t)])
        {
            shownLamps[static_cast<std::size_t> (t)] = colour;
            lamps = lamps.isEmpty() ? lampArea (t) : lamps.getUnion (lampArea (t));
        }
    }
    if (! lamps.isEmpty())
        repaint (lamps);
}

void DrumEditor::Grid::paintNameCell (juce::Graphics& g, int t, bool selected) const
{
    const auto area = nameCellBounds (t);
    const float y = area.getY();
    juce::Path shape;
    shape.addRoundedRectangle (area, 4.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (selected ? 0xff3a3532 : 0xff2a2728), 0.0f, y,
                                             juce::Colour (0xff151415), 0.0f, y + 34.0f, false));
    g.fillPath (shape);

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (26)));
    g.drawLine (4.0f, y + 0.8f, 134.0f, y + 0.8f, 1.0f);

    if (selected)
    {
        g.setColour (Palette::amber.withAlpha (static_cast<juce::uint8> (204)));
        g.drawRoundedRectangle ({ 0.5f, y + 0.5f, 137.0f, 33.0f }, 4.0f, 1.2f);
    }

    g.setColour (lampColour (t));
    g.fillEllipse (9.0f, y + 12.0f, 10.0f, 10.0f);

    g.setColour (Palette::cream);
    g.setFont (makeFont (11.5f, true, 0.12f));
    g.drawText (kDrumVoiceShortNames[static_cast<std::size_t> (t)], juce::Rectangle<float> (28.0f, y, 110.0f, 34.0f),
                juce::Justification::centredLeft, false);
}

void DrumEditor::Grid::paintStepCell (juce::Graphics& g, int t, int s, int v, bool playing) const
{
    const auto area = stepCellBounds (t, s);
    const float x = area.getX(), y5 = area.getY();
    juce::Path shape;
    shape.addRoundedRectangle (area, 3.5f);

    juce::Colour base;
    if (v == kCellOn)
        base = Palette::amber.withMultipliedBrightness (0.62f);
    else if (v == kCellAccent)
        base = Palette::amber;
    else
        base = juce::Colour ((s / 4) % 2 == 0 ? 0xff2b2829 : 0xff222021);
    if (playing)
        base = v != kCellOff ? juce::Colour (0xfffff1d6) : base.brighter (0.35f);

    if (v != kCellOff)
    {
        g.setColour (Palette::amber.withAlpha (v == kCellAccent ? 0.22f : 0.12f));
        g.fillRoundedRectangle (x - 3.0f, y5 - 3.0f, 58.0f, 36.0f, 6.0f);
    }

    g.setGradientFill (juce::ColourGradient (base.brighter (0.18f), x, y5, base.darker (0.35f), x, y5 + 30.0f, false));
    g.fillPath (shape);

    g.setColour (juce::Colours::white.withAlpha (v != kCellOff ? 0.5f : 0.12f));
    g.drawLine (x + 3.0f, y5 + 0.8f, x + 49.0f, y5 + 0.8f, 1.0f);

    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (178)));
    g.drawRoundedRectangle (area, 3.5f, 1.0f);

    if (v == kCellAccent)
    {
        g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (140)));
        g.fillEllipse (x + 23.5f, y5 + 12.5f, 5.0f, 5.0f);
    }
}

void DrumEditor::Grid::paint (juce::Graphics& g)
{
    auto& processor = owner.getProcessor();
    const int cur = processor.currentStep.load();

    // The cells' shadows lie on the face below (they never change).
    // Only what the repaint touches: the timer's repaints are a column or a lamp.
    for (int t = 0; t < 8; ++t)
    {
        if (g.clipRegionIntersects (nameCellBounds (t).expanded (2.0f).getSmallestIntegerContainer()))
            paintNameCell (g, t, t == owner.getSelectedVoice());
        for (int s = 0; s < kNumSteps; ++s)
            if (g.clipRegionIntersects (cellRepaintArea (t, s)))
                paintStepCell (g, t, s, processor.getStep (t, s), s == cur);
    }

    g.setFont (makeFont (9.0f, true, 0.0f));
    for (int s = 0; s < kNumSteps; ++s)
        if (g.clipRegionIntersects (stepNumberBounds (s).getSmallestIntegerContainer()))
        {
            g.setColour (s == cur ? Palette::amber : Palette::dimCream);
            g.drawText (juce::String (s + 1), stepNumberBounds (s), juce::Justification::centred, false);
        }
}

DrumEditor::Panel::Panel (DrumEditor& ownerEditor) : owner (ownerEditor)
{
}

void DrumEditor::Panel::paint (juce::Graphics& g)
{
    g.setOpacity (1.0f); // the face is opaque, whatever the caller left
    face.draw (g, getWidth(), getHeight(), juce::Image::RGB, [this] (juce::Graphics& target) { paintStaticFace (target); });
    tinderui::drawSectionLabel (g, voiceHeadingArea(), owner.getVoiceHeading());
}

void DrumEditor::Panel::paintStaticFace (juce::Graphics& g) const
{
    tinderui::drawPanelBackground (g, getLocalBounds(), kCheekWidth);

    // Fixed seed: every panel, and every paint of it, gets the same slot angles.
    {
        juce::Random random (9);
        const juce::Point<float> screws[] = { { 36.0f, 10.0f }, { 1164.0f, 10.0f }, { 36.0f, 590.0f }, { 1164.0f, 590.0f } };
        for (const auto centre : screws)
            tinderui::drawScrew (g, centre, kScrewRadius, random.nextFloat() * 3.14f, false);
    }

    g.setColour (Palette::cream);
    g.setFont (makeFont (24.0f, true, 0.3f));
    g.drawText ("TINDERVALE DRUMS", juce::Rectangle<float> (44.0f, 12.0f, 460.0f, 30.0f), juce::Justification::centredLeft, false);

    g.setColour (Palette::dimCream);
    g.setFont (makeFont (10.5f, false, 0.18f));
    g.drawText ("EIGHT-VOICE ANALOG DRUM MACHINE", juce::Rectangle<float> (46.0f, 40.0f, 420.0f, 14.0f),
                juce::Justification::centredLeft, false);

    tinderui::drawGroove (g, { 26.0f, 61.0f, 1174.0f, 61.0f });
    tinderui::drawGroove (g, { 26.0f, 441.0f, 1174.0f, 441.0f });
    tinderui::drawSectionLabel (g, { 840.0f, 452.0f, 320.0f, 14.0f }, "MASTER");
    paintGridShadows (g, owner.stepGrid.getPosition().toFloat());

    // The note of each voice in the naming where note 36 is C1.
    static const char* const noteNames[] { "C1", "D1", "D#1", "C#1", "F#1", "A#1", "A1", "A#3" };
    juce::String legend ("MIDI");
    for (int v = 0; v < kNumDrumVoices; ++v)
        legend << "   " << kDrumVoiceShortNames[static_cast<std::size_t> (v)] << " " << noteNames[v];
    g.setFont (makeFont (9.0f, true, 0.12f));
    g.setColour (Palette::dimCream);
    g.drawFittedText (legend, 470, 490, 340, 60, juce::Justification::centred, 3);

    g.setColour (Palette::cream.withAlpha (static_cast<juce::uint8> (140)));
    g.drawFittedText ("CLICK A STEP: ON, ACCENT, OFF.   CLICK A NAME TO HEAR AND EDIT IT.", 470, 540, 340, 20,
                      juce::Justification::centred, 1);
}
