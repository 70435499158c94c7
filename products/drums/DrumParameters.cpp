/*
 * Turns parameter values into host text and back, and builds the parameter layout that the
 * processor hands to its value tree. Each float parameter is registered with a pair of functions,
 * one writing its text and one reading it, and the two must use the same scale. The layout is
 * filled voice by voice and then with the global controls. Its IDs must spell those in
 * kDrumParameterIds, by which the processor looks the parameters up.
 */
#include "DrumParameters.h"

#include <cmath>
#include <memory>

namespace drums
{
juce::String tuneText (float value, int)
{
    // Only the plus is added by hand, since a negative number brings its own minus.
    return (value > 0.0f ? "+" : "") + juce::String (value, 1) + " st";
}

juce::String scaleText (float value, int)
{
    return juce::String (10.0f * value, 1);
}

juce::String panText (float value, int)
{
    // Less than one percent off centre reads as "C", so a tiny offset does not show as "L0" or
    // "R0".
    if (std::abs (value) < 0.01f)
        return "C";
    return (value < 0.0f ? "L" : "R") + juce::String (juce::roundToInt (std::abs (value) * 100.0f));
}

juce::String swingText (float value, int)
{
    // Rounded to a whole percent: 0.333 shows as "33 %", which reads back as 0.33.
    return juce::String (juce::roundToInt (value * 100.0f)) + " %";
}

juce::String gainText (float value, int)
{
    return juce::String (value, 1) + " dB";
}

// The number a text starts with, after any blanks; "+3.0 st" gives 3, "-6.0 dB" gives -6.
static float leadingNumber (const juce::String& text)
{
    return text.trim().getFloatValue();
}

float tuneFromText (const juce::String& text) { return leadingNumber (text); }
float scaleFromText (const juce::String& text) { return leadingNumber (text) / 10.0f; }
float swingFromText (const juce::String& text) { return leadingNumber (text) / 100.0f; }
float gainFromText (const juce::String& text) { return leadingNumber (text); }

float panFromText (const juce::String& text)
{
    const auto t = text.trim().toUpperCase();
    if (t.startsWithChar ('C'))
        return 0.0f;
    // The letter alone decides the side and abs drops a typed sign, so "L25" and "L-25" both give
    // -0.25.
    if (t.startsWithChar ('L'))
        return -std::abs (t.substring (1).getFloatValue()) / 100.0f;
    if (t.startsWithChar ('R'))
        return std::abs (t.substring (1).getFloatValue()) / 100.0f;
    return t.getFloatValue() / 100.0f; // a signed percentage: -25 is L25
}

namespace
{
using TextFunction = juce::String (*) (float, int);
using ParseFunction = float (*) (const juce::String&);

void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                        const juce::String& name, juce::NormalisableRange<float> range, float defaultValue,
                        TextFunction text, ParseFunction parse)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 1 }, name, range, defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (text).withValueFromStringFunction (parse)));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    const auto kit = defaultKitSettings();
    for (int i = 0; i < kNumDrumVoices; ++i)
    {
        const auto& v = kit.voices[static_cast<std::size_t> (i)];
        // The zero-based voice number goes into the ID, so voice 3's decay becomes "v3Decay".
        const auto id = "v" + juce::String (i);
        const juce::String name (kDrumVoiceNames[static_cast<std::size_t> (i)]);
        addFloatParameter (layout, id + "Tune", name + " Tune", { -12.0f, 12.0f }, v.tune, tuneText, tuneFromText);
        addFloatParameter (layout, id + "Decay", name + " Decay", { 0.0f, 1.0f }, v.decay, scaleText, scaleFromText);
        addFloatParameter (layout, id + "Tone", name + " Tone", { 0.0f, 1.0f }, v.tone, scaleText, scaleFromText);
        addFloatParameter (layout, id + "Level", name + " Level", { 0.0f, 1.0f }, v.level, scaleText, scaleFromText);
        addFloatParameter (layout, id + "Pan", name + " Pan", { -1.0f, 1.0f }, v.pan, panText, panFromText);
    }

    // The global defaults come from a plain KitSettings, not from the default kit that supplies
    // the voices' values.
    const KitSettings neutral;
    addFloatParameter (layout, "swing", "Swing", { 0.0f, 1.0f }, neutral.swing, swingText, swingFromText);
    addFloatParameter (layout, "accent", "Accent", { 0.0f, 1.0f }, neutral.accent, scaleText, scaleFromText);
    addFloatParameter (layout, "drive", "Drive", { 0.0f, 1.0f }, neutral.drive, scaleText, scaleFromText);
    addFloatParameter (layout, "volume", "Volume", { -36.0f, 6.0f }, neutral.volume, gainText, gainFromText);
    // The choice index is the raw value, 0 or 1, which the processor compares with 0.5.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "sequencer", 1 }, "Sequencer",
                                                              juce::StringArray { "Off", "On" }, neutral.sequencerOn ? 1 : 0));
    return layout;
}
} // namespace drums
