// What the drum machine's editor costs to paint in software, as the window does on one core: a new
// editor's first paint (nothing cached yet), the first paint after the window took a new size
// (the face rendered again at its scale), a full repaint once the images exist, and one timer
// tick with the sequencer running and every lamp moving, through the panel's image (cached) and
// with the panel painted directly (cold: only the face's own layer kept).
#include "DrumEditor.h"
#include "DrumProcessor.h"
#include "EditorRig.h"

#include "kit/DeviceImage.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
using tinderbench::scaleFromPercent;

// The editor at 1200 x 600 times the scale.
struct Rig : tinderbench::EditorRig<DrumProcessor, DrumEditor>
{
    explicit Rig (float scale) : EditorRig (1200, 600)
    {
        processor = std::make_unique<DrumProcessor>();
        openEditor (scale);
    }
};

void BM_FirstEditorPaint (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto rig = std::make_unique<Rig> (scaleFromPercent (state));
        state.ResumeTiming();
        rig->paint();
        state.PauseTiming();
        rig.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_FirstEditorPaint)->Arg (50)->Arg (100)->Arg (150)->Arg (200)->Unit (benchmark::kMillisecond);

void BM_FirstPaintAfterResize (benchmark::State& state)
{
    Rig rig (scaleFromPercent (state));
    rig.paint();
    const int width = rig.editor->getWidth();
    int step = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        ++step;
        const int newWidth = width + 2 * (step % 2);
        rig.editor->setSize (newWidth, newWidth / 2);
        rig.newImage();
        state.ResumeTiming();
        rig.paint();
    }
}
BENCHMARK (BM_FirstPaintAfterResize)->Arg (50)->Arg (100)->Arg (150)->Arg (200)->Unit (benchmark::kMillisecond);

void BM_FullPaint (benchmark::State& state)
{
    Rig rig (scaleFromPercent (state));
    rig.timeFullPaints (state);
}
BENCHMARK (BM_FullPaint)->Arg (50)->Arg (100)->Arg (150)->Arg (200)->Unit (benchmark::kMillisecond);

// One tick: the step moves on by one (and wraps), every lamp changes, and the window repaints
// what the tick dirtied. range(1) is 1 through the panel's image, 0 with the panel painted directly.
void BM_TimerTickRepaint (benchmark::State& state)
{
    Rig rig (scaleFromPercent (state));
    auto& editor = *rig.editor;
    auto& grid = editor.getGrid();
    if (state.range (1) == 0)
        editor.getPanel().setCachedComponentImage (nullptr);
    rig.paint();

    int tick = 0;
    for (auto _ : state)
    {
        ++tick;
        rig.processor->currentStep.store (tick % 16);
        for (int t = 0; t < kNumDrumVoices; ++t)
            rig.processor->activity[(size_t) t].store ((tick + t) % 2 != 0 ? 0.9f : 0.2f);
        editor.timerCallback();

        juce::RectangleList<int> region;
        for (const auto& area : grid.getRepaintedArea())
            region.add (editor.getLocalArea (&grid, area));
        rig.paint (&region);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_TimerTickRepaint)
    ->ArgsProduct ({ { 50, 100, 150, 200 }, { 1, 0 } })
    ->Unit (benchmark::kMillisecond);
} // namespace
