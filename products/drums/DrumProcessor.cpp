/*
 * Runs the drum machine inside a host. Each block takes a clamped snapshot of the parameters,
 * gathers hits from MIDI, the step sequencer and the auditions, and renders the audio in stretches
 * between them, so that a hit starts on its own sample. The pattern grid, its index, the audition
 * bits, the current step and the activity levels are atomics, which lets other threads read or
 * write them while a block runs. Saving and restoring the state covers the parameter tree plus the
 * pattern, which is kept as text in a property of the tree.
 */
#include "DrumProcessor.h"

#include "DrumEditor.h"

#include "EffectMath.h"
#include "state/SavedState.h"

#include <algorithm>
#include <cmath>

namespace
{
// These property names are part of the saved state: renaming one would make existing sessions lose
// that value on loading.
constexpr const char* kPatternProperty = "pattern";
constexpr const char* kPatternIndexProperty = "patternIndex";

// The next note-on of the block that the kit plays, or false when none is left. Only whole
// three-byte note-ons with seven-bit data count: a broken message is no hit.
bool nextMidiHit (juce::MidiBufferIterator& it, const juce::MidiBufferIterator& end, DrumEvent& hit) noexcept
{
    for (; it != end; ++it)
    {
        const auto event = *it;
        // Masking off the low four bits accepts a note-on from any MIDI channel.
        if (event.numBytes != 3 || (event.data[0] & 0xf0) != 0x90)
            continue;
        const int note = event.data[1];
        const int velocity = event.data[2];
        // A note-on with velocity 0 is MIDI's other form of note-off, and the kit ignores
        // note-offs.
        if (velocity == 0 || ((note | velocity) & 0x80) != 0)
            continue;
        const int voice = DrumProcessor::voiceForNote (note);
        if (voice < 0)
            continue;
        hit = { event.samplePosition, voice, static_cast<float> (velocity) / 127.0f };
        // Step past the hit before returning, or the next call would find the same one again.
        ++it;
        return true;
    }
    return false;
}
} // namespace

DrumProcessor::DrumProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "DRUMS", drums::createParameterLayout())
{
    // Fills the grid with the first preset, which stays until another pattern is loaded or a saved
    // state brings its own.
    loadPattern (0);

    for (std::size_t i = 0; i < snapshotParameters.size(); ++i)
    {
        // Entry i of the snapshot belongs to ID i, the order readKitSettings relies on. The raw
        // pointers are looked up once here, so the audio thread needs no search by name.
        const auto* id = kDrumParameterIds[i];
        auto* parameter = parameters.getParameter (id);
        jassert (parameter != nullptr);
        const auto& range = parameter->getNormalisableRange();
        // The default is kept in the parameter's own units, not as the normalised 0 to 1 that
        // getDefaultValue returns.
        snapshotParameters[i] = { parameters.getRawParameterValue (id), range.start, range.end,
                                  range.convertFrom0to1 (parameter->getDefaultValue()) };
    }
    // Reserved now so that filling the list during a block needs no allocation up to this many
    // events.
    stepEvents.reserve (kEventCapacity);
}

DrumProcessor::~DrumProcessor() = default;

const juce::String DrumProcessor::getName() const { return "Tindervale Drums"; }

void DrumProcessor::prepareToPlay (double newSampleRate, int)
{
    // A host that announces no usable rate keeps the last one (48 kHz before any).
    if (! effect_math::isUsableSampleRate (newSampleRate))
        return;
    sampleRate = newSampleRate;
    // This also clears every voice slot, so hits still sounding are cut off.
    engine.prepare (static_cast<float> (newSampleRate));
    sequencer.hasPreviousEnd = false;
}

void DrumProcessor::releaseResources() {}

int DrumProcessor::voiceForNote (int noteNumber) noexcept
{
    // Several notes may share a voice; all six toms play the same one at the same pitch.
    switch (noteNumber)
    {
        case 35: case 36: return kKick;
        case 37: return kRim;
        case 38: case 40: return kSnare;
        case 39: return kClap;
        case 41: case 43: case 45: case 47: case 48: case 50: return kTom;
        case 42: case 44: return kClosedHat;
        case 46: return kOpenHat;
        case 69: case 70: case 82: return kShaker;
        default: return -1;
    }
}

void DrumProcessor::loadPattern (int index)
{
    const auto cells = patternFromPreset (index);
    for (std::size_t i = 0; i < cells.size(); ++i)
        grid[i].store (cells[i]);
    patternIndex.exchange (index);
}

std::uint8_t DrumProcessor::getStep (int track, int step) const noexcept
{
    // The grid lies track after track and the indices are not checked, so the caller must keep
    // both in range. With 16 steps, track 3, step 5 is cell 53.
    return grid[static_cast<std::size_t> (track * kNumSteps + step)].load();
}

float DrumProcessor::snapshotValue (int index) const noexcept
{
    const auto& p = snapshotParameters[static_cast<std::size_t> (index)];
    const auto value = p.raw->load (std::memory_order_relaxed);
    // A saved state can carry "nan"; the voices never see one.
    if (! std::isfinite (value))
        return p.fallback;
    // The clamp comes after the finite test because it would let NaN through.
    return std::clamp (value, p.minimum, p.maximum);
}

KitSettings DrumProcessor::readKitSettings() const noexcept
{
    KitSettings kit;
    // The running index must follow kDrumParameterIds exactly. Voice 2's level, for example, is
    // read at 2 * 5 + 3 = 13, which is "v2Level"; the globals start at 40.
    int index = 0;
    for (auto& voice : kit.voices)
    {
        voice.tune = snapshotValue (index++);
        voice.decay = snapshotValue (index++);
        voice.tone = snapshotValue (index++);
        voice.level = snapshotValue (index++);
        voice.pan = snapshotValue (index++);
    }
    kit.swing = snapshotValue (index++);
    kit.accent = snapshotValue (index++);
    kit.drive = snapshotValue (index++);
    kit.volume = snapshotValue (index++);
    kit.sequencerOn = snapshotValue (index++) > 0.5f;
    return kit;
}

StepTransport DrumProcessor::readTransport (int numSamples) const
{
    StepTransport transport;
    transport.numSamples = numSamples;
    double tempo = kDefaultTempoBpm;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
        {
            // Without a position there is nothing to follow: the host counts as stopped. A position
            // that is not finite or lies past any real song the sequencer itself refuses.
            if (const auto ppq = position->getPpqPosition())
            {
                transport.ppq = *ppq;
                transport.running = position->getIsPlaying();
            }
            // A tempo that is missing or not finite leaves the default of 120 in place; others are
            // held to 20 to 400.
            if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm))
                tempo = std::clamp (*bpm, kMinTempoBpm, kMaxTempoBpm);
        }
    // At 120 BPM and 48 kHz this is 2 / 48000, so one beat lasts 24000 samples.
    transport.beatsPerSample = tempo / 60.0 / sampleRate;
    return transport;
}

void DrumProcessor::render (float* left, float* right, int from, int to) noexcept
{
    // Two hits on the same sample leave nothing to render between them.
    if (to <= from)
        return;
    if (left != nullptr)
    {
        engine.renderBlock (left + from, right != nullptr ? right + from : nullptr, to - from);
        return;
    }
    // Without a left channel the engine still runs, in pieces of at most the scratch buffer's
    // size, so envelopes and fades end when they should.
    for (int pos = from; pos < to; pos += static_cast<int> (discard.size()))
        engine.renderBlock (discard.data(), nullptr, std::min (to - pos, static_cast<int> (discard.size())));
}

void DrumProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    const auto kit = readKitSettings();
    // Settings go in before any hit is triggered, because a hit designs its filters from them.
    engine.setSettings (kit);

    buffer.clear();
    const int n = buffer.getNumSamples();
    float* left = buffer.getNumChannels() > 0 ? buffer.getWritePointer (0) : nullptr;
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    auto transport = readTransport (n);
    transport.running = transport.running && kit.sequencerOn;
    scheduleSteps (sequencer, transport, kit.swing, kit.accent, grid, stepEvents);

    // Taking and clearing the bits in one step means a request arriving during this block waits
    // for the next one. Repeated requests for one voice before a block merge into a single hit.
    const auto auditions = pendingAuditions.exchange (0);

    // Three runs, each already in time order: MIDI note-ons, the sequencer's steps and the
    // auditions (all at the first sample). Merged stably, so hits on one sample play MIDI first,
    // then the sequencer, then the auditions.
    auto midiIt = midiMessages.begin();
    const auto midiEnd = midiMessages.end();
    DrumEvent midiHit {};
    bool hasMidi = nextMidiHit (midiIt, midiEnd, midiHit);
    std::size_t stepHit = 0;
    int audition = 0;
    auto nextAudition = [auditions] (int from) {
        while (from < kNumDrumVoices && (auditions & (1u << from)) == 0)
            ++from;
        return from;
    };
    audition = nextAudition (0);

    int pos = 0;
    for (;;)
    {
        DrumEvent hit {};
        const bool hasStep = stepHit < stepEvents.size();
        const bool hasAudition = audition < kNumDrumVoices;
        // For example, with MIDI at samples 0 and 40, a step at 40 and one audition, the order is
        // MIDI 0, audition, MIDI 40, step 40. The audition holds back everything later than sample
        // 0.
        if (hasMidi && (! hasStep || midiHit.samplePosition <= stepEvents[stepHit].samplePosition)
            && (! hasAudition || midiHit.samplePosition <= 0))
        {
            hit = midiHit;
            hasMidi = nextMidiHit (midiIt, midiEnd, midiHit);
        }
        else if (hasStep && (! hasAudition || stepEvents[stepHit].samplePosition <= 0))
        {
            hit = stepEvents[stepHit++];
        }
        else if (hasAudition)
        {
            hit = { 0, audition, kAuditionVelocity };
            audition = nextAudition (audition + 1);
        }
        else
        {
            break;
        }

        // A position outside the block is pulled to its edge; a hit placed at n is triggered after
        // the last sample and sounds from the next block on.
        const int p = std::clamp (hit.samplePosition, 0, n);
        render (left, right, pos, p);
        // The position never moves back, so no stretch is rendered twice.
        pos = std::max (pos, p);
        engine.triggerVoice (hit.voice, hit.velocity);
    }
    render (left, right, pos, n);

    // The product emits no MIDI.
    midiMessages.clear();

    currentStep.exchange (transport.running ? sequencer.stepIndex : -1);
    for (int v = 0; v < kNumDrumVoices; ++v)
        activity[static_cast<std::size_t> (v)].exchange (engine.getActivity (v));
}

double DrumProcessor::getTailLengthSeconds() const { return kTailSeconds; }
bool DrumProcessor::acceptsMidi() const { return true; }
bool DrumProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* DrumProcessor::createEditor() { return new DrumEditor (*this); }
bool DrumProcessor::hasEditor() const { return true; }

int DrumProcessor::getNumPrograms() { return 1; }
int DrumProcessor::getCurrentProgram() { return 0; }
void DrumProcessor::setCurrentProgram (int) {}
const juce::String DrumProcessor::getProgramName (int) { return "Default"; }
void DrumProcessor::changeProgramName (int, const juce::String&) {}

void DrumProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    PatternCells cells {};
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = grid[i].load();
    state.setProperty (kPatternProperty, juce::String (patternToText (cells)), nullptr);
    state.setProperty (kPatternIndexProperty, patternIndex.load(), nullptr);
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void DrumProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Data that yields no tree of the expected type leaves the processor as it was.
    const auto state = tinder::readStateTree (data, sizeInBytes, parameters.state.getType());
    if (! state)
        return;

    const auto text = state->getProperty (kPatternProperty).toString();
    std::u32string codes;
    for (auto chars = text.getCharPointer(); ! chars.isEmpty();)
        codes.push_back (static_cast<char32_t> (chars.getAndAdvance()));
    PatternCells cells {};
    // The text is parsed into a local copy first, so one that fails to parse leaves the current
    // grid untouched.
    if (patternFromText (codes, cells))
        for (std::size_t i = 0; i < cells.size(); ++i)
            grid[i].exchange (cells[i]);

    // Stored as it comes: an index past the table only leaves the editor's pattern box blank.
    patternIndex.exchange (static_cast<int> (state->getProperty (kPatternIndexProperty, 0)));
    tinder::restoreParameterTree (parameters, *state);
}

bool DrumProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    // A disabled main output is neither of the two and is refused as well.
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}
