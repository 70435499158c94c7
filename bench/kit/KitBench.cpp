// How long a full editor paint takes: 43 knobs on a textured panel at the scales editors use (and
// the first paint at a new scale, before the kit's device-resolution copies exist), the cost of
// computing a panel-sized texture (paid once), and the drop shadows on their own, through the
// kit's helper and through juce::DropShadow directly, and a panel-sized texture resampled by
// JUCE's renderer beside the kit's resampler.

#include "kit/ImageResampling.h"
#include "kit/Knob.h"
#include "kit/LookAndFeel.h"
#include "kit/PanelDrawing.h"
#include "kit/Textures.h"
#include "TreeProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
constexpr int kPanelWidth = 1260, kPanelHeight = 640;
constexpr int kKnobCount = 43;
constexpr int kColumns = 15;

juce::String knobId (int i)
{
    return "knob" + juce::String (i);
}

juce::AudioProcessorValueTreeState::ParameterLayout createKnobLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (int i = 0; i < kKnobCount; ++i)
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { knobId (i), 1 }, knobId (i),
                                                                 juce::NormalisableRange<float> (-12.0f, 12.0f),
                                                                 -12.0f + 24.0f * (float) i / kKnobCount));
    return layout;
}

// A synthesizer-sized panel: the textured background with its cheeks and 43 knobs in a grid,
// every fourth with a choice-style scale.
class Panel : public juce::Component
{
public:
    explicit Panel (juce::AudioProcessorValueTreeState& state)
    {
        setLookAndFeel (&lookAndFeel);
        for (int i = 0; i < kKnobCount; ++i)
        {
            const int style = i % 4 == 3 ? tinderui::Knob::choices : i % 2 == 0 ? tinderui::Knob::numbered : tinderui::Knob::bipolar;
            auto* knob = knobs.add (std::make_unique<tinderui::Knob> (state, knobId (i), "Knob " + juce::String (i), style,
                                                                      juce::StringArray { "A", "B", "C" }));
            addAndMakeVisible (*knob);
            knob->setBounds (40 + (i % kColumns) * 80, 80 + (i / kColumns) * 120, 80, 104);
        }
        setSize (kPanelWidth, kPanelHeight);
    }

    ~Panel() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { tinderui::drawPanelBackground (g, getLocalBounds(), 26); }

private:
    tinderui::LookAndFeel lookAndFeel;
    juce::OwnedArray<tinderui::Knob> knobs;
};

// JUCE's GUI singletons for the fonts and the message manager, started once and left to the
// process's end: shutting them down from a static destructor would outlive their own statics.
void startJuceOnce()
{
    static const bool started = []
    {
        juce::initialiseJuce_GUI();
        return true;
    }();
    juce::ignoreUnused (started);
}

float scaleOf (const benchmark::State& state)
{
    return static_cast<float> (state.range (0)) / 100.0f;
}

juce::Image targetFor (float scale)
{
    return { juce::Image::ARGB, juce::roundToInt (kPanelWidth * scale), juce::roundToInt (kPanelHeight * scale), true };
}

// `uncached`: every paint as the first one at a new scale, before the kit's device-resolution
// copies of the background and shadows exist. (A clip missing its first pixel keeps the kit from
// checking the pixel grid, so it paints directly.)
template <bool uncached>
void BM_FullPanelPaint (benchmark::State& state)
{
    startJuceOnce();
    tindertest::TreeProcessor processor ("BENCH", createKnobLayout());
    Panel panel (processor.state);
    const float scale = scaleOf (state);
    auto image = targetFor (scale);

    const auto paint = [&]
    {
        juce::Graphics g (image);
        if (uncached)
            g.excludeClipRegion ({ 0, 0, 1, 1 });
        g.addTransform (juce::AffineTransform::scale (scale));
        panel.paintEntireComponent (g, false);
    };
    paint(); // the first paint computes the grain texture; the timed ones reuse it

    for (auto _ : state)
    {
        paint();
        benchmark::DoNotOptimize (image.getPixelData());
    }
    state.SetLabel ("scale " + std::to_string (scale).substr (0, 4));
}
BENCHMARK (BM_FullPanelPaint<false>)->Name ("BM_FullPanelPaint")->Arg (50)->Arg (90)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FullPanelPaint<true>)->Name ("BM_FullPanelPaint/firstAtThisScale")->Arg (50)->Arg (90)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);

// The panel background alone (from its device-resolution copy after the first paint).
void BM_BackgroundOnly (benchmark::State& state)
{
    const float scale = scaleOf (state);
    auto image = targetFor (scale);
    tinderui::getTexture (tinderui::grainTexture, kPanelWidth, kPanelHeight);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        tinderui::drawPanelBackground (g, { 0, 0, kPanelWidth, kPanelHeight }, 26);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_BackgroundOnly)->Arg (50)->Arg (90)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);

// What the first request of a panel-sized texture costs (later requests are a map lookup).
void BM_FirstGrainTexture (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (tinderui::makeGrainTexture (kPanelWidth, kPanelHeight).getPixelData());
}
BENCHMARK (BM_FirstGrainTexture)->Unit (benchmark::kMillisecond);

void BM_FirstSpeckleTexture (benchmark::State& state)
{
    startJuceOnce();
    for (auto _ : state)
        benchmark::DoNotOptimize (tinderui::makeSpeckleTexture (kPanelWidth, kPanelHeight).getPixelData());
}
BENCHMARK (BM_FirstSpeckleTexture)->Unit (benchmark::kMillisecond);

// A panel-sized texture drawn scaled into a device-sized image, as the first paint at a scale
// does: by JUCE's renderer and by the kit's resampler, which gives the same bytes. The speckle
// is transparent but for its specks, which the kit's resampler alone skips past.
template <bool kit>
void BM_ResampleTexture (benchmark::State& state)
{
    startJuceOnce();
    const float scale = static_cast<float> (state.range (0)) / 100.0f;
    const auto& texture = tinderui::getTexture (static_cast<int> (state.range (1)), kPanelWidth, kPanelHeight);
    juce::Image image (juce::Image::ARGB, juce::roundToInt (kPanelWidth * scale), juce::roundToInt (kPanelHeight * scale), true);
    const auto transform = juce::AffineTransform::scale (scale);
    for (auto _ : state)
    {
        if constexpr (kit)
        {
            tinderui::drawImageTransformed (image, texture, transform);
        }
        else
        {
            juce::Graphics g (image);
            g.drawImageTransformed (texture, transform);
        }
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_ResampleTexture<false>)->Name ("BM_ResampleTexture/juce")->ArgsProduct ({ { 90, 200 }, { 0, 1 } })->ArgNames ({ "scale", "speckle" })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ResampleTexture<true>)->Name ("BM_ResampleTexture/kit")->ArgsProduct ({ { 90, 200 }, { 0, 1 } })->ArgNames ({ "scale", "speckle" })->Unit (benchmark::kMillisecond);

void BM_CachedTextureLookup (benchmark::State& state)
{
    tinderui::getTexture (tinderui::grainTexture, kPanelWidth, kPanelHeight);
    for (auto _ : state)
        benchmark::DoNotOptimize (&tinderui::getTexture (tinderui::grainTexture, kPanelWidth, kPanelHeight));
}
BENCHMARK (BM_CachedTextureLookup);

// The knobs' two body shadows, 43 times, on the whole panel's clip: the helper against the plain
// juce::DropShadow, whose cost on a scaled context grows with the clip area.
template <bool throughHelper>
void BM_KnobShadows (benchmark::State& state)
{
    const float scale = scaleOf (state);
    auto image = targetFor (scale);
    const juce::DropShadow outer (juce::Colours::black.withAlpha (0.75f), 9, { 4, 5 });
    const juce::DropShadow inner (juce::Colours::black.withAlpha (0.5f), 3, { 1, 2 });

    std::vector<juce::Path> bodies;
    for (int i = 0; i < kKnobCount; ++i)
    {
        juce::Path body;
        const float cx = 80.0f + (float) ((i % kColumns) * 80), cy = 120.0f + (float) ((i / kColumns) * 120);
        body.addEllipse (cx - 21.0f, cy - 21.0f, 42.0f, 42.0f);
        bodies.push_back (body);
    }

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        for (const auto& body : bodies)
            for (const auto* shadow : { &outer, &inner })
            {
                if constexpr (throughHelper)
                    tinderui::drawDropShadow (g, body, *shadow);
                else
                    shadow->drawForPath (g, body);
            }
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_KnobShadows<true>)->Name ("BM_KnobShadows/helper")->Arg (50)->Arg (90)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_KnobShadows<false>)->Name ("BM_KnobShadows/plainDropShadow")->Arg (90)->Arg (200)->Unit (benchmark::kMillisecond);
} // namespace
