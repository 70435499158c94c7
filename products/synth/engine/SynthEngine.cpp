/*
 * Turns note events, controller values and parameter snapshots into one mono signal. Note and
 * parameter calls only change voice flags, targets and settings; render turns these into sound. It
 * first repairs non-finite state, then goes through the block in short frames: shared per-sample
 * values are computed, the voice kernel adds groups of voices to a sum, and the sum passes the DC
 * blocker and the volume. Smoothed values, LFO and noise advance inside the shared step, so each
 * frame must run it exactly once and in order. After prepare, the next setParameters jumps to its
 * values instead of ramping.
 */
#include "SynthEngine.h"

#include "VoiceKernel.h"
#include "Xorshift.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr int kNoteStackCapacity = 128;
constexpr float kSmoothingSeconds = 0.005f;
// Glide times up to this count as no glide: the coefficient becomes 0 and the pitch lands on its
// target in one sample.
constexpr float kMinimumGlideSeconds = 0.0005f;
constexpr float kLowestCutoffHz = 20.0f;
// Above 0.45 of the rate the prewarped stage gain grows without bound.
constexpr float kHighestCutoffPerRate = 0.45f;
constexpr float kDriftDepthSemitones = 0.03f;
// A faint noise in every voice keeps the filter from ever sitting on exact zeros.
constexpr float kDitherLevel = 0.00001f;
// Applied per sample whatever the rate, so the LFO's jumps are rounded over roughly 50 samples.
constexpr float kLfoSmoothing = 0.02f;
// Puts the corner near 3.8 Hz at 48 kHz; it moves in proportion to the sample rate.
constexpr float kDcBlockerPole = 0.9995f;
// Below this the DC blocker's decaying state would end up as subnormal numbers, which a host
// without flush-to-zero would then process slowly for ever.
constexpr float kDcBlockerFloor = 1.0e-30f;
constexpr float kPolyVoiceGain = 0.6f;
constexpr std::uint32_t kDefaultSeed = 0x9E3779B9u;

// The scalar settings that sanitised checks in one loop. A new float setting must be added here,
// or a NaN in it would go straight into settings.
constexpr float EngineSettings::*kContinuousSettings[] = {
    &EngineSettings::masterTune,    &EngineSettings::noiseLevel,    &EngineSettings::drive,
    &EngineSettings::cutoff,        &EngineSettings::emphasis,      &EngineSettings::contour,
    &EngineSettings::keyTrack,      &EngineSettings::filterAttack,  &EngineSettings::filterDecay,
    &EngineSettings::filterSustain, &EngineSettings::filterRelease, &EngineSettings::ampAttack,
    &EngineSettings::ampDecay,      &EngineSettings::ampSustain,    &EngineSettings::ampRelease,
    &EngineSettings::glide,         &EngineSettings::lfoRate,       &EngineSettings::modAmount,
    &EngineSettings::modPitch,      &EngineSettings::modFilter,     &EngineSettings::drift,
    &EngineSettings::velocitySens,  &EngineSettings::volume,        &EngineSettings::bendRange,
};

void replaceIfNotFinite (float& value, float replacement)
{
    if (! std::isfinite (value))
        value = replacement;
}

// A host can hand over anything a parameter holds, NaN included; a value that is not finite
// keeps the setting it replaces, which always is finite.
EngineSettings sanitised (EngineSettings s, const EngineSettings& previous)
{
    for (auto field : kContinuousSettings)
        replaceIfNotFinite (s.*field, previous.*field);
    // The per-oscillator arrays cannot be in the member list above, so they are checked by index.
    for (int j = 0; j < 3; ++j)
    {
        replaceIfNotFinite (s.tune[j], previous.tune[j]);
        replaceIfNotFinite (s.level[j], previous.level[j]);
        // Keeps the octave arithmetic from overflowing on a garbage index.
        s.range[j] = std::clamp (s.range[j], 0, 4);
    }
    return s;
}

// Cutoff is smoothed and modulated in octaves. The floor keeps the logarithm finite for zero or
// negative input: 0 Hz gives log2(20), about 4.32.
float cutoffToLog2 (float cutoffHz) { return std::log2 (std::max (cutoffHz, kLowestCutoffHz)); }
float decibelsToGain (float decibels) { return std::pow (10.0f, decibels / 20.0f); }

} // namespace

SynthEngine::SynthEngine()
{
    prepare (48000.0);
}

void SynthEngine::prepare (double newSampleRate)
{
    // Written as a negated range so that NaN, which fails every comparison, is refused too. The
    // upper bound keeps the cast to float finite.
    if (! (newSampleRate > 0.0 && newSampleRate <= static_cast<double> (FLT_MAX)))
        return;

    sampleRate = static_cast<float> (newSampleRate);
    for (int i = 0; i < kNumVoices; ++i)
    {
        Voice& voice = voices[static_cast<std::size_t> (i)];
        // Resetting the voice also resets its envelopes, so their sample rate has to be written
        // again before the coefficients are computed at the end.
        voice = Voice {};
        voice.ampEnv.sampleRate = sampleRate;
        voice.filterEnv.sampleRate = sampleRate;
        // Each voice gets its own sequence (20264, 28183, 36102 and so on), so starting phases and
        // drift differ between voices.
        voice.seed = 20264u + 7919u * static_cast<std::uint32_t> (i);
        // An xorshift generator that starts at zero stays at zero for ever.
        if (voice.seed == 0)
            voice.seed = kDefaultSeed;
        for (float& phase : voice.phase)
            phase = (bipolarDraw (voice.seed) + 1.0f) * 0.5f;
    }
    // Share of the remaining distance covered per sample. At 48 kHz this is 1 - exp(-1/240), about
    // 0.0042, so 63 % of a step is done after 240 samples.
    smoothingCoeff = 1.0f - std::exp (-1.0f / (sampleRate * kSmoothingSeconds));
    noteStack.clear();
    // The stack's memory is obtained here, so that pushing keys later does not allocate on the
    // audio thread.
    noteStack.reserve (kNoteStackCapacity);
    dcInput = 0.0f;
    dcOutput = 0.0f;
    snapSmoothing = true;
    // The fresh voices need envelope coefficients for the new rate even before the next
    // snapshot arrives.
    applyRateDependentSettings();
}

void SynthEngine::setParameters (const EngineSettings& newSettings)
{
    const EngineSettings s = sanitised (newSettings, settings);
    // Polyphonic mode tracks held keys in the voices' flags and monophonic mode in the note stack,
    // so a switch starts from silence instead of leaving notes whose note-off would miss them. The
    // comparison needs the old settings and must come before they are overwritten.
    if (s.poly != settings.poly)
    {
        noteStack.clear();
        sustain = false;
        silenceAllVoices();
    }
    settings = s;
    applyRateDependentSettings();
    // Runs after the new settings are stored, since the snap reads its values from them.
    if (snapSmoothing)
    {
        snapSmoothedValues();
        snapSmoothing = false;
    }
}

void SynthEngine::applyRateDependentSettings()
{
    const EngineSettings& s = settings;
    for (Voice& voice : voices)
    {
        voice.ampEnv.setParameters (s.ampAttack, s.ampDecay, s.ampSustain, s.ampRelease);
        voice.filterEnv.setParameters (s.filterAttack, s.filterDecay, s.filterSustain, s.filterRelease);
    }
    // Fraction of the pitch distance left after one sample. A 0.1 s glide at 48 kHz gives
    // exp(-1/4800), about 0.99979, which leaves 37 % of the interval after 0.1 s.
    glideCoeff = s.glide > kMinimumGlideSeconds ? std::exp (-1.0f / (s.glide * sampleRate)) : 0.0f;
}

// Pitch bend and modulation wheel are not part of this: they follow the controllers, not the
// settings, and keep ramping from where they are.
void SynthEngine::snapSmoothedValues()
{
    log2Cutoff = cutoffToLog2 (settings.cutoff);
    emphasis = settings.emphasis;
    drive = settings.drive;
    volumeGain = decibelsToGain (settings.volume);
    noiseLevel = settings.noiseLevel;
    for (int j = 0; j < 3; ++j)
        oscLevel[j] = settings.level[j];
}

void SynthEngine::silenceAllVoices()
{
    for (Voice& voice : voices)
        voice.silence();
}

void SynthEngine::noteOn (int noteNumber, float noteVelocity)
{
    // Only MIDI's 128 keys: a malformed message can carry a larger number, and the note stack
    // holds room for 128 keys so that it never allocates here.
    if (noteNumber < 0 || noteNumber >= kNoteStackCapacity)
        return;

    // With glide on, a fresh voice starts at the previous note. The first note ever has none and
    // starts on its own pitch.
    const float start = lastNote >= 0 && glideCoeff > 0.0f ? static_cast<float> (lastNote)
                                                           : static_cast<float> (noteNumber);
    const float target = static_cast<float> (noteNumber);

    // Starts a voice, or takes one over. Retriggering restarts both envelopes with the new
    // velocity; the attack starts from the current level, so a retrigger does not click.
    const auto play = [&] (Voice& v, bool retrigger) {
        // A voice taken over while sounding glides (or jumps) on from where it is.
        if (! v.active)
            v.currentPitch = start;
        v.note = noteNumber;
        v.gate = true;
        v.sustained = false;
        v.active = true;
        v.targetPitch = target;
        if (retrigger)
        {
            v.velocity = noteVelocity;
            v.ampEnv.stage = Envelope::attack;
            v.filterEnv.stage = Envelope::attack;
        }
    };

    if (settings.poly)
    {
        // A key that is still sounding gets its own voice back, so striking it repeatedly does not
        // use up the pool; after that a free voice is preferred to stealing one.
        Voice* chosen = nullptr;
        for (Voice& voice : voices)
            if (voice.active && voice.note == noteNumber)
            {
                chosen = &voice;
                break;
            }
        if (chosen == nullptr)
            for (Voice& voice : voices)
                if (! voice.active)
                {
                    chosen = &voice;
                    break;
                }
        if (chosen == nullptr)
        {
            // Steal the quietest releasing voice (levels never reach 2)...
            float quietest = 2.0f;
            // Voices held by a key or by the pedal are passed over here. With releasing voices at
            // 0.3 and 0.1 the second is taken; on equal levels the lower index wins.
            for (Voice& voice : voices)
                if (! voice.gate && ! voice.sustained && voice.ampEnv.level < quietest)
                {
                    quietest = voice.ampEnv.level;
                    chosen = &voice;
                }
        }
        if (chosen == nullptr)
        {
            // ...or else the one started longest ago.
            chosen = &voices[0];
            for (Voice& voice : voices)
                if (voice.age < chosen->age)
                    chosen = &voice;
        }

        play (*chosen, true);
        // A voice struck again counts as the newest, which puts it last in line for stealing by
        // age.
        chosen->age = ++noteCounter;
    }
    else
    {
        // Removing the key before pushing it keeps the stack free of duplicates, hence within its
        // 128 places, and moves a repeated key to the top: 60, 64, then 60 again leaves 64, 60.
        std::erase (noteStack, noteNumber);
        noteStack.push_back (noteNumber);

        // With legato a key pressed while another is held or sustained only moves the pitch;
        // the envelopes run on and the old velocity stays.
        Voice& v = voices[0];
        // Has to be read before play, which sets the gate and clears the sustained flag.
        const bool held = v.active && (v.gate || v.sustained);
        play (v, ! (held && settings.legato));
    }
    lastNote = noteNumber;
}

void SynthEngine::noteOff (int noteNumber)
{
    const auto releaseKey = [this] (Voice& v) {
        v.gate = false;
        // With the pedal down the envelopes run on, and the flag keeps noteOn from taking the
        // voice for a releasing one.
        if (sustain)
        {
            v.sustained = true;
        }
        else
        {
            v.ampEnv.releaseIfSounding();
            v.filterEnv.releaseIfSounding();
        }
    };

    if (settings.poly)
    {
        // The gate test skips voices already released, so a repeated note-off does not mark or
        // release them again.
        for (Voice& voice : voices)
            if (voice.active && voice.gate && voice.note == noteNumber)
                releaseKey (voice);
        return;
    }

    // The key leaves the stack even if the voice is no longer gated; otherwise a later fallback
    // could return to a key that is up.
    std::erase (noteStack, noteNumber);
    Voice& v = voices[0];
    if (! (v.active && v.gate))
        return;
    if (noteStack.empty())
    {
        releaseKey (v);
    }
    else if (v.note == noteNumber)
    {
        // Last-note priority: fall back to the most recent key still held.
        const int previous = noteStack.back();
        // Holding 60, 64 and 67, letting go of 64 leaves the sound alone, and letting go of 67
        // then falls back to 60. Only the target changes, so the pitch glides or jumps there
        // according to the glide setting.
        v.note = previous;
        v.targetPitch = static_cast<float> (previous);
        lastNote = previous;
        // The restarted envelopes keep the velocity of the last retriggered note, as a note-off
        // brings none for the older key.
        if (! settings.legato)
        {
            v.ampEnv.stage = Envelope::attack;
            v.filterEnv.stage = Envelope::attack;
        }
    }
}

void SynthEngine::recoverFromNonFiniteState()
{
    // Whatever got into a recursive state (a stray NaN, an overflow) would otherwise stay there
    // for good; clearing it here limits the damage to the block it arrived in.
    replaceIfNotFinite (pitchBend, 0.0f);
    replaceIfNotFinite (modWheel, 0.0f);
    // Smoothed values fall back to their targets, so they do not have to ramp up again from zero.
    replaceIfNotFinite (log2Cutoff, cutoffToLog2 (settings.cutoff));
    replaceIfNotFinite (emphasis, settings.emphasis);
    replaceIfNotFinite (drive, settings.drive);
    replaceIfNotFinite (volumeGain, decibelsToGain (settings.volume));
    replaceIfNotFinite (bendSemitones, 0.0f);
    replaceIfNotFinite (modWheelSmoothed, 0.0f);
    replaceIfNotFinite (noiseLevel, settings.noiseLevel);
    for (int j = 0; j < 3; ++j)
        replaceIfNotFinite (oscLevel[j], settings.level[j]);
    replaceIfNotFinite (lfoPhase, 0.0f);
    replaceIfNotFinite (sampleAndHold, 0.0f);
    replaceIfNotFinite (lfoValue, 0.0f);
    if (! (std::isfinite (pink[0]) && std::isfinite (pink[1]) && std::isfinite (pink[2])))
        pink[0] = pink[1] = pink[2] = 0.0f;
    // Tiny values are cleared only when both are tiny: the input alone passes through zero in
    // normal sound, and resetting there would cause a step.
    if (! (std::isfinite (dcInput) && std::isfinite (dcOutput))
        || (std::abs (dcInput) < kDcBlockerFloor && std::abs (dcOutput) < kDcBlockerFloor))
        dcInput = dcOutput = 0.0f;

    for (Voice& voice : voices)
    {
        float (&ladder)[4] = voice.ladder;
        // The stages feed one another, so one bad stage resets all four.
        if (! (std::isfinite (ladder[0]) && std::isfinite (ladder[1]) && std::isfinite (ladder[2])
               && std::isfinite (ladder[3])))
            ladder[0] = ladder[1] = ladder[2] = ladder[3] = 0.0f;
        // The target is repaired first because the current pitch falls back on it. A voice that
        // never played has note -1 and gets 60.
        replaceIfNotFinite (voice.targetPitch, voice.note >= 0 ? static_cast<float> (voice.note) : 60.0f);
        replaceIfNotFinite (voice.currentPitch, voice.targetPitch);
        replaceIfNotFinite (voice.velocity, 1.0f);
        for (int j = 0; j < 3; ++j)
        {
            replaceIfNotFinite (voice.phase[j], 0.0f);
            replaceIfNotFinite (voice.driftCurrent[j], 0.0f);
            replaceIfNotFinite (voice.driftTarget[j], 0.0f);
        }
        replaceIfNotFinite (voice.ampEnv.level, 0.0f);
        replaceIfNotFinite (voice.filterEnv.level, 0.0f);
    }
}

void SynthEngine::render (float* left, float* right, int numSamples)
{
    if (numSamples <= 0 || left == nullptr)
        return;

    recoverFromNonFiniteState();

    const EngineSettings& s = settings;
    SharedFrame frame;
    frame.invSR = 1.0f / sampleRate;
    // At full contour and envelope level the cutoff rises seven octaves, for example from 100 Hz
    // to 12.8 kHz.
    frame.contourOctaves = 7.0f * s.contour;
    frame.driftDepth = kDriftDepthSemitones * s.drift;
    frame.cutoffLimit = kHighestCutoffPerRate * sampleRate;
    frame.voiceGain = s.poly ? kPolyVoiceGain : 1.0f;
    frame.glideCoeff = glideCoeff;
    const int voiceCount = s.poly ? kNumVoices : 1;
    // Read once, so that a path forced during this call cannot change the group width halfway
    // through the voices.
    const LanePath path = activeLanePath();
    const int width = laneWidth (path);

    for (int done = 0; done < numSamples;)
    {
        // A block of 150 samples runs as frames of 64, 64 and 22.
        const int count = std::min (kFrameSamples, numSamples - done);
        computeSharedFrame (frame, count);

        float sum[kFrameSamples] {};
        // Eight voices make two groups of four lanes or one of eight. Monophonic mode renders a
        // single group holding only voice 0.
        for (int first = 0; first < voiceCount; first += width)
        {
            Voice* group = voices.data() + first;
            const int groupSize = std::min (width, voiceCount - first);
#if TINDER_AVX2_LANES
            if (path == LanePath::avx2)
            {
                renderVoiceGroup<8> (frame, s, group, groupSize, count, sum);
                continue;
            }
#endif
            renderVoiceGroup<4> (frame, s, group, groupSize, count, sum);
        }

        float* out = left + done;
        for (int i = 0; i < count; ++i)
        {
            // The difference of successive inputs cancels a constant offset, and the pole lets
            // what remains fade by 0.05 % per sample. Volume is applied afterwards, so its changes
            // do not enter the blocker's state.
            const float blocked = sum[i] - dcInput + kDcBlockerPole * dcOutput;
            dcInput = sum[i];
            dcOutput = blocked;
            out[i] = blocked * frame.volumeGain[i];
        }
        if (right != nullptr)
            std::copy (out, out + count, right + done);
        done += count;
    }
}

void SynthEngine::computeSharedFrame (SharedFrame& frame, int count)
{
    const EngineSettings& s = settings;
    const float c = smoothingCoeff;
    const float cutoffTarget = cutoffToLog2 (s.cutoff);
    const float volumeTarget = decibelsToGain (s.volume);
    const float bendTarget = pitchBend * s.bendRange;
    // Squaring gives finer control at small settings: half way is 3 semitones, full is 12.
    const float pitchModDepth = 12.0f * s.modPitch * s.modPitch;
    const float filterModDepth = 4.0f * s.modFilter;
    const float lfoIncrement = s.lfoRate * frame.invSR;

    for (int i = 0; i < count; ++i)
    {
        // Moving in octaves makes a cutoff sweep sound even, from 100 to 200 Hz as from 1 to 2
        // kHz.
        log2Cutoff += (cutoffTarget - log2Cutoff) * c;
        emphasis += (s.emphasis - emphasis) * c;
        drive += (s.drive - drive) * c;
        volumeGain += (volumeTarget - volumeGain) * c;
        bendSemitones += (bendTarget - bendSemitones) * c;
        modWheelSmoothed += (modWheel - modWheelSmoothed) * c;
        noiseLevel += (s.noiseLevel - noiseLevel) * c;
        for (int j = 0; j < 3; ++j)
            oscLevel[j] += (s.level[j] - oscLevel[j]) * c;

        lfoPhase += lfoIncrement;
        // A new random value is drawn at every wrap whichever wave is selected, so the
        // sample-and-hold always has a current one.
        if (lfoPhase >= 1.0f)
        {
            lfoPhase -= 1.0f;
            sampleAndHold = bipolarDraw (random);
        }
        switch (s.lfoWave)
        {
            case 0:
                // Starts at +1, reaches -1 at half the cycle and returns. It has no jumps and
                // needs no smoothing.
                lfoValue = 4.0f * std::abs (lfoPhase - 0.5f) - 1.0f;
                break;
            case 1:
                lfoValue += ((lfoPhase < 0.5f ? 1.0f : -1.0f) - lfoValue) * kLfoSmoothing;
                break;
            default:
                lfoValue += (sampleAndHold - lfoValue) * kLfoSmoothing;
                break;
        }
        // Wheel and fixed amount add up to at most full depth: 0.7 and 0.5 give 1, not 1.2.
        const float mod = std::min (modWheelSmoothed + s.modAmount, 1.0f) * lfoValue;

        // Drawn even with the noise turned down, because the dither below uses it too.
        const float white = bipolarDraw (random);
        float noise = white;
        if (s.noiseColor == 1)
        {
            // Three leaky integrators at spread corner frequencies approximate a -3 dB/octave
            // slope over the audio band.
            pink[0] = 0.99765f * pink[0] + 0.0990460f * white;
            pink[1] = 0.963f * pink[1] + 0.2965164f * white;
            pink[2] = 0.57f * pink[2] + 1.0526913f * white;
            noise = (pink[0] + pink[1] + pink[2] + 0.1848f * white) * 0.25f;
        }

        const float k = 5.0f * emphasis;
        frame.bendSemitones[i] = bendSemitones;
        frame.pitchMod[i] = mod * pitchModDepth;
        frame.filterMod[i] = mod * filterModDepth;
        frame.feedback[i] = k;
        // Input gain grows with drive and with feedback, the latter to offset level a ladder loses
        // as its feedback rises. Drive 0 without feedback gives 0.45; drive 1 with k = 5 gives 5 *
        // 0.45 * 2.75, about 6.19.
        frame.preGain[i] = (1.0f + 4.0f * drive) * 0.45f * (1.0f + 0.35f * k);
        frame.noise[i] = noiseLevel * noise + kDitherLevel * white;
        frame.log2Cutoff[i] = log2Cutoff;
        for (int j = 0; j < 3; ++j)
            frame.oscLevel[j][i] = oscLevel[j];
        frame.volumeGain[i] = volumeGain;
    }
}
