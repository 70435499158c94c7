// Loads each built VST3 bundle through JUCE's own VST3 hosting, as a host would, and checks what
// the host sees: the factory description, parameters, programs, audio at the usual rates and
// block sizes, and saved state. A product joins by adding its entry to kBundles.
#include "Signals.h"
#include "SynthParameters.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
enum class Stimulus
{
    midiNote,  // an instrument: play a note
    feedAudio, // an effect: feed it a tone
};

struct BundleExpectation
{
    const char* bundle; // under the VST3 folder
    const char* name;
    const char* vendor;
    const char* version;
    const char* category;
    Stimulus stimulus;
    bool midiInput;
    int inputChannels;
    int outputChannels;
    std::vector<std::string> parameterIds; // the product's own parameters, in host order
    std::vector<std::string> programNames;
    bool stateCarriesProgram; // the saved state's root element records the program as "program"
};

std::vector<std::string> synthParameterIds()
{
    return { kSynthParameterIds.begin(), kSynthParameterIds.end() };
}

const std::vector<BundleExpectation>& bundles()
{
    static const std::vector<BundleExpectation> kBundles {
        { "Tindervale.vst3", "Tindervale", "Tindervale Audio", "1.0.0", "Instrument|Synth", Stimulus::midiNote, true, 0, 2,
          synthParameterIds(),
          { "Init", "Thick Bass", "Lead", "Brass", "Pluck", "Sub", "Squelch", "Warm Pad", "Techno Arp",
            "Filter Whistle", "Deep Ladder", "Sub Pressure", "Rubber Bass", "Rolling 16ths", "Funk Bass",
            "Clear Lead", "Singing Lead", "Square Lead", "Soft Sine Lead", "Deep Pluck Lead", "Glass Pluck",
            "Marimba", "Short Pluck", "Bell Pluck", "Felt Keys", "Analog Strings", "Wind Noise", "Laser Zap" },
          true },
        { "Tindervale Drive.vst3", "Tindervale Drive", "Tindervale Audio", "1.0.0", "Fx|Distortion", Stimulus::feedAudio, false, 2, 2,
          { "mode", "drive", "tone", "level", "mix", "bias", "lowkeep", "gate", "bits", "crushrate", "autolevel", "bypass" },
          { "Warm Tape", "Edge of Breakup", "Blues Crunch", "Fuzz Wall", "Broken Speaker", "Bass Grit", "Drum Smash", "8-Bit" },
          true },
        { "Tindervale Sweep.vst3", "Tindervale Sweep", "Tindervale Audio", "1.0.0", "Fx|Filter", Stimulus::feedAudio, false, 2, 2,
          { "mode", "cutoff", "resonance", "envelope", "sens", "sync", "rate", "depth", "shape", "drive", "mix", "output", "bypass" },
          { "Funk Quack", "Acid Squelch", "Slow Sweep", "Tempo Chop", "Telephone", "Dub Siren Lowpass", "Random Steps", "Thin Riser" },
          true },
    };
    return kBundles;
}

// The JUCE VST3 client names each parameter by a hash of its ID string, kept non-negative for
// hosts that read IDs as signed.
juce::String hostedParameterId (const std::string& id)
{
    const auto hash = static_cast<juce::uint32> (juce::String (id).hashCode()) & 0x7fffffffu;
    return juce::String (hash);
}

// gtest prints a parameter of a failed test; the bundle's name says enough.
void PrintTo (const BundleExpectation& e, std::ostream* os) { *os << e.bundle; }

// The parameters the JUCE client adds on its own after the product's: bypass, the program
// selector, and one per MIDI controller and channel through which hosts deliver controllers.
bool isWrapperParameter (juce::AudioProcessorParameter& p)
{
    const auto name = p.getName (100);
    return name == "Bypass" || name == "Program" || name.startsWith ("MIDI CC ");
}

class BundleHost : public ::testing::TestWithParam<BundleExpectation>
{
protected:
    void SetUp() override
    {
        const auto& e = GetParam();
        const auto path = juce::File (TINDER_VST3_DIR).getChildFile (e.bundle);
        ASSERT_TRUE (path.exists()) << path.getFullPathName();
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, path.getFullPathName());
        ASSERT_EQ (found.size(), 1);
        description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    // The product's own parameters: the first ones, before those the client adds (a product may
    // have a bypass of its own, named like the client's).
    static std::vector<juce::AudioProcessorParameter*> productParameters (juce::AudioPluginInstance& instance,
                                                                         const BundleExpectation& e)
    {
        const auto& all = instance.getParameters();
        const int count = std::min (all.size(), static_cast<int> (e.parameterIds.size()));
        return { all.begin(), all.begin() + count };
    }

    // What a host shows of each product parameter: its value and the text for it. The host
    // keeps the value it last sent, the product may hold a snapped step of it (an integer
    // parameter that the JUCE client reports as continuous), so values are compared loosely and
    // texts exactly.
    struct Shown
    {
        float value;
        juce::String text;
    };

    static std::vector<Shown> valuesOf (juce::AudioPluginInstance& instance, const BundleExpectation& e)
    {
        std::vector<Shown> values;
        for (auto* p : productParameters (instance, e))
            values.push_back ({ p->getValue(), p->getText (p->getValue(), 100) });
        return values;
    }

    // Renders numSamples with the bundle's stimulus starting at the first sample; returns every
    // output channel one after the other.
    static std::vector<float> play (juce::AudioPluginInstance& instance, const BundleExpectation& e,
                                    double sampleRate, int blockSize, int numSamples)
    {
        const int channels = std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
        const auto tone = tindertest::sine (static_cast<std::size_t> (numSamples), 440.0, sampleRate, 0.25f);
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (channels, blockSize);
        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int n = std::min (blockSize, numSamples - start);
            buffer.setSize (channels, n, false, false, true);
            buffer.clear();
            juce::MidiBuffer midi;
            if (e.stimulus == Stimulus::midiNote && start == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 0);
            if (e.stimulus == Stimulus::feedAudio)
                for (int ch = 0; ch < instance.getTotalNumInputChannels(); ++ch)
                    buffer.copyFrom (ch, 0, tone.data() + start, n);
            instance.processBlock (buffer, midi);
            for (int ch = 0; ch < instance.getTotalNumOutputChannels(); ++ch)
                out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n);
        }
        return out;
    }

    // Chooses a program, then sets every product parameter away from where that left it, so that
    // a restore that recalled the program would show. Stepped parameters get one of their steps:
    // the host keeps the value it sent, the product the step it snapped to.
    static void editInstance (juce::AudioPluginInstance& instance, const BundleExpectation& e, int program)
    {
        instance.setCurrentProgram (program);
        settle (instance, e);
        int i = 0;
        for (auto* p : productParameters (instance, e))
        {
            const int spread = i++ * 37;
            if (p->isDiscrete() && p->getNumSteps() > 1)
                p->setValueNotifyingHost (static_cast<float> (spread % p->getNumSteps()) / static_cast<float> (p->getNumSteps() - 1));
            else
                p->setValueNotifyingHost (static_cast<float> (spread % 100) / 99.0f);
        }
        settle (instance, e);
    }

    // Lets queued changes travel as they would in a running host: the JUCE client reports what a
    // program change did at the next audio block, and the host hands its own queue over to the
    // controller on a timer (or at once on a state call). Edits made before that report would be
    // overwritten by it.
    static void settle (juce::AudioPluginInstance& instance, const BundleExpectation& e)
    {
        play (instance, e, instance.getSampleRate() > 0 ? instance.getSampleRate() : 48000.0, 256, 256);
        juce::MemoryBlock unused;
        instance.getStateInformation (unused);
    }

    static juce::MemoryBlock stateOf (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock block;
        instance.getStateInformation (block);
        return block;
    }

    static void expectSameValues (const std::vector<Shown>& actual, const std::vector<Shown>& expected)
    {
        ASSERT_EQ (actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i)
        {
            EXPECT_EQ (actual[i].text, expected[i].text) << "parameter " << i;
            EXPECT_NEAR (actual[i].value, expected[i].value, 0.05f) << "parameter " << i;
        }
    }

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};
} // namespace

TEST_P (BundleHost, DescribesItselfAsTheProduct)
{
    const auto& e = GetParam();
    EXPECT_EQ (description.name, e.name);
    EXPECT_EQ (description.manufacturerName, e.vendor);
    EXPECT_EQ (description.version, e.version);
    EXPECT_EQ (description.category, e.category);
    EXPECT_EQ (description.isInstrument, e.stimulus == Stimulus::midiNote);
    EXPECT_EQ (description.numInputChannels, e.inputChannels);
    EXPECT_EQ (description.numOutputChannels, e.outputChannels);

    auto instance = load();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), e.name);
    EXPECT_EQ (instance->acceptsMidi(), e.midiInput);
    EXPECT_EQ (instance->getTotalNumInputChannels(), e.inputChannels);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), e.outputChannels);
}

TEST_P (BundleHost, ExposesItsParametersAndPrograms)
{
    const auto& e = GetParam();
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    const auto& all = instance->getParameters();
    ASSERT_GE (all.size(), static_cast<int> (e.parameterIds.size()));
    for (std::size_t i = 0; i < e.parameterIds.size(); ++i)
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (all[static_cast<int> (i)]);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getParameterID(), hostedParameterId (e.parameterIds[i])) << e.parameterIds[i];
    }
    for (int i = static_cast<int> (e.parameterIds.size()); i < all.size(); ++i)
        EXPECT_TRUE (isWrapperParameter (*all[i])) << "unexpected parameter " << all[i]->getName (100);

    ASSERT_EQ (instance->getNumPrograms(), static_cast<int> (e.programNames.size()));
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        EXPECT_EQ (instance->getProgramName (i), juce::String (e.programNames[static_cast<std::size_t> (i)])) << i;
}

TEST_P (BundleHost, RendersFiniteAudibleSoundAtEveryRateAndBlockSize)
{
    const auto& e = GetParam();
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto instance = load (rate, 1024);
        ASSERT_NE (instance, nullptr);
        for (int blockSize : { 32, 64, 128, 256, 333, 512, 1024 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (blockSize));
            instance->prepareToPlay (rate, blockSize);
            const auto out = play (*instance, e, rate, blockSize, static_cast<int> (0.25 * rate));
            instance->releaseResources();
            EXPECT_TRUE (tindertest::allFinite (out));
            EXPECT_GT (tindertest::peak (out), 1.0e-3f);
        }
    }
}

TEST_P (BundleHost, SavedStateRestoresIntoAFreshInstance)
{
    const auto& e = GetParam();
    auto saved = load();
    ASSERT_NE (saved, nullptr);
    saved->prepareToPlay (48000.0, 512);
    const int program = std::min (5, saved->getNumPrograms() - 1);
    editInstance (*saved, e, program);
    const auto state = stateOf (*saved);

    auto restored = load();
    ASSERT_NE (restored, nullptr);
    restored->prepareToPlay (48000.0, 512);
    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    expectSameValues (valuesOf (*restored, e), valuesOf (*saved, e));
    EXPECT_EQ (restored->getCurrentProgram(), saved->getCurrentProgram());
    EXPECT_EQ (restored->getCurrentProgram(), program);
}

// A host that saves, moves every parameter and restores must read back what it saved, parameter
// by parameter: it shows, stores in its own project and automates from those values. Before the
// save each parameter holds what the product can hold (a step of a stepped one); afterwards the
// host sends anything, a stepped parameter's off-step values included, which the product may keep
// as they came.
TEST_P (BundleHost, RestoreBringsEveryParameterBackAsTheHostReadsIt)
{
    const auto& e = GetParam();
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);
    const auto parameters = productParameters (*instance, e);

    juce::Random random (20261226);
    const auto scramble = [&] (bool onSteps) {
        for (std::size_t i = 0; i < parameters.size(); ++i)
        {
            auto* p = parameters[i];
            if (e.parameterIds[i] == "bypass" || ! p->isAutomatable())
                continue;
            float value = random.nextFloat();
            if (onSteps && p->isDiscrete() && p->getNumSteps() > 1)
                value = std::round (value * static_cast<float> (p->getNumSteps() - 1)) / static_cast<float> (p->getNumSteps() - 1);
            p->setValueNotifyingHost (value);
        }
        settle (*instance, e);
    };

    const int program = std::min (3, instance->getNumPrograms() - 1);
    instance->setCurrentProgram (program);
    settle (*instance, e);
    scramble (true);
    std::vector<float> saved;
    for (auto* p : parameters)
        saved.push_back (p->getValue());
    const auto state = stateOf (*instance);

    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        instance->setCurrentProgram ((program + 1 + round) % instance->getNumPrograms());
        settle (*instance, e);
        scramble (false);
        instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        for (std::size_t i = 0; i < parameters.size(); ++i)
            EXPECT_NEAR (parameters[i]->getValue(), saved[i], 0.1f) << e.parameterIds[i];
        EXPECT_EQ (instance->getCurrentProgram(), program);
    }
}

TEST_P (BundleHost, StateWithAProgramPastTheListKeepsItsValues)
{
    const auto& e = GetParam();
    if (! e.stateCarriesProgram)
        GTEST_SKIP() << "the state records no program";

    auto saved = load();
    ASSERT_NE (saved, nullptr);
    saved->prepareToPlay (48000.0, 512);
    editInstance (*saved, e, 3);
    const auto state = stateOf (*saved);

    // Rewrite the product's own state inside the host's wrapper with a program past the list.
    auto wrapper = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    ASSERT_NE (wrapper, nullptr);
    auto* component = wrapper->getChildByName ("IComponent");
    ASSERT_NE (component, nullptr);
    juce::MemoryBlock componentState;
    ASSERT_TRUE (componentState.fromBase64Encoding (component->getAllSubText()));
    auto productState = juce::AudioProcessor::getXmlFromBinary (componentState.getData(), static_cast<int> (componentState.getSize()));
    ASSERT_NE (productState, nullptr);
    productState->setAttribute ("program", static_cast<int> (e.programNames.size()) + 71);
    juce::MemoryBlock rewritten;
    juce::AudioProcessor::copyXmlToBinary (*productState, rewritten);
    component->deleteAllTextElements();
    component->addTextElement (rewritten.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (*wrapper, hostState);

    auto restored = load();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));

    // Counted as no program: the host must not clamp it to the last preset and recall that.
    expectSameValues (valuesOf (*restored, e), valuesOf (*saved, e));
    EXPECT_EQ (restored->getCurrentProgram(), 0);
}

TEST_P (BundleHost, RandomBytesAsStateChangeNothing)
{
    const auto& e = GetParam();
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);
    editInstance (*instance, e, 2);
    const auto before = valuesOf (*instance, e);
    const int programBefore = instance->getCurrentProgram();

    for (std::uint32_t seed : { 1u, 2u, 3u })
    {
        SCOPED_TRACE (seed);
        const auto noise = tindertest::noise (400, seed);
        const juce::MemoryBlock garbage (noise.data(), noise.size() * sizeof (float));

        // Once as the host's whole state, once as the product's own part of a well-formed one.
        instance->setStateInformation (garbage.getData(), static_cast<int> (garbage.getSize()));
        juce::XmlElement wrapper ("VST3PluginState");
        wrapper.createNewChildElement ("IComponent")->addTextElement (garbage.toBase64Encoding());
        juce::MemoryBlock hostState;
        juce::AudioProcessor::copyXmlToBinary (wrapper, hostState);
        instance->setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));

        expectSameValues (valuesOf (*instance, e), before);
        EXPECT_EQ (instance->getCurrentProgram(), programBefore);
        const auto out = play (*instance, e, 48000.0, 512, 4096);
        EXPECT_TRUE (tindertest::allFinite (out));
    }
}

INSTANTIATE_TEST_SUITE_P (Bundles, BundleHost, ::testing::ValuesIn (bundles()),
                          [] (const ::testing::TestParamInfo<BundleExpectation>& entry) {
                              return juce::String (entry.param.name).retainCharacters (
                                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789").toStdString();
                          });
