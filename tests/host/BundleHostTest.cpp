// Loads each built VST3 bundle through JUCE's own VST3 hosting, as a host would, and checks what
// the host sees: the factory description, parameters, programs, audio at the usual rates and
// block sizes, MIDI made from a moving host transport, and saved state. A product joins by adding
// its entry to kBundles.
#include "MovingPlayHead.h"
#include "PulseParameters.h"
#include "Signals.h"
#include "SynthParameters.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
enum class Stimulus
{
    midiNote,      // an instrument: play a note
    feedAudio,     // an effect: feed it a tone
    hostTransport, // a generator: it plays MIDI from the host's transport and makes no sound
};

// A run of the host's transport from a position, and the note-ons on channel 1 (sample, note)
// that its first bar must bring, at 48 kHz in blocks of 512.
struct TransportCase
{
    tindertest::MovingPlayHead::Transport transport;
    std::vector<std::pair<juce::int64, int>> noteOns;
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
    int stimulusNote = 60;    // the note an instrument is played with
    std::vector<TransportCase> transportCases = {}; // what a moving transport must make come out
};

std::vector<std::string> synthParameterIds()
{
    return { kSynthParameterIds.begin(), kSynthParameterIds.end() };
}

std::vector<std::string> pulseParameterIds()
{
    return { pulse::kParameterIds.begin(), pulse::kParameterIds.end() };
}

// Five per drum voice ("v0Tune" .. "v7Pan"), then the kit's own.
std::vector<std::string> drumParameterIds()
{
    std::vector<std::string> ids;
    for (int voice = 0; voice < 8; ++voice)
        for (const char* suffix : { "Tune", "Decay", "Tone", "Level", "Pan" })
            ids.push_back (("v" + juce::String (voice) + suffix).toStdString());
    for (const char* id : { "swing", "accent", "drive", "volume", "sequencer" })
        ids.push_back (id);
    return ids;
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
        { "Tindervale Spring.vst3", "Tindervale Spring", "Tindervale Audio", "1.0.0", "Fx|Reverb", Stimulus::feedAudio, false, 2, 2,
          { "type", "decay", "predelay", "tone", "mod", "lowcut", "width", "mix", "output", "freeze", "bypass" },
          { "Surf Spring", "Studio Plate", "Small Room", "Big Hall", "Shimmer Up", "Frozen Pad", "Cave", "Gated 80s" },
          true },
        { "Tindervale Echo.vst3", "Tindervale Echo", "Tindervale Audio", "1.0.0", "Fx|Delay", Stimulus::feedAudio, false, 2, 2,
          { "mode", "sync", "time", "feedback", "tone", "wow", "width", "mix", "output", "hold", "bypass" },
          { "Slapback", "Dub Echo", "Clean Quarter", "Ping-Pong Eighths", "Triplet Groove", "Tape Wash", "Runaway", "Doubler" },
          true },
        { "Tindervale Pulse.vst3", "Tindervale Pulse", "Tindervale Audio", "1.0.0", "Instrument|Generator", Stimulus::hostTransport, true, 0, 2,
          pulseParameterIds(), {}, false, 60, // a single program: the client offers hosts no program list
          {
              // The seed-1 melody from the song start: a sixteenth every 6000 samples.
              { { .bpm = 120.0 },
                { { 0, 64 }, { 6000, 55 }, { 12000, 55 }, { 24000, 57 }, { 36000, 55 }, { 48000, 64 }, { 60000, 55 },
                  { 72000, 57 }, { 84000, 57 } } },
              // Bar 2 of 3/4 at 90 bpm (sixteenths of 8000 samples) in chord VI: two scale steps lower.
              { { .bpm = 90.0, .numerator = 3, .denominator = 4, .ppq = 3.0 },
                { { 0, 53 }, { 16000, 53 }, { 32000, 60 }, { 40000, 52 }, { 48000, 52 }, { 64000, 53 }, { 80000, 52 } } },
              { { .bpm = 120.0, .playing = false }, {} },
          } },
        { "Tindervale Drums.vst3", "Tindervale Drums", "Tindervale Audio", "1.0.0", "Instrument|Drum", Stimulus::midiNote, true, 0, 2,
          // Its one program is no list a host is shown.
          drumParameterIds(), {}, false, 36 },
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

// A host's saved state with the product's own state inside it rewritten by edit; empty when the
// state does not have the shape the JUCE host writes.
juce::MemoryBlock rewriteProductState (const juce::MemoryBlock& hostState, const std::function<void (juce::XmlElement&)>& edit)
{
    auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    auto* component = wrapper != nullptr ? wrapper->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock componentState;
    if (component == nullptr || ! componentState.fromBase64Encoding (component->getAllSubText()))
        return {};
    auto product = juce::AudioProcessor::getXmlFromBinary (componentState.getData(), static_cast<int> (componentState.getSize()));
    if (product == nullptr)
        return {};
    edit (*product);
    juce::MemoryBlock rewritten;
    juce::AudioProcessor::copyXmlToBinary (*product, rewritten);
    component->deleteAllTextElements();
    component->addTextElement (rewritten.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*wrapper, result);
    return result;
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
                midi.addEvent (juce::MidiMessage::noteOn (1, e.stimulusNote, 0.9f), 0);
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
    EXPECT_EQ (description.isInstrument, e.stimulus != Stimulus::feedAudio);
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
            if (e.stimulus == Stimulus::hostTransport)
            {
                // Notes, and silence.
                tindertest::MovingPlayHead head (rate, {});
                const auto out = tindertest::renderBlocks (*instance, head, blockSize, static_cast<int> (0.25 * rate));
                instance->releaseResources();
                EXPECT_FALSE (out.midi.empty());
                for (const auto& channel : out.audio)
                    EXPECT_EQ (tindertest::peak (channel), 0.0f);
                continue;
            }
            const auto out = play (*instance, e, rate, blockSize, static_cast<int> (0.25 * rate));
            instance->releaseResources();
            EXPECT_TRUE (tindertest::allFinite (out));
            EXPECT_GT (tindertest::peak (out), 1.0e-3f);
        }
    }
}

TEST_P (BundleHost, FollowsAMovingHostTransport)
{
    const auto& e = GetParam();
    if (e.transportCases.empty())
        GTEST_SKIP() << "plays nothing from the transport alone";

    for (const auto& c : e.transportCases)
    {
        SCOPED_TRACE (juce::String (c.transport.bpm) + " bpm " + juce::String (c.transport.numerator) + "/"
                      + juce::String (c.transport.denominator) + " from " + juce::String (c.transport.ppq)
                      + (c.transport.playing ? "" : " stopped"));
        auto instance = load (48000.0, 512);
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (48000.0, 512);
        tindertest::MovingPlayHead head (48000.0, c.transport);
        const double bar = 4.0 * c.transport.numerator / c.transport.denominator;
        const auto samples = static_cast<juce::int64> (bar * 60.0 / c.transport.bpm * 48000.0);
        const auto out = tindertest::renderBlocks (*instance, head, 512, samples);
        instance->releaseResources();

        std::vector<std::pair<juce::int64, int>> noteOns;
        for (const auto& m : out.midi)
        {
            if (m.message.isNoteOn())
            {
                EXPECT_EQ (m.message.getChannel(), 1);
                noteOns.emplace_back (m.sample, m.message.getNoteNumber());
            }
        }
        EXPECT_EQ (noteOns, c.noteOns);
    }
}

TEST_P (BundleHost, SavedStateRestoresIntoAFreshInstance)
{
    const auto& e = GetParam();
    auto saved = load();
    ASSERT_NE (saved, nullptr);
    saved->prepareToPlay (48000.0, 512);
    const int program = std::clamp (saved->getNumPrograms() - 1, 0, 5);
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

    const int program = std::clamp (instance->getNumPrograms() - 1, 0, 3);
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
        instance->setCurrentProgram ((program + 1 + round) % std::max (1, instance->getNumPrograms()));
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
    const auto hostState = rewriteProductState (state, [&] (juce::XmlElement& product) {
        product.setAttribute ("program", static_cast<int> (e.programNames.size()) + 71);
    });
    ASSERT_FALSE (hostState.isEmpty());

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

namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadBundle (const char* bundle, double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, juce::File (TINDER_VST3_DIR).getChildFile (bundle).getFullPathName());
    if (found.size() != 1)
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
}

} // namespace

// The Drums machine follows a running host transport: its "Techno" pattern, played by the
// sequencer, gives exactly the audio of the same hits sent as MIDI notes on the samples where
// the steps fall (a step is 6000 samples at 120 bpm and 48 kHz). Accent 0 plays every hit at
// full velocity, as the notes are.
TEST (DrumsBundle, TechnoStepsSoundOnTheirSamplesUnderAMovingTransport)
{
    static const char* const techno[] { "X...X...X...X...", "................", "....X.......X...", "........x.....x.",
                                        "x.X.x.X.x.X.x.X.", "..X...X...X...X.", "................", "xxxxxxxxxxxxxxxx" };
    static const int notes[] { 36, 38, 39, 37, 42, 46, 41, 69 }; // one per track, in voice order
    juce::String pattern;
    for (const auto* row : techno)
        for (const char* cell = row; *cell != 0; ++cell)
            pattern << (*cell == 'X' ? "2" : *cell == 'x' ? "1" : "0");
    ASSERT_EQ (pattern.length(), 128);

    constexpr double rate = 48000.0;
    constexpr int stepSamples = 6000;
    constexpr juce::int64 length = 2 * 16 * stepSamples; // two bars
    for (const int blockSize : { 441, 512 })
        for (const auto mode : { tindertest::MovingPlayHead::Position::fromSamples, tindertest::MovingPlayHead::Position::runningSum })
        {
            SCOPED_TRACE ("blocks of " + std::to_string (blockSize) + (mode == tindertest::MovingPlayHead::Position::fromSamples ? ", position from samples" : ", running sum"));
            auto sequenced = loadBundle ("Tindervale Drums.vst3", rate, blockSize);
            auto played = loadBundle ("Tindervale Drums.vst3", rate, blockSize);
            ASSERT_TRUE (sequenced != nullptr && played != nullptr);
            for (auto* instance : { sequenced.get(), played.get() })
            {
                juce::MemoryBlock state;
                instance->getStateInformation (state);
                const auto withTechno = rewriteProductState (state, [&] (juce::XmlElement& xml) {
                    xml.setAttribute ("pattern", pattern);
                    xml.setAttribute ("patternIndex", 1);
                    for (auto* param : xml.getChildIterator())
                        if (param->getStringAttribute ("id") == "accent")
                            param->setAttribute ("value", 0.0);
                });
                ASSERT_FALSE (withTechno.isEmpty());
                instance->setStateInformation (withTechno.getData(), static_cast<int> (withTechno.getSize()));
                instance->prepareToPlay (rate, blockSize);
            }

            tindertest::MovingPlayHead running (rate, { .bpm = 120.0 }, mode);
            const auto fromPattern = tindertest::renderBlocks (*sequenced, running, blockSize, length);

            tindertest::MovingPlayHead stopped (rate, { .bpm = 120.0, .playing = false }, mode);
            const auto fromNotes = tindertest::renderBlocks (*played, stopped, blockSize, length,
                [&] (juce::MidiBuffer& midi, juce::int64 blockStart, int n) {
                    for (juce::int64 step = (blockStart + stepSamples - 1) / stepSamples; step * stepSamples < blockStart + n; ++step)
                        for (int track = 0; track < 8; ++track)
                            if (techno[track][step % 16] != '.')
                                midi.addEvent (juce::MidiMessage::noteOn (10, notes[track], static_cast<juce::uint8> (127)),
                                               static_cast<int> (step * stepSamples - blockStart));
                });

            ASSERT_EQ (fromPattern.audio.size(), 2u);
            EXPECT_GT (tindertest::peak (fromPattern.audio[0]), 0.1f);
            for (std::size_t ch = 0; ch < 2; ++ch)
            {
                const auto& a = fromPattern.audio[ch];
                const auto& b = fromNotes.audio[ch];
                ASSERT_EQ (a.size(), b.size());
                std::size_t firstDifference = a.size();
                for (std::size_t i = 0; i < a.size() && firstDifference == a.size(); ++i)
                    if (a[i] != b[i])
                        firstDifference = i;
                EXPECT_EQ (firstDifference, a.size()) << "channel " << ch << ": first differs at sample " << firstDifference;
            }
        }
}

// A pattern edited away from every preset (cells set one by one, as the step grid sets them)
// is part of the state a host keeps: saved by one hosted instance, restored into another and
// saved again, it comes back cell for cell, with the pattern box's index.
TEST (DrumsBundle, AnEditedPatternSurvivesAHostRoundTrip)
{
    juce::String edited;
    for (int cell = 0; cell < 128; ++cell)
        edited << juce::String ((cell * 7 + cell / 16) % 3);

    auto first = loadBundle ("Tindervale Drums.vst3", 48000.0, 512);
    auto second = loadBundle ("Tindervale Drums.vst3", 48000.0, 512);
    ASSERT_TRUE (first != nullptr && second != nullptr);
    juce::MemoryBlock fresh;
    first->getStateInformation (fresh);
    const auto withEdits = rewriteProductState (fresh, [&] (juce::XmlElement& xml) {
        xml.setAttribute ("pattern", edited);
        xml.setAttribute ("patternIndex", 5);
    });
    ASSERT_FALSE (withEdits.isEmpty());
    first->setStateInformation (withEdits.getData(), static_cast<int> (withEdits.getSize()));

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    second->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    juce::MemoryBlock again;
    second->getStateInformation (again);

    juce::String pattern;
    int index = -1;
    rewriteProductState (again, [&] (juce::XmlElement& xml) {
        pattern = xml.getStringAttribute ("pattern");
        index = xml.getIntAttribute ("patternIndex", -1);
    });
    EXPECT_EQ (pattern, edited);
    EXPECT_EQ (index, 5);
}

INSTANTIATE_TEST_SUITE_P (Bundles, BundleHost, ::testing::ValuesIn (bundles()),
                          [] (const ::testing::TestParamInfo<BundleExpectation>& entry) {
                              return juce::String (entry.param.name).retainCharacters (
                                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789").toStdString();
                          });
