// The processor's per-block work: MIDI timing and controllers, the effects on stereo and mono
// buses, what it publishes, and how it copes with hosts that misbehave.
#include "AllocationCounter.h"
#include "EffectLanes.h"
#include "FakePlayHead.h"
#include "Signals.h"
#include "SynthRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using namespace synthtest;

namespace
{
// A view of the half-open range from..to. It copies nothing, so the samples must outlive it, and
// from must not exceed to or the unsigned length wraps round.
std::span<const float> part (const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    return std::span<const float> (samples).subspan (from, to - from);
}

// One audible oscillator with no filtering, drift or modulation of its own, so its pitch can be
// read from zero crossings.
void cleanPatch (TindervaleProcessor& processor)
{
    setPlain (processor, "osc1Wave", 0.0f);
    setPlain (processor, "osc1Level", 1.0f);
    setPlain (processor, "osc2Level", 0.0f);
    setPlain (processor, "osc3Level", 0.0f);
    setPlain (processor, "drift", 0.0f);
    // The open cutoff, together with no emphasis, contour or key tracking, keeps the filter from
    // shaping the wave or moving with the note.
    setPlain (processor, "cutoff", 18000.0f);
    setPlain (processor, "emphasis", 0.0f);
    setPlain (processor, "contour", 0.0f);
    setPlain (processor, "keyTrack", 0.0f);
    // Full sustain holds the level steady for as long as the key is down, so late stretches of a
    // render can be measured as well as early ones.
    setPlain (processor, "aSustain", 1.0f);
}

// Everything switched on: eight voices, all oscillators, noise, modulation, echo and spring.
void busyPatch (TindervaleProcessor& processor)
{
    // The chords and dense events of the tests need the polyphonic mode, and a fault in any one
    // stage can only show if that stage is running.
    setPlain (processor, "voiceMode", 1.0f);
    setPlain (processor, "osc3Level", 0.7f);
    setPlain (processor, "noise", 0.4f);
    setPlain (processor, "noiseColor", 1.0f);
    setPlain (processor, "modAmount", 0.5f);
    setPlain (processor, "emphasis", 0.8f);
    setPlain (processor, "dlyOn", 1.0f);
    setPlain (processor, "dlyFeedback", 0.8f);
    setPlain (processor, "rvbOn", 1.0f);
    setPlain (processor, "rvbMix", 0.6f);
}

// All notes carry the same sample position, and they keep the order of the list when they enter
// the MIDI buffer.
std::vector<TimedEvent> chord (int at, std::initializer_list<int> notes)
{
    std::vector<TimedEvent> events;
    for (int note : notes)
        events.push_back ({ noteOn (note, 0.8f), at });
    return events;
}
} // namespace

TEST (TindervaleProcessor, DescribesItselfToTheHost)
{
    TindervaleProcessor processor;
    EXPECT_EQ (processor.getName(), "Tindervale");
    EXPECT_EQ (processor.getTailLengthSeconds(), 4.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);

    struct Case
    {
        juce::AudioChannelSet output;
        bool supported;
    };
    // Mono and stereo are the whole offer. A disabled output is refused as well, not just layouts
    // that are too wide.
    const Case cases[] = {
        { juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::disabled(), false },
    };
    for (const auto& c : cases)
    {
        // No input bus is added, which matches the processor's own zero inputs and leaves the
        // output set as the only thing that decides.
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported) << c.output.getDescription();
    }
}

TEST (TindervaleProcessor, EveryEventTakesEffectAtItsOwnSample)
{
    struct Case
    {
        int eventSample;
        int firstSound;
    };
    // Events stamped outside the block take effect at its first or last sample.
    const Case cases[] = { { 100, 100 }, { 0, 0 }, { 511, 511 }, { 512, 511 }, { 600, 511 }, { -20, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.eventSample);
        // A fresh rig for each case, since a voice left over from the one before would break the
        // silence expected ahead of the note.
        Rig rig;
        const auto buffer = rig.processOne (512, { { noteOn (60), c.eventSample } });
        const auto* left = buffer.getReadPointer (0);
        const auto* right = buffer.getReadPointer (1);
        // Silence before the note must be exact zeros. For the event at 600 this covers samples 0
        // to 510, and for the one at -20 the loop does not run at all. An early start fails here,
        // a late one on the next check.
        for (int i = 0; i < c.firstSound; ++i)
            ASSERT_EQ (left[i], 0.0f) << "sample " << i;
        EXPECT_NE (left[c.firstSound], 0.0f);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (left[i], right[i]) << "sample " << i;
        EXPECT_EQ (rig.processor.activeVoices.load(), 1);
    }
}

TEST (TindervaleProcessor, NotesAtTheSameSampleAreAllTakenBeforeRendering)
{
    Rig rig;
    setPlain (rig.processor, "voiceMode", 1.0f);
    rig.processOne (64);
    const auto buffer = rig.processOne (512, chord (200, { 60, 64, 67 }));
    // With a threshold of zero this finds the first sample that is not silent. The voice count
    // then shows that all three notes were taken, not just the first.
    EXPECT_EQ (tindertest::firstAbove ({ buffer.getReadPointer (0), 512 }, 0.0f), 200u);
    EXPECT_EQ (rig.processor.activeVoices.load(), 3);
}

TEST (TindervaleProcessor, HowTheHostSplitsBlocksDoesNotChangeTheSound)
{
    // The mix crosses many kinds of state: key 60 is released without the pedal, key 64 is let go
    // at 3600 while the pedal holds it until 5000, and key 67 sounds until all notes off at 6000.
    // The wheel and the modulation move in between.
    const std::vector<TimedEvent> events = {
        { noteOn (60, 0.9f), 100 },
        { noteOn (64, 0.5f), 1000 },
        { juce::MidiMessage::pitchWheel (1, 12000), 2000 },
        { controller (1, 90), 2500 },
        { noteOff (60), 3000 },
        { controller (64, 127), 3500 },
        { noteOff (64), 3600 },
        { noteOn (67), 4000 },
        { controller (64, 0), 5000 },
        { controller (123, 0), 6000 },
    };

    // The prepared size stays at 512 and only the size of the rendered blocks varies. The
    // reference of 8192 samples therefore also runs a block far longer than announced.
    const auto renderWith = [&] (int blockSize) {
        Rig rig (48000.0, 512);
        busyPatch (rig.processor);
        return rig.render (8192, events, blockSize);
    };

    const auto reference = renderWith (8192);
    // Without this, two silent renders would count as a match.
    ASSERT_GT (tindertest::peak (reference), 0.01f);
    // These sizes put the events at different places inside a block. At 100 the first note falls
    // on the start of the second block, and at 37 the render ends with a short block of 15
    // samples. At 1 each event has a block of its own.
    for (int blockSize : { 512, 100, 37, 1 })
    {
        SCOPED_TRACE (blockSize);
        const auto split = renderWith (blockSize);
        ASSERT_EQ (split.size(), reference.size());
        // The comparison is exact, so a smoother, LFO or effect that advanced once per block
        // instead of by samples would fail it.
        for (std::size_t i = 0; i < split.size(); ++i)
            ASSERT_EQ (split[i], reference[i]) << "sample " << i;
    }
}

TEST (TindervaleProcessor, MonoBusIsTheMeanOfBothEffectSides)
{
    const auto events = chord (50, { 48, 55, 60 });
    // The mono processor announces short blocks and then gets longer ones, so its effects run in
    // chunks; the result must not show it.
    Rig stereo (48000.0, 2048, 2);
    Rig mono (48000.0, 64, 1);
    for (auto* rig : { &stereo, &mono })
        busyPatch (rig->processor);

    // Twelve blocks are 24576 samples, about half a second at 48 kHz, so the check runs well past
    // the onset. The chord goes in with the first block only and keeps sounding, as nothing
    // releases it.
    for (int block = 0; block < 12; ++block)
    {
        const auto blockEvents = block == 0 ? events : std::vector<TimedEvent> {};
        const auto s = stereo.processOne (2048, blockEvents);
        const auto m = mono.processOne (2048, blockEvents);
        for (int i = 0; i < 2048; ++i)
        {
            // Because the match must be exact, the mean has to be formed in float and in this way:
            // add the two sides, then halve.
            const float mean = (s.getSample (0, i) + s.getSample (1, i)) * 0.5f;
            ASSERT_EQ (m.getSample (0, i), mean) << "block " << block << " sample " << i;
        }
    }
    // The two sides of the effects differ, so the mean is not just the left side.
    const auto s = stereo.processOne (2048);
    // This is one more block after the loop, taken from the stereo rig alone.
    EXPECT_GT (std::abs (s.getSample (0, 1000) - s.getSample (1, 1000)), 0.0f);
}

TEST (TindervaleProcessor, PublishesSoundingVoicesAndTheBlockLevel)
{
    Rig rig;
    setPlain (rig.processor, "voiceMode", 1.0f);
    const auto buffer = rig.processOne (512, chord (0, { 60, 63, 67, 70 }));
    EXPECT_EQ (rig.processor.activeVoices.load(), 4);

    // The level is the root mean square over both channels: the two squares are averaged per
    // sample, then the root is taken over the block. A steady 0.2 on the left with silence on the
    // right would give the root of 0.02, about 0.141.
    double sum = 0.0;
    for (int i = 0; i < 512; ++i)
        sum += (std::pow (buffer.getSample (0, i), 2.0) + std::pow (buffer.getSample (1, i), 2.0)) * 0.5;
    EXPECT_GT (rig.processor.outputLevel.load(), 0.0f);
    EXPECT_NEAR (rig.processor.outputLevel.load(), std::sqrt (sum / 512.0), 1.0e-6);

    // A block without samples has no mean to take. It must publish 0 instead of dividing by zero
    // or leaving the last level standing.
    rig.processOne (0);
    EXPECT_EQ (rig.processor.outputLevel.load(), 0.0f);
}

TEST (TindervaleProcessor, AllSoundOffCutsAtOnceAllNotesOffReleases)
{
    struct Case
    {
        int controllerNumber;
        bool soundingAfterTheBlock;
    };
    // In MIDI, controller 120 is all sound off and 123 is all notes off.
    const Case cases[] = { { 120, false }, { 123, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.controllerNumber);
        Rig rig;
        setPlain (rig.processor, "voiceMode", 1.0f);
        rig.processOne (512, chord (0, { 60, 64 }));
        rig.processOne (512, { { controller (c.controllerNumber, 0), 10 } });
        // The message comes at sample 10 and the block ends about 10 ms later. That is well inside
        // the release, so only the voices cut by controller 120 can be gone by now.
        EXPECT_EQ (rig.processor.activeVoices.load() > 0, c.soundingAfterTheBlock);

        // Released voices end with their 0.2 s release; nothing holds on.
        rig.render (rig.seconds (0.5));
        EXPECT_EQ (rig.processor.activeVoices.load(), 0);
    }
}

TEST (TindervaleProcessor, SustainPedalHoldsReleasedKeysUntilItIsLifted)
{
    struct Case
    {
        const char* what;
        bool pedalDown;
        int soundingAfterKeyUp;
    };
    const Case cases[] = { { "pedal down", true, 2 }, { "no pedal", false, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        setPlain (rig.processor, "voiceMode", 1.0f);
        // The pedal goes down at sample 10 and the keys come up at 20. The pedal must come first,
        // since it can hold only keys that are released while it is down.
        std::vector<TimedEvent> events = chord (0, { 60, 67 });
        if (c.pedalDown)
            events.push_back ({ controller (64, 100), 10 });
        events.push_back ({ noteOff (60), 20 });
        events.push_back ({ noteOff (67), 20 });
        // 0.6 s is three times the release, so without the pedal both voices have ended by the
        // time they are counted.
        rig.render (rig.seconds (0.6), events);
        EXPECT_EQ (rig.processor.activeVoices.load(), c.soundingAfterKeyUp);

        // 63 is the highest value that counts as pedal up, where 100 above counted as down. The
        // extra half second then lets the released voices fade out.
        rig.render (rig.seconds (0.1), { { controller (64, 63), 0 } });
        rig.render (rig.seconds (0.5));
        EXPECT_EQ (rig.processor.activeVoices.load(), 0);
    }
}

// The expected pitch follows from the wheel's distance to its centre at 8192. A wheel of 12288 is
// half of the way up, so a range of 7 gives 3.5 semitones. A wheel of 0 with a range of 12 is a
// full octave down, from 220 to 110 Hz.
TEST (TindervaleProcessor, PitchWheelBendsByTheBendRange)
{
    struct Case
    {
        int wheel;
        int bendRange;
        double expectedHz;
    };
    // Note 57 is 220 Hz; the wheel's top is one step short of a full bend.
    const Case cases[] = {
        { 8192, 2, 220.0 },
        { 16383, 2, 220.0 * std::pow (2.0, 2.0 * 8191.0 / 8192.0 / 12.0) },
        { 0, 2, 220.0 * std::pow (2.0, -2.0 / 12.0) },
        { 0, 12, 110.0 },
        { 12288, 7, 220.0 * std::pow (2.0, 3.5 / 12.0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.wheel) + " over " + juce::String (c.bendRange));
        Rig rig;
        cleanPatch (rig.processor);
        setPlain (rig.processor, "bendRange", static_cast<float> (c.bendRange));
        // The wheel event stands before the note at the same sample, so the bend is already set
        // when the note starts.
        const auto out = rig.render (rig.seconds (0.6), { { juce::MidiMessage::pitchWheel (1, c.wheel), 0 }, { noteOn (57), 0 } });
        // Past the 5 ms smoothing of the bend.
        const double hz = zeroCrossingRate (part (out, 4800, out.size()), rig.rate);
        // 0.3 percent is about 5 cents, or 0.66 Hz at 220 Hz, far less than the 6 percent of a
        // semitone.
        EXPECT_NEAR (hz, c.expectedHz, c.expectedHz * 0.003);
    }
}

TEST (TindervaleProcessor, ModWheelAddsTheLfo)
{
    struct Case
    {
        int wheel;
        bool vibrato;
    };
    const Case cases[] = { { 0, false }, { 127, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.wheel);
        Rig rig;
        cleanPatch (rig.processor);
        setPlain (rig.processor, "modPitch", 1.0f);  // +-12 semitones at full modulation
        // With the filter left out of the modulation, the pitch is the only thing the LFO can
        // move.
        setPlain (rig.processor, "modFilter", 0.0f);
        setPlain (rig.processor, "lfoRate", 2.0f);
        const auto out = rig.render (rig.seconds (1.0), { { controller (1, c.wheel), 0 }, { noteOn (57), 0 } });

        // Pitch in 50 ms windows over one LFO cycle.
        double lowest = 1.0e9, highest = 0.0;
        // Leaves out the first 100 ms, then takes 18 windows of 2400 samples. At 220 Hz a window
        // holds about 11 periods, enough for zeroCrossingRate to average over.
        for (std::size_t start = 4800; start + 2400 <= out.size(); start += 2400)
        {
            const double hz = zeroCrossingRate (part (out, start, start + 2400), rig.rate);
            lowest = std::min (lowest, hz);
            highest = std::max (highest, hz);
        }
        if (c.vibrato)
        {
            // Twelve semitones each way could reach 110 to 440 Hz, a ratio of 4. Each window
            // averages over part of the sweep and so flattens its extremes, which is why the bound
            // is lower.
            EXPECT_GT (highest / lowest, 2.0);
        }
        else
        {
            // 3 percent is about half a semitone and allows for the coarse measurement in short
            // windows.
            EXPECT_LT (highest / lowest, 1.03);
        }
    }
}

TEST (TindervaleProcessor, CopesWithHostsThatMisbehave)
{
    struct Case
    {
        const char* what;
        // Stands for whatever the host does before its first block, including nothing at all. That
        // is why this test builds a bare processor and not a Rig, which would prepare it properly.
        std::function<void (TindervaleProcessor&)> setUp;
        int channels;
        int blockSize;
        bool sounds; // a note played in the block is heard
    };
    // Unusable rates lead to silence, while odd block sizes still have to play. The mono rows pass
    // a buffer of one channel to a processor that is still laid out for stereo.
    const Case cases[] = {
        { "process before prepare", [] (TindervaleProcessor&) {}, 2, 512, false },
        { "rate 0", [] (TindervaleProcessor& p) { p.prepareToPlay (0.0, 512); }, 2, 512, false },
        { "negative rate", [] (TindervaleProcessor& p) { p.prepareToPlay (-44100.0, 512); }, 2, 512, false },
        { "NaN rate", [] (TindervaleProcessor& p) { p.prepareToPlay (std::numeric_limits<double>::quiet_NaN(), 512); }, 2, 512, false },
        { "rate beyond any interface", [] (TindervaleProcessor& p) { p.prepareToPlay (1.0e12, 512); }, 2, 512, false },
        { "rate far below any audio", [] (TindervaleProcessor& p) { p.prepareToPlay (1.0e-300, 512); }, 2, 512, false },
        { "no block size announced", [] (TindervaleProcessor& p) { p.prepareToPlay (48000.0, 0); }, 2, 4096, true },
        { "block far longer than announced", [] (TindervaleProcessor& p) { p.prepareToPlay (48000.0, 32); }, 2, 8192, true },
        { "mono, block far longer than announced", [] (TindervaleProcessor& p) { p.prepareToPlay (48000.0, 32); }, 1, 8192, true },
        { "mono, enormous block size announced", [] (TindervaleProcessor& p) { p.prepareToPlay (48000.0, std::numeric_limits<int>::max()); }, 1, 512, true },
        { "three channels", [] (TindervaleProcessor& p) { p.prepareToPlay (48000.0, 512); }, 3, 512, true },
        { "no channels", [] (TindervaleProcessor& p) { p.prepareToPlay (48000.0, 512); }, 0, 512, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TindervaleProcessor processor;
        // Echo and spring are switched on before the preparation, so that their buffers also meet
        // the strange rates and block sizes.
        setPlain (processor, "dlyOn", 1.0f);
        setPlain (processor, "rvbOn", 1.0f);
        c.setUp (processor);

        // A new AudioBuffer is not cleared, so even the silent cases pass only if the processor
        // writes over what it was given.
        juce::AudioBuffer<float> buffer (c.channels, c.blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (noteOn (60), 0);
        processor.processBlock (buffer, midi);
        // The events are used up in every case, also where the processor stays silent, so none is
        // passed on to the host.
        EXPECT_TRUE (midi.isEmpty());

        bool heard = false;
        for (int ch = 0; ch < c.channels; ++ch)
        {
            const std::span<const float> samples (buffer.getReadPointer (ch), static_cast<std::size_t> (c.blockSize));
            EXPECT_TRUE (tindertest::allFinite (samples));
            if (ch < 2)
            {
                heard = heard || tindertest::peak (samples) > 0.0f;
            }
            else
            {
                EXPECT_EQ (tindertest::peak (samples), 0.0f) << "channels from the third on stay silent";
            }
        }
        // With no channels the loop above never runs and nothing counts as heard, so that row
        // mainly shows that the call returns.
        EXPECT_EQ (heard, c.sounds);
    }
}

// A host that re-prepares at a rate the synthesizer refuses gets silence; the ACTIVE lamp must
// go out with it rather than keep showing the voices of the last block that sounded.
TEST (TindervaleProcessor, ActiveLampGoesOutWhenAPreparationIsRefused)
{
    Rig rig;
    rig.processOne (512, { { noteOn (60), 0 } });
    // The lamp has to be lit first, or its going out would prove nothing.
    ASSERT_EQ (rig.processor.activeVoices.load(), 1);
    rig.processor.prepareToPlay (0.0, 512);
    // Both values are read after one more block, so it does not matter whether the refused
    // preparation or the silent block resets them.
    rig.processOne (512);
    EXPECT_EQ (rig.processor.activeVoices.load(), 0);
    EXPECT_EQ (rig.processor.outputLevel.load(), 0.0f);
}

TEST (TindervaleProcessor, EventsInAnEmptyBlockSoundFromTheNextOne)
{
    Rig rig;
    rig.processOne (0, { { noteOn (60), 0 } });
    EXPECT_EQ (rig.processor.outputLevel.load(), 0.0f);
    const auto buffer = rig.processOne (256);
    // The note must sound from the very first sample, which shows that the event was applied in
    // the empty block and neither dropped nor delayed.
    EXPECT_NE (buffer.getSample (0, 0), 0.0f);
}

TEST (TindervaleProcessor, NonFiniteValuesNeverReachTheOutput)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    // Writes straight into the stored values behind the parameters, so no range conversion on the
    // host's side can filter the number first.
    const auto everyRawValue = [] (float value) {
        return [value] (Rig& rig, tindertest::FakePlayHead&) {
            for (const auto* id : kSynthParameterIds)
                rig.processor.parameters.getRawParameterValue (id)->store (value);
        };
    };
    const auto stateWithValues = [] (const char* text) {
        return [text] (Rig& rig, tindertest::FakePlayHead&) {
            // The root tag has to be the accepted one, or the whole state would be refused and the
            // bad values would never arrive.
            juce::XmlElement xml ("TINDERVALE");
            for (const auto* id : kSynthParameterIds)
            {
                auto* param = xml.createNewChildElement ("PARAM");
                param->setAttribute ("id", id);
                param->setAttribute ("value", text);
            }
            juce::MemoryBlock blob;
            juce::AudioProcessor::copyXmlToBinary (xml, blob);
            rig.processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        };
    };
    // The processor is given a pointer to the play head, so the head must stay alive until the
    // pointer is cleared at the end of the case.
    const auto tempo = [] (double bpm) {
        return [bpm] (Rig& rig, tindertest::FakePlayHead& head) {
            head.set ({ bpm, 4, 4, true, 0.0 });
            rig.processor.setPlayHead (&head);
        };
    };

    struct Case
    {
        const char* what;
        std::function<void (Rig&, tindertest::FakePlayHead&)> inject;
        bool nanInput = false;
    };
    const Case cases[] = {
        { "NaN in the host's buffer", [] (Rig&, tindertest::FakePlayHead&) {}, true },
        { "every parameter set to NaN by the host", [] (Rig& rig, tindertest::FakePlayHead&) {
              for (auto* p : rig.processor.getParameters())
                  p->setValueNotifyingHost (nan); } },
        { "every raw value NaN", everyRawValue (nan) },
        { "every raw value +inf", everyRawValue (inf) },
        { "every raw value -inf", everyRawValue (-inf) },
        { "saved state of NaNs", stateWithValues ("nan") },
        { "saved state of infinities", stateWithValues ("inf") },
        { "NaN tempo", tempo (std::numeric_limits<double>::quiet_NaN()) },
        { "infinite tempo", tempo (std::numeric_limits<double>::infinity()) },
        { "zero tempo", tempo (0.0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        busyPatch (rig.processor);
        tindertest::FakePlayHead head;
        // The chord first fills voices, filters and effects with live signal, so the bad values
        // meet running state and not a silent start.
        rig.render (rig.seconds (0.1), chord (0, { 48, 60, 64, 67 }));
        c.inject (rig, head);

        std::vector<float> out;
        for (int block = 0; block < 100; ++block)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            // The synthesizer has no inputs, so whatever the host leaves in the buffer must be
            // overwritten. Adding to it would carry the NaN into the output.
            if (c.nanInput)
                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), nan, 512);
            juce::MidiBuffer midi;
            // A note that starts after the bad values have arrived tests fresh voices as well as
            // those already sounding.
            if (block == 10)
                midi.addEvent (noteOn (72), 0);
            rig.processor.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_TRUE (tindertest::allFinite ({ buffer.getReadPointer (ch), 512 })) << "block " << block;
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }
        // The echo time is derived from the tempo and the parameters, and a value that is not
        // finite could stay hidden there while the output still looks right.
        EXPECT_TRUE (std::isfinite (rig.processor.getEchoSettings().timeMs));
        EXPECT_GT (tindertest::peak (out), 1.0e-4f) << "the synthesizer keeps playing";
        // The head goes out of scope before the rig does, so the processor must let go of it here.
        rig.processor.setPlayHead (nullptr);
    }
}

TEST (TindervaleProcessor, NonFiniteParametersFallBackToTheirDefaults)
{
    Rig rig;
    for (const auto* id : { "dlySync", "dlyTime", "dlyFeedback", "dlyMix" })
        rig.processor.parameters.getRawParameterValue (id)->store (std::numeric_limits<float>::quiet_NaN());
    // The echo settings are brought up to date while a block is processed, so a block has to run
    // before they are read.
    rig.processOne (64);
    // Kept as a reference on purpose: the checks after the second block read the renewed settings
    // through it.
    const auto& echo = rig.processor.getEchoSettings();
    EXPECT_FLOAT_EQ (echo.timeMs, 375.0f);
    EXPECT_FLOAT_EQ (echo.feedback, 0.45f);
    EXPECT_FLOAT_EQ (echo.mix, 0.3f);

    // Finite values outside a range are limited to it.
    rig.processor.parameters.getRawParameterValue ("dlyFeedback")->store (50.0f);
    rig.processor.parameters.getRawParameterValue ("dlySync")->store (-4.0f);
    rig.processor.parameters.getRawParameterValue ("dlyTime")->store (99.0f);
    rig.processOne (64);
    // A feedback of 50 comes out as 1.1 and a dlyTime of 99 as 2000 ms.
    EXPECT_FLOAT_EQ (echo.feedback, 1.1f);
    EXPECT_FLOAT_EQ (echo.timeMs, 2000.0f);
}

TEST (TindervaleProcessor, ProcessingAllocatesNothing)
{
    struct Case
    {
        const char* what;
        int channels;
        int preparedBlock;
        int block;
    };
    const Case cases[] = {
        { "stereo", 2, 512, 512 },
        { "stereo, block longer than announced", 2, 256, 2048 },
        { "mono", 1, 512, 512 },
        { "mono, block longer than announced", 1, 256, 2048 },
    };

    // Every voice kernel and every set of effect kernels, where the processor runs them.
    const LanePath widest = activeLanePath();
    // The choice of kernels outlives the rig, so both are remembered here and put back at the end
    // for the tests that follow.
    const EffectLanes widestEffects = activeEffectLanes();
    for (const auto& [lanePath, effectLanes] : { std::pair { LanePath::sse2, EffectLanes::reference },
                                                 std::pair { LanePath::sse2, EffectLanes::sse2 },
                                                 std::pair { LanePath::avx2, EffectLanes::avx2 } })
    {
        // Forcing fails where the machine lacks the instructions, and that pair is then skipped.
        // One of the two may already have been switched by then, which the restore at the end also
        // covers.
        if (! forceLanePath (lanePath) || ! forceEffectLanes (effectLanes))
            continue;
        SCOPED_TRACE (lanePath == LanePath::avx2 ? "AVX2" : effectLanes == EffectLanes::sse2 ? "SSE2" : "SSE2, reference effects");
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            Rig rig (48000.0, c.preparedBlock, c.channels);
            busyPatch (rig.processor);
            tindertest::FakePlayHead head = tindertest::FakePlayHead::playing (133.0);
            rig.processor.setPlayHead (&head);

            // Everything a block needs is made before counting starts.
            constexpr int kBlocks = 64;
            std::vector<juce::MidiBuffer> midi (kBlocks);
            // With its framing bytes this message is 20 bytes long, too long for a MidiMessage to
            // hold without heap memory. Turning it into one inside processBlock would therefore be
            // counted.
            const juce::uint8 sysex[] = { 0x7d, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17 };
            for (int b = 0; b < kBlocks; ++b)
            {
                auto& m = midi[static_cast<std::size_t> (b)];
                m.ensureSize (4096);
                // The steps spread notes over 36 to 83 and scatter the events across the block. In
                // block 1, key 43 goes down at sample 37 and key 41 comes up at sample 53.
                m.addEvent (noteOn (36 + (b * 7) % 48, 0.7f), (b * 37) % c.block);
                m.addEvent (noteOff (36 + (b * 5) % 48), (b * 53) % c.block);
                m.addEvent (juce::MidiMessage::pitchWheel (1, (b * 997) % 16384), 3);
                m.addEvent (controller (1, b % 128), 5);
                // Cycles through 0, 40, 80 and 120, so the pedal is up for two blocks and down for
                // the next two.
                m.addEvent (controller (64, (b % 4) * 40), 7);
                // All notes off comes in each sixteenth block, and all sound off joins it in each
                // thirty-second, so both paths run with notes held.
                if (b % 16 == 15)
                    m.addEvent (controller (123, 0), c.block / 2);
                if (b % 32 == 31)
                    m.addEvent (controller (120, 0), c.block / 3);
                m.addEvent (juce::MidiMessage::createSysExMessage (sysex, sizeof (sysex)), 9);
                m.addEvent (noteOn (90, 1.0f), c.block + 100); // past the end
            }
            juce::AudioBuffer<float> buffer (c.channels, c.block);

            // Presets change on another thread meanwhile, swapping voice modes and effects.
            std::atomic<bool> stop { false };
            // The thread uses the rig and the stop flag by reference. It must be joined before
            // they go out of scope, and nothing may leave the loop body before that, since
            // destroying a running thread ends the program.
            std::thread programChanger ([&] {
                for (int i = 0; ! stop.load(); ++i)
                    rig.processor.setCurrentProgram (i % rig.processor.getNumPrograms());
            });

            std::size_t allocations = 0;
            for (auto& m : midi)
            {
                // A new counter for each block encloses the call alone, so the test's own work
                // between blocks is left out.
                tindertest::AllocationCounter counter;
                rig.processor.processBlock (buffer, m);
                counter.stop();
                allocations += counter.count();
            }
            stop = true;
            programChanger.join();

            // Checked only after the join, so a failure cannot leave the thread running.
            EXPECT_EQ (allocations, 0u);
            rig.processor.setPlayHead (nullptr);
        }
    }
    forceLanePath (widest);
    forceEffectLanes (widestEffects);
}

TEST (TindervaleProcessor, NoteOnsWithDataBytesBeyondSevenBitsAreIgnored)
{
    // Every key held at once in the monophonic mode, each also sent again with its top bit set,
    // as a broken device or host might: the malformed notes neither sound nor grow the note
    // stack past its room for the 128 keys, which would allocate on the audio thread.
    Rig rig;
    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    for (int note = 0; note < 128; ++note)
    {
        // Raw bytes, because a message built by the usual call would not carry such a number. 0x90
        // is a note-on for channel 1, and key 60 becomes 0xBC. At each sample the malformed note
        // stands before the good one.
        const juce::uint8 malformed[] { 0x90, static_cast<juce::uint8> (note | 0x80), 100 };
        midi.addEvent (malformed, 3, note);
        midi.addEvent (noteOn (note, 0.8f), note);
    }
    // Comes after all 128 keys are down, when the note stack has no room left for another entry.
    const juce::uint8 malformedLast[] { 0x90, 0xFF, 100 };
    midi.addEvent (malformedLast, 3, 200);
    juce::AudioBuffer<float> buffer (2, 256);

    tindertest::AllocationCounter counter;
    rig.processor.processBlock (buffer, midi);
    counter.stop();

    EXPECT_EQ (counter.count(), 0u);
    // 128 held keys share a single voice in this mode.
    EXPECT_EQ (rig.processor.activeVoices.load(), 1);
    EXPECT_TRUE (tindertest::allFinite ({ buffer.getReadPointer (0), 256 }));
}

TEST (TindervaleProcessor, ChannelMessagesWithBrokenDataBytesAreDropped)
{
    // Each broken message, sent alone to a fresh processor, changes nothing that a clean one would:
    // no note sounds, and a held note keeps its level and pitch.
    struct Case
    {
        const char* what;
        juce::uint8 bytes[3];
    };
    // Each row has a visible effect if it gets through: a second note at velocity 192, a wheel
    // value of 32640 where 16383 is the top, modulation beyond its full range, or the release of
    // the held note.
    const Case cases[] {
        { "note-on with velocity 0xC0", { 0x90, 60, 0xC0 } },
        { "pitch wheel beyond 14 bits", { 0xE0, 0x00, 0xFF } },
        { "mod wheel above 127", { 0xB0, 1, 0xFF } },
        { "all notes off with a broken value", { 0xB0, 123, 0x80 } },
    };

    // Holds one note from sample 0 and adds the broken message at sample 10, so there is time left
    // in the block for any effect to show. A null pointer gives the clean reference.
    const auto render = [] (const juce::uint8* extra)
    {
        Rig rig;
        juce::MidiBuffer midi;
        midi.addEvent (noteOn (48, 0.8f), 0);
        if (extra != nullptr)
            midi.addEvent (extra, 3, 10);
        juce::AudioBuffer<float> buffer (2, 2048);
        rig.processor.processBlock (buffer, midi);
        return std::vector<float> (buffer.getReadPointer (0), buffer.getReadPointer (0) + 2048);
    };

    // The comparison takes in every sample exactly. It therefore also relies on two fresh
    // processors rendering the same note identically.
    const auto clean = render (nullptr);
    for (const auto& c : cases)
        EXPECT_EQ (render (c.bytes), clean) << c.what;
}
