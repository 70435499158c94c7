/*
 * Declares the Drive's host parameters, its factory presets and the description its panel is built
 * from. The string ids tie the three together: a preset pair or knob refers to a parameter by the
 * id given in createParameterLayout, so renaming one means changing it in all three places.
 * Default values come from DriveParams, and the text functions turn parameter values into what the
 * user reads.
 */
#include "DriveParameters.h"

#include "DriveEngine.h"

#include "kit/Knob.h"
#include "kit/ValueText.h"
#include "pedal/Parameters.h"

namespace drive
{
using Knob = tinderui::Knob;

juce::String gateText (float value, int)
{
    // Same formula as the threshold in DriveEngine::processPost, so the two must change together:
    // 0.6 reads "-50 dB" and 1 reads "-30 dB".
    if (value < 0.01f)
        return "Off";
    return juce::String (juce::roundToInt (50.0f * value - 80.0f)) + " dB";
}

juce::String lowKeepText (float value, int)
{
    // The limit matches kMinLowKeepHz in the engine, below which processPre does not split off the
    // lows.
    if (value < 20.0f)
        return "Off";
    return juce::String (juce::roundToInt (value)) + " Hz";
}

juce::String bitsText (float value, int)
{
    return juce::String (juce::roundToInt (value)) + " bit";
}

juce::String kilohertzText (float value, int)
{
    // One decimal, so 11025 Hz reads "11.0 kHz".
    return juce::String (value / 1000.0f, 1) + " kHz";
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using Range = juce::NormalisableRange<float>;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The engine's own defaults are the parameters' defaults: one place for both.
    const DriveParams defaults;

    // The position in this list is the mode number the engine tests: 0 for Tape up to 3 for Crush.
    // Reordering the names would attach them to the wrong curves.
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "mode", 1 }, "Mode", juce::StringArray { "Tape", "Overdrive", "Fuzz", "Crush" }, defaults.mode));

    pedal::addFloatParameter (layout, "drive", "Drive", Range (0.0f, 60.0f), defaults.drive, tinderui::decibelText);
    pedal::addFloatParameter (layout, "tone", "Tone", Range (0.0f, 1.0f), defaults.tone, tinderui::percentText);
    pedal::addFloatParameter (layout, "level", "Level", Range (-24.0f, 12.0f), defaults.level, tinderui::decibelText);
    pedal::addFloatParameter (layout, "mix", "Mix", Range (0.0f, 1.0f), defaults.mix, tinderui::percentText);
    pedal::addFloatParameter (layout, "bias", "Bias", Range (-0.5f, 0.5f), defaults.bias, tinderui::signedPercentText);
    pedal::addFloatParameter (layout, "lowkeep", "Low keep", Range (0.0f, 300.0f), defaults.lowKeep, lowKeepText);
    pedal::addFloatParameter (layout, "gate", "Gate", Range (0.0f, 1.0f), defaults.gate, gateText);
    // The step of 1 allows whole bit counts only, although the engine would take fractions.
    pedal::addFloatParameter (layout, "bits", "Bits", Range (2.0f, 16.0f, 1.0f), defaults.bits, bitsText);
    Range crushRate (1000.0f, 48000.0f);
    // Puts 8 kHz at the middle of the knob's travel. A linear range would have 24.5 kHz there and
    // squeeze the low rates into a small part of the turn.
    crushRate.setSkewForCentre (8000.0f);
    pedal::addFloatParameter (layout, "crushrate", "Crush rate", crushRate, defaults.crushRate, kilohertzText);

    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "autolevel", 1 }, "Auto level", defaults.autoLevel));
    pedal::addBypassParameter (layout);
    return layout;
}

std::vector<Preset> createPresets()
{
    // Values are in parameter units, and what a preset leaves out falls back to its default,
    // because recallPreset resets the parameters first: "Edge of Breakup" therefore plays at full
    // mix. Saved state stores a preset by its position here, so inserting or reordering entries
    // makes existing saves name a different one.
    return {
        { "Warm Tape", { { "mode", 0 }, { "drive", 12 }, { "tone", 0.45f }, { "mix", 1 } } },
        { "Edge of Breakup", { { "mode", 1 }, { "drive", 18 }, { "tone", 0.7f } } },
        { "Blues Crunch", { { "mode", 1 }, { "drive", 30 }, { "tone", 0.5f }, { "bias", 0.1f } } },
        { "Fuzz Wall", { { "mode", 2 }, { "drive", 50 }, { "tone", 0.45f }, { "gate", 1 } } },
        { "Broken Speaker", { { "mode", 2 }, { "drive", 42 }, { "bias", 0.4f }, { "tone", 0.25f }, { "gate", 0.6f } } },
        { "Bass Grit", { { "mode", 1 }, { "drive", 24 }, { "lowkeep", 120 }, { "tone", 0.55f } } },
        { "Drum Smash", { { "mode", 0 }, { "drive", 36 }, { "mix", 0.35f }, { "tone", 0.6f } } },
        { "8-Bit", { { "mode", 3 }, { "drive", 6 }, { "bits", 6 }, { "crushrate", 11025 }, { "tone", 0.55f } } },
    };
}

const pedal::PedalInfo& pedalInfo()
{
    // Built on the first call and kept until the program ends. The processor holds a pointer to
    // its PedalInfo, so the object must outlive the processors using it.
    static const pedal::PedalInfo info = [] {
        pedal::PedalInfo i;
        i.title = "TINDERVALE DRIVE";
        i.subtitle = "TAPE  /  OVERDRIVE  /  FUZZ  /  BIT-CRUSH";
        i.mainKnobs = { {
            { "drive", "Drive", Knob::minMax, {}, "How hard the signal is pushed, 0 to 60 dB." },
            { "tone", "Tone", Knob::numbered, {}, "Tilt after the clipping: dark below 5, bright above." },
            { "level", "Level", Knob::minMax, {}, "Output volume. With Auto level on, loudness is matched first." },
            { "mix", "Mix", Knob::numbered, {}, "Parallel distortion: below 10 the clean signal blends back in." },
        } };
        // The four short mode labels must stay in the order of the "mode" parameter's choices.
        i.extraKnobs = {
            { "mode", "Mode", Knob::choices, { "TAPE", "OD", "FUZZ", "CRSH" },
              "Tape (soft), overdrive (warm), fuzz (hard), crush (digital)." },
            { "bias", "Bias", Knob::bipolar, {}, "Asymmetry: adds even harmonics, and a sputtering edge on fuzz." },
            { "lowkeep", "Low keep", Knob::minMax, {},
              "Keeps lows below this clean, so bass and kick stay tight. 0 = off." },
            { "gate", "Gate", Knob::numbered, {}, "Silences hiss between notes. 0 = off." },
            { "bits", "Bits", Knob::minMax, {}, "Crush mode: resolution." },
            { "crushrate", "Rate", Knob::minMax, {}, "Crush mode: sample rate." },
        };
        i.comboParameterId = nullptr;
        i.lightLabel = "DRIVE";
        i.toggles = { { "autolevel", "AUTO LEVEL" } };
        // Both entries refer to mode 3, Crush, the only mode in which processShaper reads the bits
        // and the crush rate.
        i.conditions = { { "bits", "mode", 3, false }, { "crushrate", "mode", 3, false } };
        i.comboTooltip = nullptr;
        return i;
    }();
    return info;
}
} // namespace drive
