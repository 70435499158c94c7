// What the pedal editor costs to paint: the face rendered from scratch (what a new window or a new
// scale pays once), the first editor of a process, another editor opened beside one at the same
// scale, a new editor's first paint, the first paint after a resize once the size has
// settled, a paint during a live drag-resize (the held image resampled), the whole editor once its
// panel image is made (any later full repaint) and the LED changing (about 30 times a second while
// the pedal plays). The Drive stands in for every pedal; the Sweep's first and full paints show
// the same editor with a combo box in place of a toggle.
#include "DriveProcessor.h"
#include "SweepProcessor.h"
#include "pedal/Editor.h"
#include "pedal/Face.h"
#include "kit/DeviceImage.h"
#include "EditorRig.h"
#include "HeapInUse.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
// The editor at 830 x 500 times the scale, its LED lit for the first tick.
template <typename Pedal>
struct PedalEditor : tinderbench::PanelEditorRig<Pedal, pedal::Editor>
{
    explicit PedalEditor (float scale)
        : tinderbench::PanelEditorRig<Pedal, pedal::Editor> (830, 500, scale, [] (Pedal& p) { p.lightLevel = 0.6f; })
    {
    }
};

using DriveEditor = PedalEditor<DriveProcessor>;

float scaleOf (const benchmark::State& state)
{
    return static_cast<float> (state.range (0));
}

void BM_FaceFromScratch (benchmark::State& state)
{
    const float scale = scaleOf (state);
    DriveEditor drive (scale);
    const auto style = drive.panel->faceStyle();
    juce::Image image (juce::Image::RGB, juce::roundToInt (830.0f * scale), juce::roundToInt (500.0f * scale), false);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        pedal::drawFace (g, 830, 500, style);
    }
}

// What the kit keeps for the whole process when a new editor opens.
enum class Kept
{
    texturesAndShadows, // the shared faces are forgotten: the face is rendered afresh
    nothing,            // everything is forgotten, as for the first editor of a process
    nothingYet,         // the same, the instance's typefaces not yet loaded either
    everything          // another editor at the same scale is open
};

// The first paint of a new editor, opened and closed around each timed paint.
template <typename Pedal>
void firstEditorPaint (benchmark::State& state, Kept kept)
{
    const float scale = scaleOf (state);
    std::unique_ptr<PedalEditor<Pedal>> shown;
    tinderbench::PageFaults faults;
    const auto openAndPaint = [scale, &state, &faults] (std::unique_ptr<PedalEditor<Pedal>>& drive, bool timed)
    {
        drive = std::make_unique<PedalEditor<Pedal>> (scale);
        juce::Image image (juce::Image::ARGB, drive->editor->getWidth(), drive->editor->getHeight(), true);
        if (timed)
        {
            faults.begin();
            state.ResumeTiming();
        }
        {
            juce::Graphics g (image);
            drive->editor->paintEntireComponent (g, true);
        }
        if (timed)
        {
            state.PauseTiming();
            faults.end();
        }
    };
    if (kept == Kept::everything)
        openAndPaint (shown, false);
    const auto textures = pedal::Editor::faceTextures (Pedal().getInfo());

    for (auto _ : state)
    {
        state.PauseTiming();
        if (kept == Kept::texturesAndShadows)
            tinderui::releaseSharedLayers();
        else if (kept == Kept::nothing || kept == Kept::nothingYet)
            tinderbench::forgetWhatTheProcessKeeps (kept == Kept::nothing, textures);
        std::unique_ptr<PedalEditor<Pedal>> drive;
        openAndPaint (drive, true);
        drive.reset();
        state.ResumeTiming();
    }
    faults.report (state);
}

void BM_FirstEditorPaint (benchmark::State& state)
{
    firstEditorPaint<DriveProcessor> (state, Kept::texturesAndShadows);
}

void BM_SweepFirstEditorPaint (benchmark::State& state)
{
    firstEditorPaint<SweepProcessor> (state, Kept::texturesAndShadows);
}

// The first paint of the first editor of a process: everything the process keeps for its editors
// is forgotten before each one, what the instance prepares for it made again before it opens
// (see forgetWhatTheProcessKeeps).
void BM_FirstEditorOfTheProcess (benchmark::State& state)
{
    firstEditorPaint<DriveProcessor> (state, Kept::nothing);
}

// The same, the editor opened as its instance is made, before the instance has prepared anything.
void BM_FirstEditorOpenedWithItsInstance (benchmark::State& state)
{
    firstEditorPaint<DriveProcessor> (state, Kept::nothingYet);
}

// The first paint of another editor of the same pedal while one is open at the same scale.
void BM_AnotherEditorAtAShownScale (benchmark::State& state)
{
    firstEditorPaint<DriveProcessor> (state, Kept::everything);
}

// Paints after the window took a size one pixel different each time: `hold` false is the settled
// face rendered at its new scale, true is a live drag that holds the old image. What the kit
// keeps at a device scale is forgotten before each settled paint, as for a size not shown before
// (the two sizes taken in turn would otherwise find each other's); with `newSize` so is what it
// keeps at design size (textures, shadow masks), as for the first editor of a process.
void paintsAfterResizes (benchmark::State& state, bool hold, bool newSize = false)
{
    DriveEditor drive (scaleOf (state));
    juce::Image image (juce::Image::ARGB, drive.editor->getWidth(), drive.editor->getHeight(), true);
    {
        juce::Graphics warm (image);
        drive.editor->paintEntireComponent (warm, true);
    }
    auto* cache = dynamic_cast<tinderui::DeviceImageCache*> (drive.panel->getCachedComponentImage());
    const int width = drive.editor->getWidth();
    int step = 0;
    tinderbench::PageFaults faults;
    for (auto _ : state)
    {
        state.PauseTiming();
        ++step;
        const int newWidth = width + 2 * (step % 2);
        drive.editor->setSize (newWidth, juce::roundToInt (newWidth * 500.0 / 830.0));
        if (hold && cache != nullptr)
            cache->holdScale(); // as resized() does for a window on screen
        image = juce::Image (juce::Image::ARGB, drive.editor->getWidth(), drive.editor->getHeight(), true);
        if (newSize)
            tinderui::releaseProcessImages();
        else if (! hold)
            tinderui::releaseScaledImages();
        faults.begin();
        state.ResumeTiming();
        {
            juce::Graphics g (image);
            drive.editor->paintEntireComponent (g, true);
        }
        state.PauseTiming();
        faults.end();
        state.ResumeTiming();
    }
    faults.report (state);
}

void BM_FirstPaintAfterResize (benchmark::State& state)
{
    paintsAfterResizes (state, false);
}

void BM_FirstPaintAfterResizeToANewSize (benchmark::State& state)
{
    paintsAfterResizes (state, false, true);
}

void BM_PaintDuringResize (benchmark::State& state)
{
    paintsAfterResizes (state, true);
}

template <typename Pedal>
void fullEditorPaint (benchmark::State& state)
{
    PedalEditor<Pedal> drive (scaleOf (state));
    juce::Image image (juce::Image::ARGB, drive.editor->getWidth(), drive.editor->getHeight(), true);
    {
        juce::Graphics warm (image);
        drive.editor->paintEntireComponent (warm, true);
    }
    for (auto _ : state)
    {
        juce::Graphics g (image);
        drive.editor->paintEntireComponent (g, true);
    }
}

void BM_FullEditorPaint (benchmark::State& state)
{
    fullEditorPaint<DriveProcessor> (state);
}

void BM_SweepFullEditorPaint (benchmark::State& state)
{
    fullEditorPaint<SweepProcessor> (state);
}

void BM_LedRepaint (benchmark::State& state)
{
    DriveEditor drive (scaleOf (state));
    juce::Image image (juce::Image::ARGB, drive.editor->getWidth(), drive.editor->getHeight(), true);
    {
        juce::Graphics warm (image);
        drive.editor->paintEntireComponent (warm, true);
    }
    // What the window repaints when the LED changes: its area, through every layer above it.
    const auto area = drive.editor->getLocalArea (drive.led, drive.led->getLocalBounds());
    bool bright = false;
    for (auto _ : state)
    {
        bright = ! bright;
        drive.processor->lightLevel = bright ? 0.9f : 0.3f;
        drive.editor->timerCallback();
        juce::Graphics g (image);
        g.reduceClipRegion (area);
        drive.editor->paintEntireComponent (g, true);
    }
}
} // namespace

// The memory an open editor keeps once it has been painted: the first one of the process (which
// also fills the family's shared textures and shadow copies) and another opened beside it.
void BM_MemoryHeldByAnOpenEditor (benchmark::State& state)
{
    const float scale = scaleOf (state);
    for (auto _ : state)
    {
        const auto openAndPaint = [scale] {
            auto drive = std::make_unique<DriveEditor> (scale);
            juce::Image image (juce::Image::RGB, drive->editor->getWidth(), drive->editor->getHeight(), false);
            {
                juce::Graphics g (image);
                drive->editor->paintEntireComponent (g, true);
            }
            return drive;
        };
        tinderui::releaseProcessImages(); // what the first editor of a process meets
        const double before = tinderbench::heapMegabytesInUse();
        auto first = openAndPaint();
        const double afterFirst = tinderbench::heapMegabytesInUse();
        auto second = openAndPaint();
        const double afterSecond = tinderbench::heapMegabytesInUse();
        state.counters["first_editor_MB"] = afterFirst - before;
        state.counters["another_editor_MB"] = afterSecond - afterFirst;
    }
}

BENCHMARK (BM_FaceFromScratch)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FirstEditorPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FirstEditorOfTheProcess)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FirstEditorOpenedWithItsInstance)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_AnotherEditorAtAShownScale)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FirstPaintAfterResize)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FirstPaintAfterResizeToANewSize)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PaintDuringResize)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FullEditorPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SweepFirstEditorPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SweepFullEditorPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LedRepaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_MemoryHeldByAnOpenEditor)->Arg (1)->Arg (2)->Iterations (1)->Unit (benchmark::kMillisecond);
