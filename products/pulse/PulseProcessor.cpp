/*
 * Turns the parameters, the held keys and the host's transport into a stream of notes, with silent
 * audio output. Each block first reads the incoming keys, regenerates the pattern if a setting
 * that shapes it has changed, runs the sequencer and writes its events as MIDI. It then publishes
 * the play position and pattern for the editor, through atomics and a lock the audio thread only
 * tries. Parameters are read as two snapshots: one decides the pattern, the other how it is
 * performed.
 */
#include "PulseProcessor.h"

#include "PulseEditor.h"

#include "EffectMath.h"
#include "MusicalTables.h"
#include "PulseClip.h"
#include "state/SavedState.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kAllNotesOffController = 123;
constexpr int kOutputChannel = 1;
// One place for each MIDI note number, reserved once so that a key press does not allocate on the
// audio thread.
constexpr std::size_t kMaxHeldNotes = 128;

// Positions of the parameters the snapshots read, checked when compiling.
namespace index
{
using pulse::parameterIndex;
constexpr int key = parameterIndex ("key"), scale = parameterIndex ("scale"), octave = parameterIndex ("octave"),
              range = parameterIndex ("range"), progression = parameterIndex ("progression"),
              steps = parameterIndex ("steps"), rate = parameterIndex ("rate"), gate = parameterIndex ("gate"),
              swing = parameterIndex ("swing"), velocity = parameterIndex ("velocity"),
              density = parameterIndex ("density"), contour = parameterIndex ("contour"),
              repetition = parameterIndex ("repetition"), octaveJump = parameterIndex ("octaveJump"),
              ties = parameterIndex ("ties"), slide = parameterIndex ("slide"), accent = parameterIndex ("accent"),
              mutate = parameterIndex ("mutate"), seed = parameterIndex ("seed"), follow = parameterIndex ("follow");
// An unknown ID gives -1, so a misspelt one stops the build here instead of indexing outside
// snapshotParameters.
static_assert (std::min ({ key, scale, octave, range, progression, steps, rate, gate, swing, velocity, density, contour,
                           repetition, octaveJump, ties, slide, accent, mutate, seed, follow })
               >= 0);
} // namespace index
} // namespace

PulseProcessor::PulseProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PULSE", pulse::createParameterLayout())
{
    // Keeps a pointer to each live value, so that reading one during a block needs no lookup by
    // name. The default comes normalised and is converted back: octave 2 in the range 0 to 6 is
    // stored by JUCE as about 0.33 and returns to 2 here. Entries follow kParameterIds, the order
    // the index constants count in.
    for (std::size_t i = 0; i < snapshotParameters.size(); ++i)
    {
        const auto* id = pulse::kParameterIds[i];
        auto* parameter = parameters.getParameter (id);
        jassert (parameter != nullptr);
        const auto& range = parameter->getNormalisableRange();
        snapshotParameters[i] = { parameters.getRawParameterValue (id), range.start, range.end,
                                  range.convertFrom0to1 (parameter->getDefaultValue()) };
    }

    pulse::resetPattern (sequencer.basePattern);
    pulse::resetPattern (sequencer.workingPattern);
    pulse::PatternSequencer::reserve (events);
    heldNotes.reserve (kMaxHeldNotes);
    // The editor shows the melody before the first block; the first block generates it again for
    // the sequencer, since lastSnapshot holds nothing yet.
    displayPattern = pulse::generatePattern (getPatternSnapshot());
}

PulseProcessor::~PulseProcessor() = default;

const juce::String PulseProcessor::getName() const { return "Tindervale Pulse"; }

void PulseProcessor::prepareToPlay (double newSampleRate, int)
{
    // A rate that is no rate keeps the last usable one: quarter notes per sample are divided by it.
    if (effect_math::isUsableSampleRate (newSampleRate))
        sampleRate = newSampleRate;
}

void PulseProcessor::releaseResources() {}

// Takes one of the index constants and returns the parameter in its own units, within its range.
float PulseProcessor::value (int index) const noexcept
{
    const auto& p = snapshotParameters[static_cast<std::size_t> (index)];
    const float v = p.raw->load (std::memory_order_relaxed);
    // A NaN gate would hold every note forever, a NaN seed would regenerate every block.
    if (! std::isfinite (v))
        return p.fallback;
    // The test for finite values has to come first, since std::clamp hands a NaN back unchanged.
    return std::clamp (v, p.minimum, p.maximum);
}

// Holds just the settings that make processBlock regenerate the pattern when they change. Gate,
// swing, velocity or mutate belong to the performance snapshot, so turning them leaves the pattern
// alone.
pulse::PatternSnapshot PulseProcessor::getPatternSnapshot() const
{
    pulse::PatternSnapshot s;
    s.seed = whole (index::seed);
    s.steps = whole (index::steps);
    s.scale = whole (index::scale);
    s.range = whole (index::range);
    s.density = value (index::density);
    s.contour = value (index::contour);
    s.repetition = value (index::repetition);
    s.octaveJump = value (index::octaveJump);
    s.ties = value (index::ties);
    s.slide = value (index::slide);
    s.accent = value (index::accent);
    return s;
}

pulse::PerformanceSnapshot PulseProcessor::getPerformanceSnapshot() const
{
    pulse::PerformanceSnapshot s;
    // Octave 0 with key C gives note 12; octave 6 with key B gives 84 + 11 = 95.
    s.root = std::clamp ((whole (index::octave) + 1) * 12 + whole (index::key), 0, 115);
    s.scale = whole (index::scale);
    s.progression = whole (index::progression);
    s.range = whole (index::range);
    s.stepBeats = pulse::kRateBeats[static_cast<std::size_t> (std::clamp (whole (index::rate), 0, 3))];
    s.gate = value (index::gate);
    s.swing = value (index::swing);
    s.velocity = whole (index::velocity);
    s.mutate = value (index::mutate);
    // Counted in quarter notes. processBlock replaces it with the host's meter, while the editor's
    // piano roll and the written clip keep 4.
    s.barLength = 4.0;
    return s;
}

// Starts from the defaults and overwrites only what the host supplies, so a missing tempo or meter
// keeps its default. The bar length is in quarter notes: 6/8 gives 4 * 6 / 8 = 3. A denominator
// below 1 counts as 1, which avoids a division by zero.
PulseProcessor::Transport PulseProcessor::readTransport() const
{
    Transport t;
    auto* head = getPlayHead();
    if (head == nullptr)
        return t;
    const auto position = head->getPosition();
    if (! position.hasValue())
        return t;

    // Without a musical position there is nothing to follow, whatever the host says about
    // playing; a position that is not a number counts as none.
    if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
    {
        t.ppq = *ppq;
        t.playing = position->getIsPlaying();
    }
    if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm))
        t.bpm = std::clamp (*bpm, kMinTempoBpm, kMaxTempoBpm);
    // A bar of no beats has no chord to change to: such a meter counts as 4/4.
    if (const auto meter = position->getTimeSignature(); meter.hasValue() && meter->numerator > 0)
        t.barLength = 4.0 * meter->numerator / std::max (meter->denominator, 1);
    return t;
}

// Keeps the held keys in the order they were pressed, the newest last. After pressing 60 and then
// 64 the last entry is 64; releasing 64 makes it 60 again.
void PulseProcessor::followHeldNotes (const juce::MidiBuffer& midi)
{
    const auto release = [this] (int note) { heldNotes.erase (std::remove (heldNotes.begin(), heldNotes.end(), note), heldNotes.end()); };

    // Every channel counts. Raw bytes are read so that nothing here builds a message object; a
    // data byte with its top bit set is a broken message and is passed over.
    for (const auto event : midi)
    {
        // The length is tested first, so the second data byte is never read from a shorter message
        // such as a program change.
        if (event.numBytes != 3 || ((event.data[1] | event.data[2]) & 0x80) != 0)
            continue;
        // Drops the channel: 0x93 becomes 0x90.
        const int status = event.data[0] & 0xf0;
        const int note = event.data[1];
        if (status == 0x90 && event.data[2] > 0)
        {
            // Removing the key before adding it moves a repeated press to the end, as the newest.
            release (note);
            heldNotes.push_back (note); // at most one entry per key: never beyond the 128 reserved
        }
        else if (status == 0x80 || status == 0x90)
        {
            // A note-on reaches this branch only with velocity 0, which MIDI defines as a release.
            release (note);
        }
        else if (status == 0xb0 && note == kAllNotesOffController)
        {
            heldNotes.clear();
        }
    }
}

// Hands the state to the editor. The step is -1 while nothing plays.
void PulseProcessor::publish (bool isPlaying)
{
    playing.store (isPlaying);
    currentStep.store (isPlaying ? sequencer.currentStep : -1);
    currentChord.store (sequencer.currentChord);
    // If the editor is copying the pattern at this moment, the update is skipped rather than
    // waited for; the next block that publishes tries again.
    if (displayLock.tryEnter())
    {
        displayPattern = sequencer.workingPattern;
        displayLock.exit();
    }
}

void PulseProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    buffer.clear();
    followHeldNotes (midiMessages);
    // The incoming messages are used up once the keys have been read. Clearing them any earlier
    // would lose the keys, and not clearing them would mix the player's notes into the output.
    midiMessages.clear();

    const auto patternSnapshot = getPatternSnapshot();
    // The first block always generates, as haveSnapshot is not set yet. Later blocks do so only
    // after a change, and both patterns are replaced together so that neither belongs to older
    // settings.
    if (! haveSnapshot || ! patternSnapshot.sameAs (lastSnapshot))
    {
        lastSnapshot = patternSnapshot;
        haveSnapshot = true;
        const auto pattern = pulse::generatePattern (patternSnapshot);
        sequencer.basePattern = pattern;
        sequencer.workingPattern = pattern;
    }

    auto performance = getPerformanceSnapshot();
    const auto follow = static_cast<pulse::Follow> (whole (index::follow));
    // The newest held key replaces the whole root, octave included: holding 60 plays from 60
    // whatever the Key and Octave knobs say. Only this block's copy changes, so the piano roll and
    // the written clip stay with the knobs.
    if (follow != pulse::Follow::off && ! heldNotes.empty())
        performance.root = heldNotes.back();

    const auto transport = readTransport();
    // In hold to play mode a running host is not enough: with no key held the sequencer is told it
    // is stopped.
    const bool isPlaying = transport.playing && (follow != pulse::Follow::holdToPlay || ! heldNotes.empty());
    performance.barLength = transport.barLength;
    const int numSamples = buffer.getNumSamples();
    // The third argument is quarter notes per sample: 120 bpm at 48000 Hz gives 2 / 48000. The
    // call is made while stopped too.
    sequencer.process (isPlaying, transport.ppq, transport.bpm / 60.0 / sampleRate, numSamples, performance, events);

    for (const auto& e : events)
    {
        // The mask keeps the note within a MIDI data byte. It is the same for on and off, so a
        // note folded by it is still ended by its own note-off.
        const auto message = e.isNoteOn
                                 ? juce::MidiMessage::noteOn (kOutputChannel, e.note & 0x7f, static_cast<juce::uint8> (std::min (e.velocity, 127)))
                                 : juce::MidiMessage::noteOff (kOutputChannel, e.note & 0x7f, static_cast<juce::uint8> (0));
        midiMessages.addEvent (message, e.sampleOffset);
    }

    // A block of no samples is no time passing: what is published stays as it was.
    if (numSamples > 0)
        publish (isPlaying);
}

void PulseProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // Bypassed, the input passes through untouched and every note this processor started ends
    // now; held keys are still followed, so releasing them while bypassed is not forgotten.
    buffer.clear();
    // This must come before the note-offs are added below: the buffer is not cleared here, so they
    // would otherwise be read as released keys.
    followHeldNotes (midiMessages);
    // Every event left in the list is sent as a note-off without looking at its kind, so those of
    // an earlier block must go first.
    events.clear();
    sequencer.stop (events);
    for (const auto& e : events)
        midiMessages.addEvent (juce::MidiMessage::noteOff (kOutputChannel, e.note & 0x7f, static_cast<juce::uint8> (0)), 0);
    events.clear();
    publish (false);
}

double PulseProcessor::getTailLengthSeconds() const { return 0.0; }
bool PulseProcessor::acceptsMidi() const { return true; }
bool PulseProcessor::producesMidi() const { return true; }

juce::AudioProcessorEditor* PulseProcessor::createEditor()
{
    return new PulseEditor (*this);
}

bool PulseProcessor::hasEditor() const { return true; }
int PulseProcessor::getNumPrograms() { return 1; }
int PulseProcessor::getCurrentProgram() { return 0; }
void PulseProcessor::setCurrentProgram (int) {}
const juce::String PulseProcessor::getProgramName (int) { return "Default"; }
void PulseProcessor::changeProgramName (int, const juce::String&) {}

void PulseProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // If no XML can be made, destData is left as it was.
    if (const auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void PulseProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // When no tree can be read from the data, the present settings stay.
    if (const auto tree = tinder::readStateTree (data, sizeInBytes, parameters.state.getType()))
        tinder::restoreParameterTree (parameters, *tree);
}

// Only the main output is looked at: mono or stereo is accepted, any other layout refused.
bool PulseProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

// Sets the seed as if a knob had been turned: the gesture calls let the host see one complete
// change. The host's value runs from 0 to 1, so seed 5000 becomes 4999 / 9998 = 0.5. The next
// block notices the new seed in its pattern snapshot and regenerates.
void PulseProcessor::setSeed (int seed)
{
    auto* parameter = parameters.getParameter ("seed");
    if (parameter == nullptr)
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (std::clamp (seed, 1, 9999))));
    parameter->endChangeGesture();
}

// The clip is made from the parameters as they stand at the call, without held keys or the host's
// meter. The caller has to check that the returned file exists.
juce::File PulseProcessor::writeMidiClip (int bars)
{
    return pulse::writeMidiClipFile (juce::File::getSpecialLocation (juce::File::tempDirectory),
                                     getPatternSnapshot(), getPerformanceSnapshot(), bars);
}
