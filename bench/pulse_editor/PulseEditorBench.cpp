// Painting Pulse's editor in software, as the window does on one core, at window scales from 0.5
// to 2: a full paint once the window's images are made, a new window's first paint, the first
// paint after the window took a new size, and what one timer tick repaints while the host plays
// (the piano roll with the step moving on), through the panel's image and painted straight.
#include "PulseEditor.h"
#include "PulseProcessor.h"
#include "EditorRig.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
using tinderbench::scaleFromPercent;

// The editor at 1100 x 548 times the scale.
struct Rig : tinderbench::EditorRig<PulseProcessor, PulseEditor>
{
    explicit Rig (float scale) : EditorRig (1100, 548)
    {
        processor = std::make_unique<PulseProcessor>();
        // The transport runs: the roll shows a current step and a bracketed chord.
        processor->playing = true;
        processor->currentStep = 0;
        processor->currentChord = 1;
        openEditor (scale);
    }

    // The roll's bounds in the window.
    juce::RectangleList<int> rollRegion() const
    {
        juce::Component* panel = editor->getChildComponent (0);
        for (auto* child : panel->getChildren())
            if (auto* display = dynamic_cast<PulseEditor::Display*> (child))
                return juce::RectangleList<int> (editor->getLocalArea (display, display->getLocalBounds()));
        return {};
    }
};

void BM_FullPaint (benchmark::State& state)
{
    Rig rig (scaleFromPercent (state));
    rig.timeFullPaints (state); // after a first paint that makes the window's images
}

// A new window of this size, painted once: its panel and knob images are all made from nothing.
void BM_NewWindowFirstPaint (benchmark::State& state)
{
    const float scale = scaleFromPercent (state);
    Rig rig (scale);

    for (auto _ : state)
    {
        state.PauseTiming();
        tinderui::releaseSharedLayers(); // the face shared by the process is rendered afresh
        rig.openEditor (scale);
        state.ResumeTiming();

        rig.paint();
        benchmark::ClobberMemory();
    }
}

// The first paint after the window took a size one pixel different each time, once the size has
// settled: the face and every control rendered again at the new scale.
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
        const int w = width + 2 * (step % 2);
        rig.editor->setSize (w, juce::roundToInt ((float) w * 548.0f / 1100.0f));
        rig.newImage();
        tinderui::releaseScaledImages(); // as for a size not shown before
        state.ResumeTiming();

        rig.paint();
        benchmark::ClobberMemory();
    }
}

// One timer tick while the host plays (the step moves on each time), then the repaint of what it
// dirtied: the roll, over a copy of the face behind it. `direct` paints without the panel's device
// image, straight into the window: the face behind the roll then comes from its own layer.
void timerTicks (benchmark::State& state, bool direct)
{
    Rig rig (scaleFromPercent (state));
    if (direct)
        rig.editor->getChildComponent (0)->setCachedComponentImage (nullptr);
    rig.paint();
    const auto region = rig.rollRegion();

    int tick = 0;
    for (auto _ : state)
    {
        rig.processor->currentStep = ++tick % 16;
        rig.editor->timerCallback();
        rig.paint (&region);
        benchmark::ClobberMemory();
    }
}

void BM_TimerTickRepaint (benchmark::State& state)
{
    timerTicks (state, false);
}

void BM_TimerTickRepaintDirect (benchmark::State& state)
{
    timerTicks (state, true);
}

void scales (benchmark::internal::Benchmark* b)
{
    for (const int percent : { 50, 75, 100, 125, 150, 175, 200 })
        b->Arg (percent);
    b->Unit (benchmark::kMillisecond);
}

BENCHMARK (BM_FullPaint)->Apply (scales);
BENCHMARK (BM_NewWindowFirstPaint)->Apply (scales);
BENCHMARK (BM_FirstPaintAfterResize)->Apply (scales);
BENCHMARK (BM_TimerTickRepaint)->Apply (scales);
BENCHMARK (BM_TimerTickRepaintDirect)->Apply (scales);
} // namespace
