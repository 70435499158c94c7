#pragma once
// A product's processor and editor, painted in software into a window-sized image as the window
// paints it on one core, for the editor benchmarks. The benchmark drives the editor's timer ticks
// itself.

#include "kit/DeviceImage.h"
#include "kit/EditorPreparation.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <malloc.h>
#include <sys/resource.h>
#include <memory>
#include <vector>

namespace tinderbench
{
// The window scale of a benchmark whose first argument is the scale in percent.
inline float scaleFromPercent (const benchmark::State& state)
{
    return static_cast<float> (state.range (0)) / 100.0f;
}

// Forgets what a process keeps for its editors: everything the kit keeps (shared faces,
// textures, shadow masks, device bitmaps) and JUCE's typefaces with their glyphs. With
// `preparedWhileIdle` what a plug-in instance prepares for its editor while the message loop
// idles after it is made (the glyphs and the face's `textures`) is made again: what an editor
// opened a moment after its instance finds. Without, an editor opened as its instance is made (a
// host restoring a session with it open) makes them.
//
// The heap's free pages go back to the system too: a process that has never shown an editor has
// none to spare, and its first editor's window-sized images are fresh memory, paid for in page
// faults as they are first written. Left to the allocator, the last editor's freed images would
// be handed out again whenever something allocated later kept the heap from shrinking.
inline void forgetWhatTheProcessKeeps (bool preparedWhileIdle, const std::vector<tinderui::TextureSize>& textures)
{
    tinderui::releaseProcessImages();
    juce::Typeface::clearTypefaceCache();
    if (preparedWhileIdle)
        tinderui::prepareForEditor (textures);
    malloc_trim (0);
}

// The page faults of the timed paints, reported per iteration as "page_faults": each is a page of
// fresh memory written for the first time, which costs as much as drawing a few thousand pixels.
class PageFaults
{
public:
    void begin() noexcept { started = count(); }
    void end() noexcept { total += count() - started; }

    void report (benchmark::State& state) const
    {
        state.counters["page_faults"] = benchmark::Counter (static_cast<double> (total), benchmark::Counter::kAvgIterations);
    }

private:
    static long count() noexcept
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    }

    long started = 0;
    long total = 0;
};

template <typename Processor, typename Editor>
struct EditorRig
{
    EditorRig (int designWidthToUse, int designHeightToUse)
        : designWidth (designWidthToUse), designHeight (designHeightToUse)
    {
    }

    ~EditorRig()
    {
        editor.reset();
        processor.reset();
    }

    // A new editor of the processor (made by the caller first) at the design size times scale,
    // with its timer stopped, and a new window image of its size.
    void openEditor (float scale)
    {
        editor.reset();
        editor = std::make_unique<Editor> (*processor);
        editor->stopTimer();
        editor->setSize (juce::roundToInt (static_cast<float> (designWidth) * scale),
                         juce::roundToInt (static_cast<float> (designHeight) * scale));
        newImage();
    }

    // A clear window image of the editor's present size.
    void newImage() { image = juce::Image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true); }

    // Paints the whole editor into the window image, or only what lies in region.
    void paint (const juce::RectangleList<int>* region = nullptr)
    {
        juce::Graphics g (image);
        if (region != nullptr)
            g.reduceClipRegion (*region);
        editor->paintEntireComponent (g, true);
    }

    // Times full repaints of the editor once its first paint has made the window's images.
    void timeFullPaints (benchmark::State& state)
    {
        paint();
        for (auto _ : state)
        {
            paint();
            benchmark::ClobberMemory();
        }
    }

    const int designWidth;
    const int designHeight;
    std::unique_ptr<Processor> processor;
    std::unique_ptr<Editor> editor;
    juce::Image image;
};
// An editor of the pedal family (Editor has a nested Panel and Light) of a new processor at its
// design size times scale, its timer running as in a window, after one timer tick, with its panel
// and its small LED (the light that is not the pilot lamp) found. beforeTick may set what the
// processor publishes for that tick.
template <typename Processor, typename Editor>
struct PanelEditorRig
{
    PanelEditorRig (int designWidth, int designHeight, float scale,
                    const std::function<void (Processor&)>& beforeTick = {})
    {
        processor = std::make_unique<Processor>();
        editor = std::make_unique<Editor> (*processor);
        editor->setSize (juce::roundToInt (static_cast<float> (designWidth) * scale),
                         juce::roundToInt (static_cast<float> (designHeight) * scale));
        if (beforeTick)
            beforeTick (*processor);
        editor->timerCallback();
        for (auto* child : editor->getChildren())
            if (auto* found = dynamic_cast<typename Editor::Panel*> (child))
                panel = found;
        for (auto* child : panel->getChildren())
            if (auto* light = dynamic_cast<typename Editor::Light*> (child); light != nullptr && ! light->pilotLamp)
                led = light;
    }

    ~PanelEditorRig()
    {
        editor.reset();
        processor.reset();
    }

    // A clear window image of the editor's size.
    juce::Image wholeImage() const { return { juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true }; }

    std::unique_ptr<Processor> processor;
    std::unique_ptr<Editor> editor;
    typename Editor::Panel* panel = nullptr;
    typename Editor::Light* led = nullptr;
};
} // namespace tinderbench
