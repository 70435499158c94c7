/*
 * Checks the text formatting of decibel and percent values against one table, which two tests
 * walk: once with ample room and once with a maximum length too short for most of the results. A
 * last test plugs one of the functions into a real JUCE parameter, which works because they share
 * the (float, int) signature that such a parameter expects.
 */
#include "kit/ValueText.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
using TextFunction = juce::String (*) (float, int);

struct TextCase
{
    // Used for failure messages alone, since a function pointer would not tell the reader which
    // formatter failed.
    const char* function;
    TextFunction text;
    float value;
    const char* expected;
};

const TextCase textCases[] = {
    { "decibelText", tinderui::decibelText, 6.0f, "+6.0 dB" },
    { "decibelText", tinderui::decibelText, 0.0f, "0.0 dB" },
    { "decibelText", tinderui::decibelText, -12.34f, "-12.3 dB" },
    // The sign follows the value, not the rounded number: either side of zero stays visible.
    { "decibelText", tinderui::decibelText, 0.04f, "+0.0 dB" },
    { "decibelText", tinderui::decibelText, -0.04f, "-0.0 dB" },
    { "decibelText", tinderui::decibelText, -24.0f, "-24.0 dB" },
    { "decibelText", tinderui::decibelText, 59.96f, "+60.0 dB" },
    { "percentText", tinderui::percentText, 0.5f, "50 %" },
    { "percentText", tinderui::percentText, 1.0f, "100 %" },
    { "percentText", tinderui::percentText, -0.25f, "-25 %" },
    // Exact halves round to the even neighbour.
    { "percentText", tinderui::percentText, 0.125f, "12 %" },
    { "percentText", tinderui::percentText, 0.375f, "38 %" },
    { "percentText", tinderui::percentText, 1.5f, "150 %" },
    { "signedPercentText", tinderui::signedPercentText, 0.3f, "+30 %" },
    { "signedPercentText", tinderui::signedPercentText, -0.3f, "-30 %" },
    { "signedPercentText", tinderui::signedPercentText, 0.0f, "0 %" },
    { "signedPercentText", tinderui::signedPercentText, 0.004f, "+0 %" },
    { "signedPercentText", tinderui::signedPercentText, -0.004f, "0 %" },
    { "signedPercentText", tinderui::signedPercentText, -0.5f, "-50 %" },
};

TEST (ValueText, FormatsEachCase)
{
    for (const auto& c : textCases)
        EXPECT_EQ (c.text (c.value, 1024), juce::String (c.expected)) << c.function << " (" << c.value << ")";
}

// A function that honoured the limit would cut "+6.0 dB", seven characters long, at each of these
// lengths. The full text is expected instead.
TEST (ValueText, IgnoresTheMaximumLength)
{
    for (const auto& c : textCases)
        for (int maximumLength : { 0, 2, 5 })
            EXPECT_EQ (c.text (c.value, maximumLength), juce::String (c.expected))
                << c.function << " (" << c.value << ") with maximum length " << maximumLength;
}

TEST (ValueText, ServesAsAParametersTextFunction)
{
    juce::AudioParameterFloat drive (juce::ParameterID { "drive", 1 }, "Drive", juce::NormalisableRange<float> (0.0f, 60.0f),
                                     18.0f, juce::AudioParameterFloatAttributes().withStringFromValueFunction (tinderui::decibelText));
    EXPECT_EQ (drive.getCurrentValueAsText(), "+18.0 dB");
    // getText takes a normalised value, so 0.0 is the bottom of the 0 to 60 range, not a number of
    // decibels by itself. The call goes through the base class because AudioParameterFloat
    // declares its override private.
    EXPECT_EQ (static_cast<juce::AudioProcessorParameter&> (drive).getText (0.0f, 2), "0.0 dB");
}
} // namespace
