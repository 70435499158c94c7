// What the Echo's editor costs to paint: the face from scratch (what a new window or a new scale
// pays once), a new editor's first paint (cold), the whole editor once its panel image is made
// (cached: any later full repaint) and the tempo LED changing (up to 30 times a second).
#include "EchoEditor.h"
#include "EditorRig.h"
#include "pedal/Face.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
// The editor at 640 x 500 times the scale.
struct Echo : tinderbench::PanelEditorRig<EchoProcessor, EchoEditor>
{
    explicit Echo (float scale) : PanelEditorRig (640, 500, scale) {}
};

float scaleOf (const benchmark::State& state)
{
    return static_cast<float> (state.range (0));
}

void BM_FaceFromScratch (benchmark::State& state)
{
    const float scale = scaleOf (state);
    const auto style = EchoEditor::Panel::faceStyle();
    juce::Image image (juce::Image::RGB, juce::roundToInt (640.0f * scale), juce::roundToInt (500.0f * scale), false);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        pedal::drawFace (g, 640, 500, style);
    }
}

void BM_FirstEditorPaint (benchmark::State& state)
{
    const float scale = scaleOf (state);
    for (auto _ : state)
    {
        state.PauseTiming();
        tinderui::releaseSharedLayers(); // the face shared by the process is rendered afresh
        auto echo = std::make_unique<Echo> (scale);
        auto image = echo->wholeImage();
        state.ResumeTiming();
        {
            juce::Graphics g (image);
            echo->editor->paintEntireComponent (g, true);
        }
        state.PauseTiming();
        echo.reset();
        state.ResumeTiming();
    }
}

void BM_FullEditorPaintCached (benchmark::State& state)
{
    Echo echo (scaleOf (state));
    auto image = echo.wholeImage();
    {
        juce::Graphics warm (image);
        echo.editor->paintEntireComponent (warm, true);
    }
    for (auto _ : state)
    {
        juce::Graphics g (image);
        echo.editor->paintEntireComponent (g, true);
    }
}

void BM_TempoLedRepaint (benchmark::State& state)
{
    Echo echo (scaleOf (state));
    auto image = echo.wholeImage();
    {
        juce::Graphics warm (image);
        echo.editor->paintEntireComponent (warm, true);
    }
    // What the window repaints when the LED changes: its area, through every layer above it.
    const auto area = echo.editor->getLocalArea (echo.led, echo.led->getLocalBounds());
    int tick = 0;
    for (auto _ : state)
    {
        if (tick++ % 8 == 0)
            echo.processor->tempoFlash = 1.0f; // a flash, then its fade
        echo.editor->timerCallback();
        juce::Graphics g (image);
        g.reduceClipRegion (area);
        echo.editor->paintEntireComponent (g, true);
    }
}
} // namespace

BENCHMARK (BM_FaceFromScratch)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FirstEditorPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FullEditorPaintCached)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TempoLedRepaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
