// Several products in one program, as the test programs and a future bundle of tools link them:
// each product's builders and tables stay its own, and each processor still gets exactly its own
// parameters and programs.
#include "DriveProcessor.h"
#include "SpringProcessor.h"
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
}
} // namespace
