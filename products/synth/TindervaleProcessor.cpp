#include "TindervaleProcessor.h"

#include "EffectMath.h"
#include "TindervaleEditor.h"
#include "state/SavedState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// A host that announces a tiny (or no) maximum block size still gets mono-bus effects that run in
// reasonably sized chunks rather than a few samples at a time.
constexpr int kMinMonoWorkSamples = 256;
// The chunks do not change the result, so an announced size in the millions needs no buffer of
// that size.
constexpr int kMaxMonoWorkSamples = 8192;

// Channel messages are at most three bytes; anything longer (system exclusive) is ignored anyway,
// and skipping it keeps the MidiMessage below from allocating on the audio thread.
constexpr int kMaxChannelMessageBytes = 3;

// A data byte with its top bit set is a broken channel message: read as a number it would give a
// key above 127, a velocity near twice full scale or a bend past the wheel's end. Such events are
// dropped whole.
bool hasSevenBitData (const juce::MidiMessageMetadata& event) noexcept
{
    for (int i = 1; i < event.numBytes; ++i)
        if ((event.data[i] & 0x80) != 0)
            return false;
    return true;
}

constexpr int kSustainController = 64;
constexpr int kModWheelController = 1;
constexpr int kAllSoundOffController = 120;
constexpr int kAllNotesOffController = 123;

void releaseEnvelopes (Voice& voice)
{
    voice.ampEnv.releaseIfSounding();
    voice.filterEnv.releaseIfSounding();
}

juce::AudioProcessorListener::ChangeDetails programChanged()
{
    return juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true);
}
} // namespace

TindervaleProcessor::TindervaleProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "TINDERVALE", synth::createParameterLayout())
{
    // Every pointer the audio thread needs is resolved here, once: the per-block snapshot then
    // does fifty atomic loads and no lookups by name.
    for (std::size_t i = 0; i < snapshotParameters.size(); ++i)
    {
        const auto* id = kSynthParameterIds[i];
        auto* parameter = parameters.getParameter (id);
        jassert (parameter != nullptr);
        const auto& range = parameter->getNormalisableRange();
        snapshotParameters[i] = { parameter, parameters.getRawParameterValue (id), range.start, range.end,
                                  range.convertFrom0to1 (parameter->getDefaultValue()) };
    }
}

TindervaleProcessor::~TindervaleProcessor() = default;

const juce::String TindervaleProcessor::getName() const { return "Tindervale"; }

void TindervaleProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A host that reports no usable rate gets silence until it prepares properly.
    if (! effect_math::isUsableSampleRate (sampleRate))
    {
        prepared = false;
        return;
    }

    engine.prepare (sampleRate);
    tapeEcho.prepare (sampleRate);
    springReverb.prepare (sampleRate);
    monoWork.assign (static_cast<std::size_t> (std::clamp (maximumExpectedSamplesPerBlock, kMinMonoWorkSamples, kMaxMonoWorkSamples)), 0.0f);

    // The play head belongs to processBlock; until a block has read the host's tempo the echo
    // assumes the default tempo.
    updateEngineSettings (lastTempoBpm);
    prepared = true;
}

void TindervaleProcessor::releaseResources() {}

float TindervaleProcessor::snapshotValue (int index) const noexcept
{
    const auto& p = snapshotParameters[static_cast<std::size_t> (index)];
    const auto value = p.raw->load (std::memory_order_relaxed);
    // A host or a saved state can hand the tree a NaN or an infinity; the engine never sees one.
    if (! std::isfinite (value))
        return p.fallback;
    return std::clamp (value, p.minimum, p.maximum);
}

double TindervaleProcessor::readHostTempo() const
{
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm())
                if (std::isfinite (*bpm))
                    return *bpm;
    return kDefaultTempoBpm;
}

void TindervaleProcessor::updateEngineSettings (double tempoBpm)
{
    const auto value = [this] (int index) { return snapshotValue (index); };
    const auto index = [&] (int i) { return static_cast<int> (value (i)); };
    const auto on = [&] (int i) { return value (i) > 0.5f; };

    auto& s = engineSettings;
    s = EngineSettings {};
    s.range[0] = index (synthParameterIndex ("osc1Range"));
    s.wave[0] = index (synthParameterIndex ("osc1Wave"));
    s.level[0] = value (synthParameterIndex ("osc1Level"));
    s.tune[0] = 0.0f;
    s.range[1] = index (synthParameterIndex ("osc2Range"));
    s.wave[1] = index (synthParameterIndex ("osc2Wave"));
    s.level[1] = value (synthParameterIndex ("osc2Level"));
    s.tune[1] = value (synthParameterIndex ("osc2Tune"));
    s.range[2] = index (synthParameterIndex ("osc3Range"));
    s.wave[2] = index (synthParameterIndex ("osc3Wave"));
    s.level[2] = value (synthParameterIndex ("osc3Level"));
    s.tune[2] = value (synthParameterIndex ("osc3Tune"));

    s.masterTune = value (synthParameterIndex ("tune"));
    s.noiseLevel = value (synthParameterIndex ("noise"));
    s.noiseColor = index (synthParameterIndex ("noiseColor"));
    s.drive = value (synthParameterIndex ("drive"));
    s.cutoff = value (synthParameterIndex ("cutoff"));
    s.emphasis = value (synthParameterIndex ("emphasis"));
    s.contour = value (synthParameterIndex ("contour"));
    s.keyTrack = value (synthParameterIndex ("keyTrack"));
    s.filterAttack = value (synthParameterIndex ("fAttack"));
    s.filterDecay = value (synthParameterIndex ("fDecay"));
    s.filterSustain = value (synthParameterIndex ("fSustain"));
    s.filterRelease = value (synthParameterIndex ("fRelease"));
    s.ampAttack = value (synthParameterIndex ("aAttack"));
    s.ampDecay = value (synthParameterIndex ("aDecay"));
    s.ampSustain = value (synthParameterIndex ("aSustain"));
    s.ampRelease = value (synthParameterIndex ("aRelease"));
    s.glide = value (synthParameterIndex ("glide"));
    s.poly = on (synthParameterIndex ("voiceMode"));
    s.legato = on (synthParameterIndex ("legato"));
    s.lfoRate = value (synthParameterIndex ("lfoRate"));
    s.lfoWave = index (synthParameterIndex ("lfoWave"));
    s.modAmount = value (synthParameterIndex ("modAmount"));
    s.modPitch = value (synthParameterIndex ("modPitch"));
    s.modFilter = value (synthParameterIndex ("modFilter"));
    s.drift = value (synthParameterIndex ("drift"));
    s.velocitySens = value (synthParameterIndex ("velocity"));
    s.volume = value (synthParameterIndex ("volume"));
    s.bendRange = value (synthParameterIndex ("bendRange"));
    engine.setParameters (s);

    echoSettings.on = on (synthParameterIndex ("dlyOn"));
    const auto sync = index (synthParameterIndex ("dlySync"));
    if (sync >= 1)
    {
        const auto beats = synth::syncBeats[static_cast<std::size_t> (std::min (sync, static_cast<int> (synth::syncBeats.size()) - 1))];
        echoSettings.timeMs = static_cast<float> (beats * 60000.0 / std::clamp (tempoBpm, kMinTempoBpm, kMaxTempoBpm));
    }
    else
    {
        echoSettings.timeMs = value (synthParameterIndex ("dlyTime")) * 1000.0f;
    }
    echoSettings.feedback = value (synthParameterIndex ("dlyFeedback"));
    echoSettings.tone = value (synthParameterIndex ("dlyTone"));
    echoSettings.wow = value (synthParameterIndex ("dlyWow"));
    echoSettings.mix = value (synthParameterIndex ("dlyMix"));

    springSettings.on = on (synthParameterIndex ("rvbOn"));
    springSettings.decay = value (synthParameterIndex ("rvbDecay"));
    springSettings.tone = value (synthParameterIndex ("rvbTone"));
    springSettings.mix = value (synthParameterIndex ("rvbMix"));
}

void TindervaleProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    // Whatever the host left in the buffer (a synthesizer has no input) is discarded first, so no
    // stray sample, finite or not, reaches the output.
    buffer.clear();
    const int n = buffer.getNumSamples();

    if (! prepared || buffer.getNumChannels() == 0)
    {
        midiMessages.clear();
        outputLevel.store (0.0f);
        // Nothing sounds, whatever the voices last held: the ACTIVE lamp goes out with the sound.
        activeVoices.store (0);
        return;
    }

    lastTempoBpm = readHostTempo();
    updateEngineSettings (lastTempoBpm);

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    auto renderUpTo = [&, position = 0] (int end) mutable {
        if (end > position)
        {
            engine.render (left + position, right != nullptr ? right + position : nullptr, end - position);
            position = end;
        }
    };

    // Events stamped outside the block take effect at its first or last sample, so a late note
    // still sounds in this block.
    const int lastSample = std::max (n - 1, 0);
    for (const auto event : midiMessages)
    {
        renderUpTo (std::clamp (event.samplePosition, 0, lastSample));
        if (event.numBytes <= kMaxChannelMessageBytes && hasSevenBitData (event))
            handleMidiMessage (event.getMessage());
    }
    renderUpTo (n);

    renderEffects (left, right, n);

    int sounding = 0;
    for (const auto& voice : engine.voices)
        sounding += voice.active ? 1 : 0;
    activeVoices.store (sounding);

    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double l = left[i];
        const double r = right != nullptr ? static_cast<double> (right[i]) : l;
        sum += (l * l + r * r) * 0.5;
    }
    outputLevel.store (static_cast<float> (std::sqrt (sum / std::max (n, 1))));

    // Nothing is passed on.
    midiMessages.clear();
}

void TindervaleProcessor::renderEffects (float* left, float* right, int numSamples)
{
    if (right != nullptr)
    {
        tapeEcho.process (left, right, numSamples, echoSettings);
        springReverb.process (left, right, numSamples, springSettings);
        return;
    }

    // A mono bus still gets both effects in stereo: the right side runs on a copy of the left and
    // the two results are averaged. The copy lives in a buffer sized in prepareToPlay; a block
    // longer than announced is taken in chunks of that size. The effects derive their per-call
    // coefficients from the settings alone, so chunking does not change the result.
    const int chunk = static_cast<int> (monoWork.size());
    float* copy = monoWork.data();
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int length = std::min (chunk, numSamples - start);
        float* l = left + start;
        std::copy (l, l + length, copy);
        tapeEcho.process (l, copy, length, echoSettings);
        springReverb.process (l, copy, length, springSettings);
        for (int i = 0; i < length; ++i)
            l[i] = (l[i] + copy[i]) * 0.5f;
    }
}

void TindervaleProcessor::releaseAllVoices()
{
    engine.noteStack.clear();
    engine.sustain = false;
    for (auto& voice : engine.voices)
    {
        voice.gate = false;
        voice.sustained = false;
        releaseEnvelopes (voice);
    }
}

void TindervaleProcessor::silenceAllVoices()
{
    engine.noteStack.clear();
    engine.sustain = false;
    for (auto& voice : engine.voices)
        voice.silence();
}

void TindervaleProcessor::handleMidiMessage (const juce::MidiMessage& message)
{
    // The channel is not looked at: the synthesizer answers on all of them.
    if (message.isNoteOn())
    {
        engine.noteOn (message.getNoteNumber(), message.getFloatVelocity());
    }
    else if (message.isNoteOff())
    {
        engine.noteOff (message.getNoteNumber());
    }
    else if (message.isPitchWheel())
    {
        engine.pitchBend = static_cast<float> (message.getPitchWheelValue() - 8192) / 8192.0f;
    }
    else if (message.isController())
    {
        const int value = message.getControllerValue();
        switch (message.getControllerNumber())
        {
            case kSustainController:
                if (value >= 64)
                {
                    engine.sustain = true;
                }
                else
                {
                    engine.sustain = false;
                    for (auto& voice : engine.voices)
                    {
                        if (voice.sustained)
                        {
                            voice.sustained = false;
                            releaseEnvelopes (voice);
                        }
                    }
                }
                break;
            case kAllNotesOffController: releaseAllVoices(); break;
            case kAllSoundOffController: silenceAllVoices(); break;
            case kModWheelController: engine.modWheel = static_cast<float> (value) / 127.0f; break;
            default: break;
        }
    }
}

double TindervaleProcessor::getTailLengthSeconds() const { return kTailSeconds; }
bool TindervaleProcessor::acceptsMidi() const { return true; }
bool TindervaleProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* TindervaleProcessor::createEditor()
{
    return new TindervaleEditor (*this);
}

bool TindervaleProcessor::hasEditor() const { return true; }

int TindervaleProcessor::getNumPrograms() { return static_cast<int> (synth::getPresets().size()); }
int TindervaleProcessor::getCurrentProgram() { return currentProgram.load(); }

void TindervaleProcessor::setCurrentProgram (int index)
{
    const auto& presets = synth::getPresets();
    if (! juce::isPositiveAndBelow (index, static_cast<int> (presets.size())) || index == currentProgram.load())
        return;

    currentProgram.store (index);

    // The preset is laid over the defaults here and each parameter is set once, to its final
    // value, only when that value differs from the current one. Resetting everything to its
    // default first would let the audio thread see the intermediate state between two blocks:
    // a Poly-to-Poly recall would pass through Mono and cut every sounding note.
    std::array<float, kNumSynthParameters> target {};
    for (std::size_t i = 0; i < target.size(); ++i)
        target[i] = snapshotParameters[i].parameter->getDefaultValue();

    for (const auto& [id, plainValue] : presets[static_cast<std::size_t> (index)].values)
    {
        const auto found = std::find_if (kSynthParameterIds.begin(), kSynthParameterIds.end(),
                                         [id = id] (const char* candidate) { return std::strcmp (candidate, id) == 0; });
        if (found == kSynthParameterIds.end())
            continue;
        const auto i = static_cast<std::size_t> (found - kSynthParameterIds.begin());
        const auto& range = snapshotParameters[i].parameter->getNormalisableRange();
        target[i] = range.convertTo0to1 (range.snapToLegalValue (plainValue));
    }

    for (std::size_t i = 0; i < target.size(); ++i)
    {
        // Compared as plain values: two normalised values one rounding step apart can name the
        // same setting, and setting it again would only tell the host of a change that is none.
        auto* parameter = snapshotParameters[i].parameter;
        if (parameter->convertFrom0to1 (parameter->getValue()) != parameter->convertFrom0to1 (target[i]))
            parameter->setValueNotifyingHost (target[i]);
    }

    updateHostDisplay (programChanged());
}

const juce::String TindervaleProcessor::getProgramName (int index)
{
    const auto& presets = synth::getPresets();
    if (! juce::isPositiveAndBelow (index, static_cast<int> (presets.size())))
        return {};
    return presets[static_cast<std::size_t> (index)].name;
}

void TindervaleProcessor::changeProgramName (int, const juce::String&) {}

void TindervaleProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    state.setProperty ("program", currentProgram.load(), nullptr);
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TindervaleProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto tree = tinder::readStateTree (data, sizeInBytes, parameters.state.getType());
    if (! tree)
        return;

    // A program outside the preset list counts as absent. Left as it is, a VST3 host's controller
    // would clamp it to the last preset right after the restore and recall that preset over the
    // values just restored.
    const int program = static_cast<int> (tree->getProperty ("program", 0));
    currentProgram.store (juce::isPositiveAndBelow (program, getNumPrograms()) ? program : 0);

    tinder::restoreParameterTree (parameters, *tree);
    updateHostDisplay (programChanged());
}

bool TindervaleProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

float TindervaleProcessor::getParameterValue (const char* parameterId) const
{
    for (std::size_t i = 0; i < kSynthParameterIds.size(); ++i)
        if (std::strcmp (kSynthParameterIds[i], parameterId) == 0)
            return snapshotParameters[i].raw->load();
    jassertfalse;
    return 0.0f;
}
