/*
 * Describes the Sweep to the pedal framework: the parameter layout, presets and panel that the
 * processor hands to its base class on construction, plus the step that turns the sync choice into
 * an LFO rate and phase for each block. A choice is held as a number, so the lists of names,
 * syncBeats, the preset values and the panel's labels are tied together only by position. Presets
 * and panel refer to parameters by ID and must use the IDs the layout registers.
 */
#include "SweepParameters.h"

#include "SweepEngine.h"
#include "kit/Knob.h"
#include "kit/ValueText.h"
#include "pedal/Parameters.h"

#include <algorithm>
#include <cmath>

namespace sweep
{
using Knob = tinderui::Knob;

// Serves both Cutoff and Rate, which is why small values get two decimals: the slowest Rate is
// 0.05 Hz. The length argument is ignored.
juce::String frequencyText (float value, int)
{
    if (value >= 1000.0f)
        return juce::String (value / 1000.0f, 2) + " kHz";
    // Zero decimal places is the framework's plain form, which keeps a fraction such as 999.9.
    return juce::String (value, value < 10.0f ? 2 : 0) + " Hz";
}

const juce::StringArray& getSyncChoices()
{
    // Entry n is timed by syncBeats[n]: 1/8 at index 9 pairs with 0.5 quarter notes, 1/4T at 7
    // with 2/3. Moving or adding a name needs the same change in syncBeats and kNumSyncChoices,
    // and the presets store these indices too.
    static const juce::StringArray choices { "Free", "4 bars", "2 bars", "1 bar", "1/2",  "1/4D", "1/4",
                                             "1/4T", "1/8D",   "1/8",    "1/8T",  "1/16", "1/16T" };
    return choices;
}

LfoTiming lfoTiming (float syncRaw, float freeRate, const pedal::TransportInfo& transport) noexcept
{
    LfoTiming timing { freeRate, -1.0 };
    // Below 1 (and NaN) is Free; above the list counts as its last entry.
    if (! (syncRaw >= 1.0f))
        return timing;
    // The clamp comes before the cast because converting a float too large for the integer type is
    // undefined. A raw value of 40 becomes 12, the 1/16T entry.
    const auto index = static_cast<std::size_t> (std::min (syncRaw, static_cast<float> (kNumSyncChoices - 1)));

    double beats = syncBeats[index];
    // Bars become quarter notes through the meter: one bar (-1) in 6/8 gives 6 * 1 * 4 / 8 = 3.
    // Holding the denominator at 1 or more rules out a division by zero here.
    if (beats < 0.0)
        beats = static_cast<double> (transport.numerator) * -beats * 4.0
                / static_cast<double> (std::max (transport.denominator, 1));
    // Quarter notes per second over quarter notes per cycle: at 120 bpm, 1/8 gives 2 / 0.5 = 4 Hz.
    // This replaces freeRate, so the Rate knob has no effect while synced.
    timing.rate = static_cast<float> ((transport.bpm / 60.0) / beats);

    // Stopped, the LFO keeps the song's rate but runs from wherever it is. A position before the
    // song's start (pre-roll) gives a negative phase, which the engine ignores.
    if (transport.isPlaying)
    {
        // The fraction of the current cycle, counted from position zero: at 5.25 quarter notes
        // with cycles of 0.5, 10.5 cycles have passed and the phase is 0.5. For an infinite or NaN
        // quotient fmod returns NaN, and syncPhase then stays at -1, as when free.
        const double phase = std::fmod (transport.ppqPosition / beats, 1.0);
        if (std::isfinite (phase))
            timing.syncPhase = phase;
    }
    return timing;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using Range = juce::NormalisableRange<float>;
    // Parameters are added in the order of kParameterIds, mode first and bypass last, because an
    // ID's index there is also its index in the processor's list.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The engine's own defaults are the parameters' defaults: one place for both.
    const SweepParams defaults;

    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "mode", 1 }, "Mode", juce::StringArray { "Low-pass", "Band-pass", "High-pass" }, defaults.mode));

    Range cutoff (20.0f, 18000.0f);
    // Puts 800 Hz at mid travel, where a linear range would have 9010 Hz, so the low octaves get
    // more of the knob's turn.
    cutoff.setSkewForCentre (800.0f);
    pedal::addFloatParameter (layout, "cutoff", "Cutoff", cutoff, defaults.cutoff, frequencyText);
    pedal::addFloatParameter (layout, "resonance", "Resonance", Range (0.0f, 1.0f), defaults.resonance, tinderui::percentText);
    pedal::addFloatParameter (layout, "envelope", "Envelope", Range (-1.0f, 1.0f), defaults.envelope,
                              tinderui::signedPercentText);
    pedal::addFloatParameter (layout, "sens", "Speed", Range (0.0f, 1.0f), defaults.sens, tinderui::percentText);

    // SweepParams has no field for the sync choice, so the default is written here: index 0, Free.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "sync", 1 }, "Sync", getSyncChoices(), 0));

    Range rate (0.05f, 20.0f);
    rate.setSkewForCentre (1.0f);
    pedal::addFloatParameter (layout, "rate", "Rate", rate, defaults.rate, frequencyText);
    pedal::addFloatParameter (layout, "depth", "Depth", Range (0.0f, 1.0f), defaults.depth, tinderui::percentText);

    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "shape", 1 }, "Shape", juce::StringArray { "Sine", "Triangle", "Square", "Random" }, defaults.shape));

    pedal::addFloatParameter (layout, "drive", "Drive", Range (0.0f, 1.0f), defaults.drive, tinderui::percentText);
    pedal::addFloatParameter (layout, "mix", "Mix", Range (0.0f, 1.0f), defaults.mix, tinderui::percentText);
    pedal::addFloatParameter (layout, "output", "Output", Range (-24.0f, 6.0f), defaults.output, tinderui::decibelText);
    pedal::addBypassParameter (layout);
    return layout;
}

std::vector<Preset> createPresets()
{
    // Choices are given by index: Tempo Chop's sync 9 is 1/8 and its shape 2 is Square, which
    // chops at 4 Hz when the song runs at 120 bpm.
    return {
        { "Funk Quack", { { "mode", 1 }, { "cutoff", 450 }, { "resonance", 0.55f }, { "envelope", 0.7f }, { "sens", 0.85f } } },
        { "Acid Squelch",
          { { "mode", 0 }, { "cutoff", 250 }, { "resonance", 0.85f }, { "envelope", 0.9f }, { "sens", 0.7f }, { "drive", 0.4f } } },
        { "Slow Sweep", { { "mode", 0 }, { "cutoff", 900 }, { "resonance", 0.35f }, { "sync", 1 }, { "depth", 0.6f }, { "shape", 0 } } },
        { "Tempo Chop", { { "mode", 0 }, { "cutoff", 300 }, { "resonance", 0.2f }, { "sync", 9 }, { "depth", 1 }, { "shape", 2 } } },
        { "Telephone", { { "mode", 1 }, { "cutoff", 1200 }, { "resonance", 0.3f }, { "drive", 0.3f } } },
        { "Dub Siren Lowpass",
          { { "mode", 0 }, { "cutoff", 600 }, { "resonance", 0.7f }, { "sync", 4 }, { "depth", 0.5f }, { "shape", 1 } } },
        { "Random Steps",
          { { "mode", 1 }, { "cutoff", 1500 }, { "resonance", 0.5f }, { "sync", 11 }, { "depth", 0.7f }, { "shape", 3 } } },
        { "Thin Riser", { { "mode", 2 }, { "cutoff", 120 }, { "resonance", 0.4f } } },
    };
}

const pedal::PedalInfo& pedalInfo()
{
    // Built on the first call and kept, so each call returns a reference to the same object.
    static const pedal::PedalInfo info = [] {
        pedal::PedalInfo i;
        i.title = "TINDERVALE SWEEP";
        i.subtitle = "LADDER FILTER  /  ENVELOPE  /  LFO";
        i.mainKnobs = { {
            { "cutoff", "Cutoff", Knob::minMax, {}, "Where the filter sits, 20 Hz to 18 kHz." },
            { "resonance", "Resonance", Knob::numbered, {}, "Peak at the cutoff; whistles near the top." },
            { "envelope", "Envelope", Knob::bipolar, {},
              "How far your playing level pushes the cutoff, up (+) or down (-). Auto-wah." },
            { "mix", "Mix", Knob::numbered, {}, "10 = filtered only. Below 5 the filter blends over the dry signal." },
        } };
        i.extraKnobs = {
            { "mode", "Mode", Knob::choices, { "LP", "BP", "HP" },
              "Low-pass (dark), band-pass (vocal), high-pass (thin)." },
            { "sens", "Speed", Knob::numbered, {}, "How quickly the envelope follows your playing." },
            { "rate", "Rate", Knob::minMax, {}, "LFO speed in Hz. Dimmed while Sync follows the song tempo." },
            { "depth", "Depth", Knob::numbered, {}, "How far the LFO sweeps the cutoff (up to 3 octaves each way)." },
            { "shape", "Shape", Knob::choices, { "SIN", "TRI", "SQR", "RND" }, "LFO wave. Square chops, random steps." },
            { "drive", "Drive", Knob::numbered, {}, "Saturation into the filter, for grit." },
        };
        i.comboParameterId = "sync";
        i.lightLabel = "LFO SYNC";
        i.toggles = {};
        // Ties the Rate knob to sync choice 0, Free, the case in which lfoTiming returns the
        // knob's own value.
        i.conditions = { { "rate", "sync", 0, false } };
        i.comboTooltip = "Free: the Rate knob sets the LFO speed. A note value: the LFO locks to the song.";
        return i;
    }();
    return info;
}
} // namespace sweep
