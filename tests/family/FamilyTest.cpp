// Several products in one program, as the test programs and a future bundle of tools link them:
// each product's builders and tables stay its own, and each processor still gets exactly its own
// parameters and programs.
#include "DriveProcessor.h"
#include "DrumProcessor.h"
#include "EchoProcessor.h"
#include "SpringProcessor.h"
#include "SweepProcessor.h"
#include "TindervaleProcessor.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray parameterIds (juce::AudioProcessor& processor)
{
    juce::StringArray ids;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ids.add (ranged->getParameterID());
    return ids;
}

TEST (Family, ProductsLinkedTogetherKeepTheirOwnParametersAndPrograms)
{
    TindervaleProcessor synth;
    DriveProcessor drive;
    SpringProcessor spring;

    const auto synthIds = parameterIds (synth);
    const auto driveIds = parameterIds (drive);
    const auto springIds = parameterIds (spring);
    EXPECT_EQ (synthIds.size(), 50);
    EXPECT_TRUE (synthIds.contains ("cutoff"));
    EXPECT_FALSE (synthIds.contains ("bypass"));
    EXPECT_TRUE (driveIds.contains ("bypass"));
    EXPECT_FALSE (driveIds.contains ("cutoff"));
    EXPECT_TRUE (springIds.contains ("freeze"));
    EXPECT_FALSE (springIds.contains ("drive"));
    EXPECT_FALSE (driveIds.contains ("freeze"));

    EXPECT_EQ (synth.getNumPrograms(), 28);
    EXPECT_EQ (synth.getProgramName (1), "Thick Bass");
    EXPECT_EQ (drive.getNumPrograms(), 8);
    EXPECT_EQ (drive.getProgramName (drive.getCurrentProgram()), "Warm Tape");
    EXPECT_EQ (spring.getNumPrograms(), 8);
    EXPECT_EQ (spring.getProgramName (spring.getCurrentProgram()), "Surf Spring");

    EXPECT_EQ (synth.getName(), "Tindervale");
    EXPECT_EQ (drive.getName(), "Tindervale Drive");
    EXPECT_EQ (spring.getName(), "Tindervale Spring");

    // The Sweep shares IDs with both ("cutoff", "drive", "mix") and builders of the same names
    // with the Drive; each still gets its own.
    SweepProcessor sweep;
    const auto sweepIds = parameterIds (sweep);
    EXPECT_EQ (sweepIds.size(), 13);
    EXPECT_TRUE (sweepIds.contains ("cutoff") && sweepIds.contains ("drive") && sweepIds.contains ("bypass"));
    EXPECT_FALSE (sweepIds.contains ("tone"));
    EXPECT_EQ (sweep.getNumPrograms(), 8);
    EXPECT_EQ (sweep.getProgramName (sweep.getCurrentProgram()), "Funk Quack");
    EXPECT_EQ (sweep.getName(), "Tindervale Sweep");
    EXPECT_STREQ (sweep.getInfo().title, "TINDERVALE SWEEP");
    EXPECT_STREQ (drive.getInfo().title, "TINDERVALE DRIVE");
    auto* sweepCutoff = sweep.parameters.getParameter ("cutoff");
    EXPECT_EQ (sweepCutoff->getText (sweepCutoff->convertTo0to1 (450.0f), 0), "450 Hz");
    EXPECT_EQ (sweep.parameters.getParameter ("drive")->getNormalisableRange().end, 1.0f);
    EXPECT_EQ (drive.parameters.getParameter ("drive")->getNormalisableRange().end, 60.0f);

    // The Echo shares IDs with the pedals ("mode", "tone", "mix", "bypass") and the pedals'
    // program and state helpers, not their processor; its state type is its own.
    EchoProcessor echo;
    const auto echoIds = parameterIds (echo);
    EXPECT_EQ (echoIds.size(), 11);
    EXPECT_TRUE (echoIds.contains ("sync") && echoIds.contains ("mode") && echoIds.contains ("bypass"));
    EXPECT_EQ (echo.getProgramName (echo.getCurrentProgram()), "Slapback");
    EXPECT_EQ (echo.getName(), "Tindervale Echo");
    EXPECT_EQ (echo.parameters.getParameter ("mode")->getText (1.0f, 0), "Ping-pong");
    EXPECT_EQ (drive.parameters.getParameter ("mode")->getText (1.0f, 0), "Crush");
    echo.setCurrentProgram (3);
    juce::MemoryBlock driveState;
    drive.getStateInformation (driveState);
    echo.setStateInformation (driveState.getData(), static_cast<int> (driveState.getSize()));
    EXPECT_EQ (echo.getCurrentProgram(), 3) << "a pedal's state is not the Echo's";
    EXPECT_FLOAT_EQ (echo.parameters.getRawParameterValue ("mode")->load(), 3.0f);

    // Drums shares "drive" and "volume" with the synthesizer and text functions of the same names
    // (scaleText, gainText); each keeps its own.
    DrumProcessor drums;
    const auto drumIds = parameterIds (drums);
    EXPECT_EQ (drumIds.size(), 45);
    EXPECT_TRUE (drumIds.contains ("drive") && drumIds.contains ("volume") && drumIds.contains ("v7Pan"));
    EXPECT_EQ (drums.getName(), "Tindervale Drums");
    EXPECT_EQ (drums.parameters.getParameter ("volume")->getNormalisableRange().start, -36.0f);
    EXPECT_EQ (synth.parameters.getParameter ("drive")->getCurrentValueAsText(), "2.5");
    EXPECT_EQ (drums.parameters.getParameter ("drive")->getCurrentValueAsText(), "2.0");
}
} // namespace
