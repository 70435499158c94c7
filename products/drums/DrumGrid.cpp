// The step grid: its geometry, the press-and-drag editing of the cells and its painting. Everything
// here is in grid coordinates (1120 x 342); the panel places the grid and the editor scales both.
#include "DrumEditor.h"

#include "DrumProcessor.h"
#include "KitSettings.h"

#include "kit/Palette.h"
#include "kit/PanelDrawing.h"
#include "kit/PathFill.h"

#include <cmath>

namespace
{
using tinderui::makeFont;
namespace Palette = tinderui::Palette;

constexpr float kRowPitch = 40.0f;
constexpr float kNameCellWidth = 138.0f;
constexpr float kNameCellHeight = 34.0f;
constexpr float kNameCellCorner = 4.0f;
constexpr float kFirstStepX = 153.0f;
constexpr float kStepPitch = 58.0f;
constexpr float kStepGroupGap = 10.0f; // after every four steps
constexpr float kStepWidth = 52.0f;
constexpr float kStepHeight = 30.0f;
constexpr float kStepCorner = 3.5f;
constexpr float kGlowSpread = 3.0f;
constexpr float kStepNumbersY = 324.0f;

float rowTop (int track) noexcept
{
    return kRowPitch * (float) track + 3.0f;
}

float stepX (int step) noexcept
{
    return kFirstStepX + kStepPitch * (float) step + kStepGroupGap * (float) (step / 4);
}

juce::DropShadow nameCellShadow()
{
    return juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 153), 5, { 1, 2 });
}

juce::DropShadow stepCellShadow()
{
    return juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 178), 5, { 2, 2 });
}

// Everything a cell draws: its glow, which also holds the outline's antialiasing. The glows of
// neighbouring cells touch but do not overlap, and each cell is painted clipped to its own area
// (paintWithin), so repainting one cell gives exactly the pixels a whole paint gives.
juce::Rectangle<int> stepCellArea (int track, int step)
{
    return DrumEditor::Grid::stepCellBounds (track, step).expanded (kGlowSpread).getSmallestIntegerContainer();
}

juce::Rectangle<int> nameCellArea (int track)
{
    return DrumEditor::Grid::nameCellBounds (track).expanded (1.0f).getSmallestIntegerContainer();
}

// What a step's column covers: its eight cells and its number.
juce::Rectangle<int> stepColumnArea (int step)
{
    return stepCellArea (0, step)
        .getUnion (stepCellArea (kNumDrumVoices - 1, step))
        .getUnion (DrumEditor::Grid::stepNumberBounds (step).getSmallestIntegerContainer());
}

float lampLevel (float activity) noexcept
{
    // The level comes from the audio thread: whatever it holds, the lamp gets a valid colour.
    return std::isnan (activity) ? 0.0f : juce::jlimit (0.0f, 1.0f, activity);
}

juce::Colour lampColour (float level)
{
    return Palette::amber.withMultipliedBrightness (0.25f + 0.75f * level).withAlpha (0.35f + 0.65f * level);
}

// Paints one element of the grid clipped to the area it draws in, or nothing when that misses the
// clip. The rasteriser sizes the coverage of every shape by the bounds of the whole clip, so a
// repaint of two columns far apart would otherwise cost every shape the height and width of both;
// and clipped to itself, an element sees the same clip in a whole paint and in a partial one.
template <typename Painter>
void paintWithin (juce::Graphics& g, juce::Rectangle<int> area, Painter&& paint)
{
    if (! g.clipRegionIntersects (area))
        return;
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area);
    paint();
}

void paintNameCell (juce::Graphics& g, int track, const DrumEditor::GridView& view)
{
    const float y = rowTop (track);
    const bool selected = track == view.selectedVoice;

    juce::Path shape;
    shape.addRoundedRectangle (0.0f, y, kNameCellWidth, kNameCellHeight, kNameCellCorner);
    g.setGradientFill (juce::ColourGradient (juce::Colour (selected ? 0xff3a3532 : 0xff2a2728), 0.0f, y,
                                             juce::Colour (0xff151415), 0.0f, y + kNameCellHeight, false));
    tinderui::fillPath (g, shape);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 26));
    tinderui::drawLine (g, 4.0f, y + 0.8f, 134.0f, y + 0.8f, 1.0f);

    if (selected)
    {
        g.setColour (Palette::amber.withAlpha ((juce::uint8) 204));
        g.drawRoundedRectangle (0.5f, y + 0.5f, 137.0f, 33.0f, kNameCellCorner, 1.2f);
    }

    g.setColour (lampColour (view.lamps[(size_t) track]));
    tinderui::fillEllipse (g, 9.0f, y + 12.0f, 10.0f, 10.0f);

    g.setColour (Palette::cream);
    g.setFont (makeFont (11.5f, true, 0.12f));
    g.drawText (kDrumVoiceShortNames[(size_t) track], juce::Rectangle<float> (28.0f, y, 110.0f, kNameCellHeight),
                juce::Justification::centredLeft, false);
}

void paintStepCell (juce::Graphics& g, int track, int step, const DrumEditor::GridView& view)
{
    const auto bounds = DrumEditor::Grid::stepCellBounds (track, step);
    const float x = bounds.getX();
    const float y = bounds.getY();
    const int value = view.cells[(size_t) (track * kNumSteps + step)];
    const bool lit = value != 0;

    juce::Colour base;
    if (value == 1)
        base = Palette::amber.withMultipliedBrightness (0.62f);
    else if (value == 2)
        base = Palette::amber;
    else
        base = juce::Colour ((step / 4) % 2 == 0 ? 0xff2b2829 : 0xff222021);

    if (step == view.currentStep)
        base = lit ? juce::Colour (0xfffff1d6) : base.brighter (0.35f);

    if (lit)
    {
        g.setColour (Palette::amber.withAlpha (value == 2 ? 0.22f : 0.12f));
        g.fillRoundedRectangle (bounds.expanded (kGlowSpread), 6.0f);
    }

    juce::Path shape;
    shape.addRoundedRectangle (bounds, kStepCorner);
    g.setGradientFill (juce::ColourGradient (base.brighter (0.18f), x, y, base.darker (0.35f), x, y + kStepHeight, false));
    tinderui::fillPath (g, shape);

    g.setColour (juce::Colours::white.withAlpha (lit ? 0.5f : 0.12f));
    tinderui::drawLine (g, x + 3.0f, y + 0.8f, x + 49.0f, y + 0.8f, 1.0f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 178));
    g.drawRoundedRectangle (bounds, kStepCorner, 1.0f);

    if (value == 2)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 140));
        tinderui::fillEllipse (g, x + 23.5f, y + 12.5f, 5.0f, 5.0f);
    }
}
} // namespace

bool DrumEditor::CellPainter::press (Cells cells, int track, int step, bool rightButton)
{
    reset();
    if (! juce::isPositiveAndBelow (track, kNumDrumVoices) || ! juce::isPositiveAndBelow (step, kNumSteps))
        return false;

    auto& cell = cells[track * kNumSteps + step];
    const int value = rightButton ? 0 : (cell.load() + 1) % 3;
    cell.store ((std::uint8_t) value);
    paintValue = value;
    lastTrack = track;
    lastStep = step;
    return true;
}

bool DrumEditor::CellPainter::drag (Cells cells, int track, int step)
{
    if (paintValue < 0 || ! juce::isPositiveAndBelow (track, kNumDrumVoices) || ! juce::isPositiveAndBelow (step, kNumSteps))
        return false;
    if (track == lastTrack && step == lastStep)
        return false; // written already; written again only after another cell

    cells[track * kNumSteps + step].store ((std::uint8_t) paintValue);
    lastTrack = track;
    lastStep = step;
    return true;
}

DrumEditor::Grid::Grid (DrumEditor& ownerEditor) : owner (ownerEditor)
{
}

juce::Rectangle<float> DrumEditor::Grid::nameCellBounds (int track) noexcept
{
    return { 0.0f, rowTop (track), kNameCellWidth, kNameCellHeight };
}

juce::Rectangle<float> DrumEditor::Grid::stepCellBounds (int track, int step) noexcept
{
    return { stepX (step), kRowPitch * (float) track + 5.0f, kStepWidth, kStepHeight };
}

juce::Rectangle<float> DrumEditor::Grid::stepNumberBounds (int step) noexcept
{
    return { stepX (step), kStepNumbersY, kStepWidth, 14.0f };
}

int DrumEditor::Grid::nameCellAt (juce::Point<float> position) noexcept
{
    for (int t = 0; t < kNumDrumVoices; ++t)
        if (nameCellBounds (t).contains (position))
            return t;
    return -1;
}

std::pair<int, int> DrumEditor::Grid::stepCellAt (juce::Point<float> position) noexcept
{
    for (int t = 0; t < kNumDrumVoices; ++t)
        for (int s = 0; s < kNumSteps; ++s)
            if (stepCellBounds (t, s).contains (position))
                return { t, s };
    return { -1, -1 };
}

void DrumEditor::Grid::mouseDown (const juce::MouseEvent& event)
{
    painter.reset();

    const int voice = nameCellAt (event.position);
    if (voice >= 0)
    {
        owner.selectVoice (voice);
        owner.processor.pendingAuditions.fetch_or (1u << voice);
        return;
    }

    const auto [track, step] = stepCellAt (event.position);
    if (painter.press (&owner.processor.grid[0], track, step, event.mods.isRightButtonDown()))
        refresh();
}

void DrumEditor::Grid::mouseDrag (const juce::MouseEvent& event)
{
    const auto [track, step] = stepCellAt (event.position);
    if (painter.drag (&owner.processor.grid[0], track, step))
        refresh();
}

void DrumEditor::Grid::refresh()
{
    auto& processor = owner.processor;
    GridView next = view;
    repainted.clear();

    for (int i = 0; i < kNumCells; ++i)
        next.cells[(size_t) i] = processor.grid[i].load();

    const int step = processor.currentStep.load();
    next.currentStep = juce::isPositiveAndBelow (step, kNumSteps) ? step : -1;
    next.selectedVoice = owner.selectedVoice;

    // A lamp takes a new level only when it would show in its colour: an idle machine repaints
    // nothing, and a decaying voice repaints its lamp only while it visibly fades.
    for (int t = 0; t < kNumDrumVoices; ++t)
    {
        const float level = lampLevel (processor.activity[t].load());
        if (lampColour (level) != lampColour (view.lamps[(size_t) t]))
            next.lamps[(size_t) t] = level;
    }

    for (int i = 0; i < kNumCells; ++i)
        if (next.cells[(size_t) i] != view.cells[(size_t) i])
            repainted.add (stepCellArea (i / kNumSteps, i % kNumSteps));

    if (next.currentStep != view.currentStep)
        for (const int s : { view.currentStep, next.currentStep })
            if (s >= 0)
                repainted.add (stepColumnArea (s));

    // A lamp repaints its whole name cell: a clip edge through the cell's gradient would shift
    // the rounding of the pixels along it, leaving a seam.
    for (int t = 0; t < kNumDrumVoices; ++t)
        if (next.lamps[(size_t) t] != view.lamps[(size_t) t])
            repainted.add (nameCellArea (t));

    if (next.selectedVoice != view.selectedVoice)
    {
        repainted.add (nameCellArea (view.selectedVoice));
        repainted.add (nameCellArea (next.selectedVoice));
    }

    view = next;
    for (const auto& area : repainted)
        repaint (area);
}

void DrumEditor::Grid::paint (juce::Graphics& g)
{
    paintCells (g, view);
}

void DrumEditor::Grid::paintShadows (juce::Graphics& g)
{
    for (int t = 0; t < kNumDrumVoices; ++t)
    {
        juce::Path name;
        name.addRoundedRectangle (nameCellBounds (t), kNameCellCorner);
        tinderui::drawDropShadow (g, name, nameCellShadow());

        for (int s = 0; s < kNumSteps; ++s)
        {
            juce::Path cell;
            cell.addRoundedRectangle (stepCellBounds (t, s), kStepCorner);
            tinderui::drawDropShadow (g, cell, stepCellShadow());
        }
    }
}

void DrumEditor::Grid::paintCells (juce::Graphics& g, const GridView& view)
{
    for (int t = 0; t < kNumDrumVoices; ++t)
    {
        paintWithin (g, nameCellArea (t), [&] { paintNameCell (g, t, view); });
        for (int s = 0; s < kNumSteps; ++s)
            paintWithin (g, stepCellArea (t, s), [&] { paintStepCell (g, t, s, view); });
    }

    const auto numberFont = makeFont (9.0f, true, 0.0f);
    for (int s = 0; s < kNumSteps; ++s)
    {
        const auto area = stepNumberBounds (s);
        paintWithin (g, area.getSmallestIntegerContainer(), [&]
        {
            g.setFont (numberFont);
            g.setColour (s == view.currentStep ? Palette::amber : Palette::dimCream);
            g.drawText (juce::String (s + 1), area, juce::Justification::centred, false);
        });
    }
}
