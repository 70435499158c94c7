// Painting the synthesizer's editor in software, as the window does on one core: a full paint at
// three window sizes, the first editor of a process, another opened beside one at the same scale,
// the first paint after the window took a new size, a paint during a live
// drag-resize and what one timer tick repaints (the lamp region and the meter).
#include "TindervaleEditor.h"
#include "TindervaleProcessor.h"

#include "EditorRig.h"
#include "HeapInUse.h"
#include "kit/DeviceImage.h"
#include "kit/VUMeter.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
using tinderbench::scaleFromPercent;

// The editor at 1260 x 630 times the scale.
struct Rig : tinderbench::EditorRig<TindervaleProcessor, TindervaleEditor>
{
    explicit Rig (float scale) : EditorRig (1260, 630)
    {
        processor = std::make_unique<TindervaleProcessor>();
        openEditor (scale);
    }
};

void BM_FullPaint (benchmark::State& state)
{
    // The face of this size is rendered once, on the window's first paint, before the timing.
    Rig rig (scaleFromPercent (state));
    rig.timeFullPaints (state);
}
BENCHMARK (BM_FullPaint)->Arg (90)->Arg (50)->Arg (200)->Unit (benchmark::kMillisecond);

// Paints after the window took a size one pixel different each time, so every paint meets a
// scale the panel has not drawn: `hold` false is the first paint once the size has settled (the
// face rendered at its new scale), true a paint during a live drag-resize, where the face's image
// is held at the scale it was drawn at and stands in, resampled, until the size settles.
void paintsAfterResizes (benchmark::State& state, bool hold, bool newSize = false)
{
    Rig rig (scaleFromPercent (state));
    rig.paint();
    auto* cache = dynamic_cast<tinderui::DeviceImageCache*> (rig.editor->getChildComponent (0)->getCachedComponentImage());
    const int width = rig.editor->getWidth();
    int step = 0;
    tinderbench::PageFaults faults;

    for (auto _ : state)
    {
        state.PauseTiming();
        ++step;
        rig.editor->setSize (width + 2 * (step % 2), (width + 2 * (step % 2)) / 2);
        if (hold && cache != nullptr)
            cache->holdScale(); // as resized() does for a window on screen
        rig.newImage();
        // What the kit keeps at a device scale is forgotten before each settled paint, as for a
        // size not shown before (the two sizes taken in turn would otherwise find each other's);
        // with `newSize` so is what it keeps at design size, as for the first editor of a process.
        if (newSize)
            tinderui::releaseProcessImages();
        else if (! hold)
            tinderui::releaseScaledImages();
        faults.begin();
        state.ResumeTiming();

        rig.paint();
        benchmark::ClobberMemory();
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
BENCHMARK (BM_FirstPaintAfterResize)->Arg (90)->Arg (100)->Arg (50)->Arg (200)->Unit (benchmark::kMillisecond);

void BM_FirstPaintAfterResizeToANewSize (benchmark::State& state)
{
    paintsAfterResizes (state, false, true);
}
BENCHMARK (BM_FirstPaintAfterResizeToANewSize)->Arg (90)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);

// The first paint of a new editor, opened and closed around each timed paint: beside another
// editor open at the same scale, or, without one, as the first editor of a process, with
// everything the process keeps for its editors forgotten before each: what the instance prepares
// for its editor made before the editor opens, or not (see forgetWhatTheProcessKeeps).
enum class Opened
{
    besideAnother,
    firstOfTheProcess,
    withItsInstance
};

void newEditorPaints (benchmark::State& state, Opened opened)
{
    std::unique_ptr<Rig> shown;
    if (opened == Opened::besideAnother)
    {
        shown = std::make_unique<Rig> (scaleFromPercent (state));
        shown->paint();
    }
    tinderbench::PageFaults faults;
    for (auto _ : state)
    {
        state.PauseTiming();
        if (opened != Opened::besideAnother)
            tinderbench::forgetWhatTheProcessKeeps (opened == Opened::firstOfTheProcess, TindervaleEditor::faceTextures());
        auto rig = std::make_unique<Rig> (scaleFromPercent (state));
        faults.begin();
        state.ResumeTiming();
        rig->paint();
        state.PauseTiming();
        faults.end();
        rig.reset();
        state.ResumeTiming();
    }
    faults.report (state);
}

void BM_FirstEditorOfTheProcess (benchmark::State& state)
{
    newEditorPaints (state, Opened::firstOfTheProcess);
}
BENCHMARK (BM_FirstEditorOfTheProcess)->Arg (90)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);

// The same, the editor opened as its instance is made, before the instance has prepared anything.
void BM_FirstEditorOpenedWithItsInstance (benchmark::State& state)
{
    newEditorPaints (state, Opened::withItsInstance);
}
BENCHMARK (BM_FirstEditorOpenedWithItsInstance)->Arg (90)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);

void BM_AnotherEditorAtAShownScale (benchmark::State& state)
{
    newEditorPaints (state, Opened::besideAnother);
}
BENCHMARK (BM_AnotherEditorAtAShownScale)->Arg (90)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);


void BM_PaintDuringResize (benchmark::State& state)
{
    paintsAfterResizes (state, true);
}
BENCHMARK (BM_PaintDuringResize)->Arg (90)->Arg (50)->Arg (200)->Unit (benchmark::kMillisecond);

// One timer tick with the lamp and the meter both moving, then the repaint of what it dirtied.
void BM_TimerTickRepaint (benchmark::State& state)
{
    Rig rig (scaleFromPercent (state));
    rig.paint();

    auto& editor = *rig.editor;
    juce::Component* panel = editor.getChildComponent (0);
    tinderui::VUMeter* meter = nullptr;
    for (auto* child : panel->getChildren())
        if (auto* m = dynamic_cast<tinderui::VUMeter*> (child))
            meter = m;

    juce::RectangleList<int> region;
    region.add (editor.getLocalArea (panel, juce::Rectangle<int> (1094, 308, 180, 204)));
    region.add (editor.getLocalArea (meter, meter->getLocalBounds()));

    int tick = 0;
    for (auto _ : state)
    {
        // Alternating voices and levels keep the lamp and the needle moving on every tick.
        ++tick;
        rig.processor->activeVoices.store (tick % 2);
        rig.processor->outputLevel.store ((tick % 2) != 0 ? 0.5f : 0.01f);
        editor.timerCallback();
        rig.paint (&region);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_TimerTickRepaint)->Arg (90)->Arg (200)->Unit (benchmark::kMillisecond);

// The memory an open editor keeps once it has been painted: the first one of the process (which
// also fills the family's shared textures and shadow copies) and another opened beside it.
void BM_MemoryHeldByAnOpenEditor (benchmark::State& state)
{
    const float scale = scaleFromPercent (state);
    for (auto _ : state)
    {
        const auto openAndPaint = [scale] {
            auto rig = std::make_unique<Rig> (scale);
            rig->paint();
            return rig;
        };
        // The window the rig paints into is the host's, not the editor's.
        const auto windowMB = [] (const Rig& rig) { return rig.image.getWidth() * rig.image.getHeight() * 4.0 / (1024.0 * 1024.0); };
        tinderui::releaseProcessImages(); // what the first editor of a process meets
        const double before = tinderbench::heapMegabytesInUse();
        auto first = openAndPaint();
        const double afterFirst = tinderbench::heapMegabytesInUse();
        auto second = openAndPaint();
        const double afterSecond = tinderbench::heapMegabytesInUse();
        state.counters["first_editor_MB"] = afterFirst - before - windowMB (*first);
        state.counters["another_editor_MB"] = afterSecond - afterFirst - windowMB (*second);
    }
}
BENCHMARK (BM_MemoryHeldByAnOpenEditor)->Arg (100)->Arg (200)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
