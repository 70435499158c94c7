// Painting the Drums editor in software, as the window does on one core, at window scales from
// 0.5 to 2: a full paint once the window's images are made, a new window's first paint, and what
// one timer tick repaints while the host plays (the step moving on, the lamps decaying), through
// the panel's image and painted straight.
#include "DrumEditor.h"
#include "DrumProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
void ensureJuce()
{
    // Components need the message manager; the benchmark thread is the message thread.
    static juce::ScopedJuceInitialiser_GUI juce;
}

float scaleOf (const benchmark::State& state)
{
    return static_cast<float> (state.range (0)) / 100.0f;
}

struct Rig
{
    explicit Rig (float scale)
    {
        ensureJuce();
        processor = std::make_unique<DrumProcessor>();
        processor->loadPattern (1);
        processor->currentStep = 0;
        makeEditor (scale);
    }

    void makeEditor (float scale)
    {
        editor.reset();
        editor = std::make_unique<DrumEditor> (*processor);
        editor->stopTimer(); // the benchmark drives the ticks itself
        editor->setSize (juce::roundToInt (1200.0f * scale), juce::roundToInt (600.0f * scale));
        image = juce::Image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    }

    void paint()
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
    }

    std::unique_ptr<DrumProcessor> processor;
    std::unique_ptr<DrumEditor> editor;
    juce::Image image;
};

void BM_FullPaint (benchmark::State& state)
{
    Rig rig (scaleOf (state));
    rig.paint();
    for (auto _ : state)
    {
        rig.paint();
        benchmark::ClobberMemory();
    }
}

void BM_NewWindowFirstPaint (benchmark::State& state)
{
    const float scale = scaleOf (state);
    Rig rig (scale);
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.makeEditor (scale);
        state.ResumeTiming();
        rig.paint();
        benchmark::ClobberMemory();
    }
}

// One tick while the host plays: the step moves on and the lamps change; the repaint covers the
// two step columns and the lamps (in window coordinates) over the image of the rest.
void timerTicks (benchmark::State& state, bool direct)
{
    Rig rig (scaleOf (state));
    auto* panel = rig.editor->getChildComponent (0);
    if (direct)
        panel->setCachedComponentImage (nullptr);
    rig.paint();
    juce::Component* grid = nullptr;
    for (auto* child : panel->getChildren())
        if (dynamic_cast<DrumEditor::Grid*> (child) != nullptr)
            grid = child;

    int tick = 0;
    for (auto _ : state)
    {
        ++tick;
        rig.processor->currentStep = tick % 16;
        for (int v = 0; v < kNumDrumVoices; ++v)
            rig.processor->activity[static_cast<std::size_t> (v)] = static_cast<float> ((tick + v) % 10) / 10.0f;
        rig.editor->timerCallback();
        // What the tick repainted, in window coordinates: the two step columns and every lamp.
        juce::RectangleList<int> region;
        for (const int s : { tick % 16, (tick + 15) % 16 })
            region.add (rig.editor->getLocalArea (grid, DrumEditor::Grid::columnArea (s)));
        region.add (rig.editor->getLocalArea (grid, DrumEditor::Grid::lampArea (0).getUnion (DrumEditor::Grid::lampArea (7))));
        juce::Graphics g (rig.image);
        g.reduceClipRegion (region);
        rig.editor->paintEntireComponent (g, true);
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
    for (const int percent : { 50, 100, 150, 200 })
        b->Arg (percent);
    b->Unit (benchmark::kMillisecond);
}

BENCHMARK (BM_FullPaint)->Apply (scales);
BENCHMARK (BM_NewWindowFirstPaint)->Apply (scales);
BENCHMARK (BM_TimerTickRepaint)->Apply (scales);
BENCHMARK (BM_TimerTickRepaintDirect)->Apply (scales);
} // namespace
