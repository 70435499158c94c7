/*
 * Supplies the Echo's parameter layout, the choice lists and presets that go with it, and the step
 * from a sync choice to milliseconds. The processor builds its parameter tree from the layout,
 * recalls presets by index and, while processing audio, passes the raw sync value through
 * syncIndexOf and on to syncedTimeMs. Choice lists, beat table and presets are tied together by
 * position alone, so inserting an entry in one shifts what the indices in the others mean.
 */
#include "EchoParameters.h"

#include "kit/ValueText.h"
#include "pedal/Parameters.h"
#include "pedal/TransportInfo.h"

#include <algorithm>
#include <cmath>

namespace echo
{
namespace
{
// Beats (quarter notes) per sync choice; a negative entry counts bars of the host's meter.
constexpr double kSyncBeats[] = {
    0.0,         // Free: the time knob
    0.125,       // 1/32
    1.0 / 6.0,   // 1/16T
    0.25,        // 1/16
    0.375,       // 1/16D
    1.0 / 3.0,   // 1/8T
    0.5,         // 1/8
    0.75,        // 1/8D
    2.0 / 3.0,   // 1/4T
    1.0,         // 1/4
    1.5,         // 1/4D
    2.0,         // 1/2
    -1.0,        // 1 bar
    -2.0,        // 2 bars
};
// Taken from the table, so the index limits below follow when an entry is added.
constexpr int kNumSyncChoices = static_cast<int> (std::size (kSyncBeats));
constexpr double kFallbackBpm = 120.0;
} // namespace

const juce::StringArray& getModeChoices()
{
    // The processor's constructor reaches this through createParameterLayout, so the list already
    // exists when the audio thread asks for its size.
    static const juce::StringArray choices { "Analog", "Tape", "Clean", "Ping-pong" };
    return choices;
}

const juce::StringArray& getSyncChoices()
{
    static const juce::StringArray choices { "Free", "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8",
                                             "1/8D", "1/4T", "1/4",  "1/4D",  "1/2",  "1 bar", "2 bars" };
    // Compares the counts only, and in debug builds only; two swapped names would pass and give
    // the wrong delay.
    jassert (choices.size() == kNumSyncChoices);
    return choices;
}

const std::vector<Preset>& getPresets()
{
    // Values are in plain units, with mode and sync as list positions: sync 7 is "1/8D". Synced
    // presets leave "time" out, since syncedTimeMs ignores the knob unless sync is 0. The position
    // in this list is also the program number written to the saved state, so reordering changes
    // which preset a saved number names.
    static const std::vector<Preset> presets {
        { "Slapback", { { "mode", 0 }, { "sync", 0 }, { "time", 95 }, { "feedback", 0 }, { "tone", 0.6f },
                        { "wow", 0.1f }, { "width", 0.3f }, { "mix", 0.45f } } },
        { "Dub Echo", { { "mode", 1 }, { "sync", 7 }, { "feedback", 0.75f }, { "tone", 0.25f }, { "wow", 0.4f },
                        { "width", 0.8f }, { "mix", 0.4f } } },
        { "Clean Quarter", { { "mode", 2 }, { "sync", 9 }, { "feedback", 0.35f }, { "tone", 0.8f }, { "wow", 0 },
                             { "width", 0.6f }, { "mix", 0.3f } } },
        { "Ping-Pong Eighths", { { "mode", 3 }, { "sync", 6 }, { "feedback", 0.5f }, { "tone", 0.6f }, { "wow", 0.1f },
                                 { "width", 1.0f }, { "mix", 0.35f } } },
        { "Triplet Groove", { { "mode", 0 }, { "sync", 5 }, { "feedback", 0.4f }, { "tone", 0.5f }, { "wow", 0.2f },
                              { "width", 0.7f }, { "mix", 0.3f } } },
        { "Tape Wash", { { "mode", 1 }, { "sync", 11 }, { "feedback", 0.85f }, { "tone", 0.35f }, { "wow", 0.7f },
                         { "width", 1.3f }, { "mix", 0.45f } } },
        { "Runaway", { { "mode", 0 }, { "sync", 9 }, { "feedback", 1.05f }, { "tone", 0.45f }, { "wow", 0.3f },
                       { "width", 0.8f }, { "mix", 0.4f }, { "output", -3 } } },
        { "Doubler", { { "mode", 2 }, { "sync", 0 }, { "time", 22 }, { "feedback", 0 }, { "tone", 0.9f },
                       { "wow", 0.15f }, { "width", 1.2f }, { "mix", 0.5f } } },
    };
    return presets;
}

juce::String timeText (float value, int)
{
    // The rounding follows the comparison: 999.6 reads "1000 ms", not "1.00 s".
    if (value < 1000.0f)
        return juce::String (juce::roundToInt (value)) + " ms";
    return juce::String (value / 1000.0f, 2) + " s";
}

// The ids must match those in getPresets and those the processor looks up in its constructor:
// getRawParameterValue gives null for an unknown id, and processBlock reads through these
// pointers.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using Range = juce::NormalisableRange<float>;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 1 }, "Mode",
                                                              getModeChoices(), 0));
    // Choice 7, "1/8D", lasts 0.75 * 60000 / 120 = 375 ms at 120 BPM, the same as the Time default
    // below.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "sync", 1 }, "Sync",
                                                              getSyncChoices(), 7));

    // 400 ms at mid travel: the short slaps and the usual rhythmic times get most of the knob.
    Range time (5.0f, 2500.0f);
    time.setSkewForCentre (400.0f);
    pedal::addFloatParameter (layout, "time", "Time", time, 375.0f, timeText);
    pedal::addFloatParameter (layout, "feedback", "Feedback", Range (0.0f, 1.1f), 0.45f, tinderui::percentText);
    pedal::addFloatParameter (layout, "tone", "Tone", Range (0.0f, 1.0f), 0.5f, tinderui::percentText);
    pedal::addFloatParameter (layout, "wow", "Wow", Range (0.0f, 1.0f), 0.3f, tinderui::percentText);
    pedal::addFloatParameter (layout, "width", "Width", Range (0.0f, 1.5f), 1.0f, tinderui::percentText);
    pedal::addFloatParameter (layout, "mix", "Mix", Range (0.0f, 1.0f), 0.35f, tinderui::percentText);
    pedal::addFloatParameter (layout, "output", "Output", Range (-24.0f, 6.0f), 0.0f, tinderui::decibelText);

    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "hold", 1 }, "Hold", false));
    pedal::addBypassParameter (layout);
    return layout;
}

int syncIndexOf (float rawSync) noexcept
{
    return pedal::choiceIndex (rawSync, kNumSyncChoices);
}

double syncedTimeMs (int syncIndex, float freeTimeMs, double bpm, int numerator, int denominator) noexcept
{
    if (syncIndex <= 0)
        return static_cast<double> (freeTimeMs);

    // Indices of 0 and below have already returned and this caps the rest, so the read stays
    // inside the table.
    const double entry = kSyncBeats[std::min (syncIndex, kNumSyncChoices - 1)];
    // Two bars of 6/8 give 2 * 6 * 4 / 8 = 6 quarter notes, which is 3000 ms at 120 BPM.
    const double beats = entry < 0.0 ? -entry * static_cast<double> (numerator) * 4.0 / static_cast<double> (std::max (denominator, 1))
                                     : entry;
    // The finite test is needed besides the limit: NaN fails both comparisons in jlimit and would
    // come out unchanged.
    const double tempo = std::isfinite (bpm) && bpm > 0.0 ? juce::jlimit (pedal::kMinBpm, pedal::kMaxBpm, bpm) : kFallbackBpm;
    return beats * 60000.0 / tempo;
}
} // namespace echo
