/*
 * Scans a VST3 bundle through JUCE's hosting classes, checks the one description found, then runs
 * an instance through a single stereo block.
 */
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

TEST (HostSmoke, LoadsSynthBundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, TINDER_VST3_DIR "/Tindervale.vst3");
    // Fatal, because an empty scan would leave found[0] below with nothing to dereference.
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]->name, "Tindervale");
    EXPECT_EQ (found[0]->manufacturerName, "Tindervale Audio");
    EXPECT_EQ (found[0]->category, "Instrument|Synth");
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    // Must precede processBlock, whose buffer may not exceed the 512 samples announced here.
    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);
    instance->releaseResources();
}
