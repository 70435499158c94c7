/*
 * Checks how the processor's parameters reach the host and the audio code. The published list is
 * compared row by row with a fixed table, so order, ids, ranges and texts are pinned together.
 * Plain values then go in through setPlain and come out of the pattern and performance snapshots,
 * which also have to cope with raw values that are NaN or infinite. The last test listens as a
 * host would while the seed is set. Each test builds its own processor, so no value carries over
 * from one to the next.
 */
#include "PulseParameters.h"
#include "PulseRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using pulsetest::setPlain;

TEST (PulseParameters, LayoutInHostOrderWithRangesDefaultsAndTexts)
{
    PulseProcessor processor;
    struct Case
    {
        const char* id;
        const char* name;
        float minimum, maximum, defaultValue;
        const char* defaultText;
    };
    // Row order is part of the check, since row i is compared with both the host's parameter i and
    // kParameterIds[i]. A parameter inserted in the middle shifts the indices after it, among them
    // the 18 that the gesture test below expects for the seed.
    const Case cases[] = {
        { "key", "Key", 0, 11, 9, "A" },
        { "scale", "Scale", 0, 6, 0, "Minor" },
        { "octave", "Octave", 0, 6, 2, "2" },
        { "range", "Range", 1, 3, 2, "2" },
        { "progression", "Progression", 0, 6, 1, "i VI III VII" },
        { "steps", "Steps", 4, 32, 16, "16" },
        { "rate", "Rate", 0, 3, 1, "1/16" },
        { "gate", "Gate", 0.05f, 1, 0.5f, "50 %" },
        { "swing", "Swing", 0, 1, 0, "0 %" },
        { "velocity", "Velocity", 1, 127, 100, "100" },
        { "density", "Density", 0, 1, 0.65f, "65 %" },
        { "contour", "Contour", 0, 1, 0.35f, "35 %" },
        { "repetition", "Repetition", 0, 1, 0.6f, "60 %" },
        { "octaveJump", "Octave Jumps", 0, 1, 0.15f, "15 %" },
        { "ties", "Ties", 0, 1, 0.25f, "25 %" },
        { "slide", "Slide", 0, 1, 0.1f, "10 %" },
        { "accent", "Accent", 0, 1, 0.5f, "50 %" },
        { "mutate", "Mutate", 0, 1, 0, "0 %" },
        { "seed", "Seed", 1, 9999, 1, "1" },
        { "follow", "MIDI Input", 0, 2, 0, "Off" },
    };
    const auto& all = processor.getParameters();
    // The loop walks the table's rows, so without this check an extra parameter at the end of the
    // processor's list would go unnoticed.
    ASSERT_EQ (all.size(), static_cast<int> (std::size (cases)));
    for (std::size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (all[static_cast<int> (i)]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), c.id);
        EXPECT_EQ (pulse::kParameterIds[i], juce::String (c.id));
        EXPECT_EQ (p->getName (100), c.name);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getNormalisableRange().start, c.minimum);
        EXPECT_EQ (p->getNormalisableRange().end, c.maximum);
        // getDefaultValue is normalised to 0..1 and has to be converted back to plain units first.
        // That trip through the range can round, hence the float tolerance; start and end are
        // stored as they are and compare exactly.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), c.defaultValue);
        EXPECT_EQ (p->getCurrentValueAsText(), c.defaultText);
    }

    EXPECT_EQ (pulse::keyNames().joinIntoString (" "), "C C# D D# E F F# G G# A A# B");
    EXPECT_EQ (pulse::noteNames(), pulse::keyNames());
    EXPECT_EQ (pulse::scaleNames().joinIntoString ("|"),
               "Minor|Harmonic Minor|Phrygian|Dorian|Minor Pentatonic|Phrygian Dominant|Major");
    EXPECT_EQ (pulse::progressionNames().joinIntoString ("|"),
               "None|i VI III VII|i VII VI VII|i iv VI v|i VI iv v|i i VI VII|i III VII VI");
    EXPECT_EQ (pulse::rateChoices().joinIntoString (" "), "1/8 1/16 1/16T 1/32");
}

TEST (PulseParameters, SnapshotsReadTheParameters)
{
    PulseProcessor processor;
    const auto pattern = processor.getPatternSnapshot();
    EXPECT_EQ (pattern.seed, 1);
    EXPECT_EQ (pattern.steps, 16);
    EXPECT_EQ (pattern.range, 2);
    EXPECT_EQ (pattern.density, 0.65f);
    EXPECT_EQ (pattern.accent, 0.5f);
    const auto performance = processor.getPerformanceSnapshot();
    // Both roots in this test fit 12 * (octave + 1) + key: the defaults give 12 * 3 + 9 = 45, and
    // octave 6 with key 11 gives 12 * 7 + 11 = 95.
    EXPECT_EQ (performance.root, 45);
    EXPECT_EQ (performance.progression, 1);
    // Steps are measured in quarter notes: 1/16 is 0.25, and rate 2 below (1/16T) is 1/6, three
    // steps in the time of two sixteenths.
    EXPECT_EQ (performance.stepBeats, 0.25);
    EXPECT_EQ (performance.gate, 0.5f);
    EXPECT_EQ (performance.velocity, 100);
    EXPECT_EQ (performance.barLength, 4.0);

    struct Case
    {
        const char* id;
        float value;
    };
    for (const auto& c : { Case { "octave", 6 }, Case { "key", 11 }, Case { "rate", 2 }, Case { "seed", 4321 },
                           Case { "gate", 0.05f }, Case { "scale", 4 }, Case { "swing", 0.75f }, Case { "velocity", 3 } })
        setPlain (processor, c.id, c.value);
    const auto changed = processor.getPerformanceSnapshot();
    EXPECT_EQ (changed.root, 95); // B6's root: the clamp at 115 is never reached by the parameters
    EXPECT_EQ (changed.stepBeats, 1.0 / 6.0);
    EXPECT_EQ (changed.gate, 0.05f);
    EXPECT_EQ (changed.scale, 4);
    EXPECT_EQ (changed.swing, 0.75f);
    EXPECT_EQ (changed.velocity, 3);
    EXPECT_EQ (processor.getPatternSnapshot().seed, 4321);
    EXPECT_EQ (processor.getPatternSnapshot().scale, 4);
}

TEST (PulseParameters, ValuesThatAreNotNumbersReadAsDefaults)
{
    PulseProcessor processor;
    // Storing into the raw value goes past the range conversion that setPlain uses, so the NaN
    // itself is what the snapshot code has to deal with.
    for (const auto* id : pulse::kParameterIds)
        processor.parameters.getRawParameterValue (id)->store (std::numeric_limits<float>::quiet_NaN());
    const auto pattern = processor.getPatternSnapshot();
    // This ties the initial values in PatternSnapshot to the parameter defaults: changing one
    // without the other fails here.
    EXPECT_TRUE (pattern.sameAs (pulse::PatternSnapshot {}));
    const auto performance = processor.getPerformanceSnapshot();
    EXPECT_EQ (performance.root, 45);
    EXPECT_EQ (performance.gate, 0.5f);
    EXPECT_EQ (performance.mutate, 0.0f);
    EXPECT_EQ (performance.progression, 1);

    for (const auto* id : pulse::kParameterIds)
        processor.parameters.getRawParameterValue (id)->store (std::numeric_limits<float>::infinity());
    // Infinity has to fall back to the default too. Clamping it to the range would give seed 9999
    // and velocity 127 instead.
    EXPECT_EQ (processor.getPatternSnapshot().seed, 1);
    EXPECT_EQ (processor.getPerformanceSnapshot().velocity, 100);
}

TEST (PulseParameters, SetSeedClampsAndIsOneGesture)
{
    // Begin and end go into one string, so their order, number and parameter index are compared at
    // once. The listener is declared before the processor and therefore outlives it.
    struct Gestures final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { log += "begin " + juce::String (index) + ";"; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { log += "end " + juce::String (index) + ";"; }
        juce::String log;
        int changes = 0;
    } listener;

    PulseProcessor processor;
    processor.addListener (&listener);
    processor.setSeed (42);
    EXPECT_EQ (processor.getPatternSnapshot().seed, 42);
    // Log and count are read before the next setSeed calls, which may add to both. 18 is the
    // seed's row in the layout table, counted from 0.
    EXPECT_EQ (listener.log, "begin 18;end 18;");
    EXPECT_EQ (listener.changes, 1);
    processor.setSeed (0);
    // Seeds outside 1..9999 move to the nearest end: 0 becomes 1 and 123456 becomes 9999.
    EXPECT_EQ (processor.getPatternSnapshot().seed, 1);
    processor.setSeed (123456);
    EXPECT_EQ (processor.getPatternSnapshot().seed, 9999);
    processor.removeListener (&listener);
}
