/*
 * Checks which voice a key gets, how the mono key stack and the sustain pedal decide when it
 * releases, how pitch glides, and what a mode switch clears. The tests drive a SynthEngine with
 * noteOn, noteOff and setParameters and then read its public voices, noteStack and sustain
 * directly, without judging the audio. State moves on only through renderSamples, so a check
 * placed straight after a key event sees exactly what that event did, while one placed after a
 * render sees envelopes and glide advanced. Poly tests start from polySettings, mono and glide
 * tests from the shared steady settings.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using enginetest::prepareEngine;
using enginetest::renderSamples;

EngineSettings polySettings()
{
    auto s = enginetest::steadySettings();
    s.poly = true;
    return s;
}

// Looks only at active voices, since an idle one may still carry the number of the last note it
// played. A releasing voice still counts as active and is found. If two voices held the same note
// the lower index would be returned; -1 means the note is not sounding.
int voiceOf (const SynthEngine& engine, int note)
{
    for (int v = 0; v < SynthEngine::kNumVoices; ++v)
        if (engine.voices[static_cast<std::size_t> (v)].active && engine.voices[static_cast<std::size_t> (v)].note == note)
            return v;
    return -1;
}

// Includes releasing and pedal-held voices, so a total that stays the same after a noteOn shows
// that a voice was reused and no free one was taken.
int countActive (const SynthEngine& engine)
{
    int n = 0;
    for (const auto& v : engine.voices)
        n += v.active ? 1 : 0;
    return n;
}

TEST (PolyVoices, KeysTakeFreeVoicesInOrderAndTheNinthStealsTheOldest)
{
    SynthEngine engine;
    prepareEngine (engine, polySettings());
    for (int i = 0; i < 8; ++i)
    {
        engine.noteOn (60 + i, 1.0f);
        renderSamples (engine, 64);
        EXPECT_EQ (voiceOf (engine, 60 + i), i);
    }
    engine.noteOn (68, 0.5f);
    EXPECT_EQ (voiceOf (engine, 68), 0);
    // The stolen key must be gone at once, not moved to another voice.
    EXPECT_EQ (voiceOf (engine, 60), -1);
    EXPECT_EQ (engine.voices[0].velocity, 0.5f);
    // A tenth key takes the next oldest.
    engine.noteOn (69, 1.0f);
    // Voice 0 was just taken by key 68 and is now the newest, so the age order has moved on to
    // voice 1, which holds key 61.
    EXPECT_EQ (voiceOf (engine, 69), 1);
    EXPECT_EQ (countActive (engine), 8);
}

TEST (PolyVoices, SameKeyRetriggersItsVoice)
{
    SynthEngine engine;
    prepareEngine (engine, polySettings());
    engine.noteOn (60, 1.0f);
    engine.noteOn (64, 1.0f);
    renderSamples (engine, 4800);
    // Read right before the second press with no render in between, so the comparison below can be
    // exact. The 4800 samples before it lift the level off zero; otherwise a restart from 0 would
    // look the same.
    const float levelBefore = engine.voices[0].ampEnv.level;
    engine.noteOn (60, 0.7f);
    EXPECT_EQ (voiceOf (engine, 60), 0);
    EXPECT_EQ (countActive (engine), 2);
    EXPECT_EQ (engine.voices[0].ampEnv.stage, Envelope::attack);
    // The attack starts from the current level, not from 0.
    EXPECT_EQ (engine.voices[0].ampEnv.level, levelBefore);

    // A releasing voice is taken back by its own key too.
    engine.noteOff (64);
    // Short enough that the voice is still releasing. Had it already gone idle, key 64 would
    // simply take voice 1 as the first free one and the check would prove nothing.
    renderSamples (engine, 100);
    engine.noteOn (64, 1.0f);
    EXPECT_EQ (voiceOf (engine, 64), 1);
    EXPECT_EQ (countActive (engine), 2);
}

// All eight voices sound: a new key takes the quietest releasing voice (lower index on a tie),
// or, when none is releasing, the oldest.
TEST (PolyVoices, StealingPrefersTheQuietestReleasingVoice)
{
    struct Releasing
    {
        int voice;
        float level;
    };
    struct Case
    {
        const char* name;
        std::vector<Releasing> releasing;
        int expectedVoice;
    };
    // The tie case releases voice 6 before voice 2, so taking whichever was released first would
    // give 6 and fail. In the single case voice 7 is both loud and the newest, yet it must go
    // before any held voice.
    const Case cases[] = {
        { "lowest level wins", { { 3, 0.4f }, { 5, 0.2f }, { 6, 0.3f } }, 5 },
        { "equal levels: lower index", { { 6, 0.3f }, { 2, 0.3f } }, 2 },
        { "one releasing", { { 7, 0.9f } }, 7 },
        { "none releasing: oldest", {}, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SynthEngine engine;
        prepareEngine (engine, polySettings());
        for (int i = 0; i < 8; ++i)
            engine.noteOn (60 + i, 1.0f);
        renderSamples (engine, 2400);
        for (const auto& r : c.releasing)
        {
            // Relies on free voices being handed out in index order, which makes voice n hold key
            // 60 + n.
            engine.noteOff (60 + r.voice);
            // Set by hand after the noteOff to get exact levels and real ties. Nothing may be
            // rendered between here and the next noteOn, or the release would change them.
            engine.voices[static_cast<std::size_t> (r.voice)].ampEnv.level = r.level;
        }
        engine.noteOn (80, 1.0f);
        EXPECT_EQ (voiceOf (engine, 80), c.expectedVoice);
        EXPECT_EQ (countActive (engine), 8);
    }
}

TEST (PolyVoices, SustainPedalHoldsReleasedKeys)
{
    SynthEngine engine;
    prepareEngine (engine, polySettings());
    engine.noteOn (60, 1.0f);
    engine.noteOn (64, 1.0f);
    renderSamples (engine, 2400);
    engine.sustain = true;
    engine.noteOff (60);
    // With the pedal down a noteOff closes the gate but marks the voice as sustained, and the
    // envelope stays out of its release. The gate alone therefore doesn't tell whether a voice is
    // on its way out.
    Voice& held = engine.voices[0];
    EXPECT_FALSE (held.gate);
    EXPECT_TRUE (held.sustained);
    EXPECT_NE (held.ampEnv.stage, Envelope::release);
    renderSamples (engine, 48000);
    EXPECT_TRUE (held.active);

    // Hit again while sustained: the same voice plays it as a held key.
    engine.noteOn (60, 1.0f);
    EXPECT_EQ (voiceOf (engine, 60), 0);
    EXPECT_TRUE (held.gate);
    EXPECT_FALSE (held.sustained);

    // Without the pedal a released key goes into its release.
    engine.sustain = false;
    engine.noteOff (64);
    EXPECT_FALSE (engine.voices[1].sustained);
    EXPECT_EQ (engine.voices[1].ampEnv.stage, Envelope::release);
    EXPECT_EQ (engine.voices[1].filterEnv.stage, Envelope::release);
}

// One key event and the state voice 0 must show right after it. The velocity is read only for a
// press, so release steps pass 0.
struct MonoStep
{
    enum Kind
    {
        press,
        release
    } kind;
    int note;
    float velocity;
    // What voice 0 shows afterwards.
    int expectedNote;
    bool expectedGate;
    bool envelopesRestarted;
    float expectedVelocity;
};

// Plays the steps in mono and checks voice 0 after each one. The steps must end with all keys
// released, because the closing checks expect a releasing voice and an empty key stack. It has to
// return void for ASSERT_NE, which on failure leaves this helper only.
void runMonoSequence (bool legato, const std::vector<MonoStep>& steps)
{
    auto s = enginetest::steadySettings();
    s.legato = legato;
    SynthEngine engine;
    prepareEngine (engine, s);
    Voice& voice = engine.voices[0];
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE (testing::Message() << "step " << i);
        const auto& step = steps[i];
        // Let the envelopes leave their attack so a restart shows.
        renderSamples (engine, 4800);
        ASSERT_NE (voice.ampEnv.stage, Envelope::attack);
        if (step.kind == MonoStep::press)
            engine.noteOn (step.note, step.velocity);
        else
            engine.noteOff (step.note);
        EXPECT_EQ (voice.note, step.expectedNote);
        // The target is compared rather than the current pitch, which may still be gliding.
        EXPECT_EQ (voice.targetPitch, static_cast<float> (step.expectedNote));
        EXPECT_EQ (voice.gate, step.expectedGate);
        EXPECT_EQ (voice.ampEnv.stage == Envelope::attack, step.envelopesRestarted);
        EXPECT_EQ (voice.filterEnv.stage == Envelope::attack, step.envelopesRestarted);
        EXPECT_EQ (voice.velocity, step.expectedVelocity);
        for (std::size_t v = 1; v < engine.voices.size(); ++v)
            EXPECT_FALSE (engine.voices[v].active);
    }
    EXPECT_EQ (voice.ampEnv.stage, Envelope::release);
    EXPECT_TRUE (engine.noteStack.empty());
}

TEST (MonoVoice, LegatoChangesPitchWithoutRestartingEnvelopes)
{
    // The velocity stays at 0.4 because the later keys join a phrase already sounding. Held keys
    // go from 48, 52, 55 to 48, 55 and then 48, so releasing 55 falls back to 48 and not to 52.
    // The last release keeps note 48 while it fades.
    runMonoSequence (true, {
        { MonoStep::press, 48, 0.4f, 48, true, true, 0.4f },
        { MonoStep::press, 52, 0.9f, 52, true, false, 0.4f },
        { MonoStep::press, 55, 0.6f, 55, true, false, 0.4f },
        { MonoStep::release, 52, 0.0f, 55, true, false, 0.4f }, // not the sounding key
        { MonoStep::release, 55, 0.0f, 48, true, false, 0.4f }, // back to the last key held
        { MonoStep::release, 48, 0.0f, 48, false, false, 0.4f },
    });
}

TEST (MonoVoice, WithoutLegatoEveryChangeRestartsTheEnvelopes)
{
    // A new press brings its own velocity, here 0.9, but a noteOff has none to give, so falling
    // back to 48 restarts the envelopes at 0.9 and not at the 0.4 that key was struck with.
    runMonoSequence (false, {
        { MonoStep::press, 48, 0.4f, 48, true, true, 0.4f },
        { MonoStep::press, 52, 0.9f, 52, true, true, 0.9f },
        { MonoStep::release, 52, 0.0f, 48, true, true, 0.9f }, // the fall-back keeps the velocity
        { MonoStep::release, 48, 0.0f, 48, false, false, 0.9f },
    });
}

TEST (MonoVoice, NoteStackKeepsOneEntryPerKey)
{
    SynthEngine engine;
    prepareEngine (engine, enginetest::steadySettings());
    engine.noteOn (60, 1.0f);
    engine.noteOn (64, 1.0f);
    engine.noteOn (60, 1.0f);
    // The repeated key moves to the end, the place of the sounding note. If its first entry stayed
    // behind, letting go of 64 would fall back to a key nobody holds and the gate would stay open.
    EXPECT_EQ (engine.noteStack, (std::vector<int> { 64, 60 }));
    engine.noteOff (60);
    EXPECT_EQ (engine.voices[0].note, 64);
    engine.noteOff (64);
    EXPECT_FALSE (engine.voices[0].gate);
}

TEST (MonoVoice, SustainPedalHoldsTheVoiceAndNewKeysContinueIt)
{
    SynthEngine engine;
    prepareEngine (engine, enginetest::steadySettings());
    Voice& voice = engine.voices[0];
    engine.noteOn (60, 1.0f);
    renderSamples (engine, 4800);
    engine.sustain = true;
    engine.noteOff (60);
    EXPECT_TRUE (voice.sustained);
    EXPECT_NE (voice.ampEnv.stage, Envelope::release);
    // With legato a key during the sustain continues the held voice.
    engine.noteOn (62, 0.3f);
    EXPECT_TRUE (voice.gate);
    EXPECT_FALSE (voice.sustained);
    EXPECT_NE (voice.ampEnv.stage, Envelope::attack);
    EXPECT_EQ (voice.targetPitch, 62.0f);
}

TEST (Glide, StartsFromTheLastNotePlayed)
{
    auto s = enginetest::steadySettings();
    s.glide = 0.1f;
    // A release much shorter than the 4800 samples rendered below, so the voice is idle before the
    // next key.
    s.ampRelease = 0.01f;
    SynthEngine engine;
    prepareEngine (engine, s);
    Voice& voice = engine.voices[0];

    // Nothing played before: the first note starts at its own pitch.
    engine.noteOn (60, 1.0f);
    EXPECT_EQ (voice.currentPitch, 60.0f);
    engine.noteOff (60);
    renderSamples (engine, 4800);
    ASSERT_FALSE (voice.active);

    // An idle voice starts at the previous note and glides with the set time constant.
    engine.noteOn (72, 1.0f);
    // The starting pitch outlives the voice: it went idle, yet the glide still begins at 60.
    EXPECT_EQ (voice.currentPitch, 60.0f);
    renderSamples (engine, 4800);
    // 4800 samples are one time constant of 0.1 s at 48 kHz, so e^-1 of the 12 semitones is left
    // and the pitch stands near 67.59.
    EXPECT_NEAR (voice.currentPitch, 72.0f - 12.0f * std::exp (-1.0f), 0.01f);

    // Legato in mono: a new key glides on from where the pitch is.
    renderSamples (engine, 48000);
    engine.noteOn (67, 1.0f);
    EXPECT_NEAR (voice.currentPitch, 72.0f, 0.001f);
    // A tenth of a time constant leaves 5 * e^-0.1 of the way, about 71.5, clearly between both
    // notes.
    renderSamples (engine, 480);
    EXPECT_GT (voice.currentPitch, 67.5f);
    EXPECT_LT (voice.currentPitch, 72.0f);

    // Without glide the pitch jumps.
    s.glide = 0.0f;
    engine.setParameters (s);
    engine.noteOn (50, 1.0f);
    // One sample is enough, as the jump has to be complete in the first sample rendered.
    renderSamples (engine, 1);
    EXPECT_EQ (voice.currentPitch, 50.0f);
}

// Long glides must keep closing in on the target instead of stalling where a float step rounds
// back to the same pitch.
TEST (Glide, ArrivesAtTheTargetForLongGlides)
{
    struct Case
    {
        double rate;
        float glide;
        int from, to;
    };
    const Case cases[] = {
        { 48000.0, 0.1f, 60, 72 }, { 48000.0, 2.0f, 48, 72 }, { 96000.0, 2.0f, 72, 48 }, { 44100.0, 1.0f, 100, 40 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.glide << " s at " << c.rate << " from " << c.from << " to " << c.to);
        auto s = enginetest::steadySettings();
        s.glide = c.glide;
        s.level[0] = s.level[1] = 0.0f; // only the pitch matters here
        SynthEngine engine;
        prepareEngine (engine, s, c.rate);
        // On a fresh engine the first note starts at its own pitch, so the second one glides over
        // the full distance.
        engine.noteOn (c.from, 1.0f);
        engine.noteOn (c.to, 1.0f);
        Voice& voice = engine.voices[0];
        const float distance = static_cast<float> (std::abs (c.to - c.from));
        // After five time constants an exponential glide has e^-5 of the way left.
        renderSamples (engine, static_cast<int> (5.0 * c.glide * c.rate), 4096);
        // The 5 percent margin covers rounding: for 12 semitones about 0.081 is left and 0.085
        // allowed.
        EXPECT_LT (std::abs (voice.currentPitch - voice.targetPitch), distance * std::exp (-5.0f) * 1.05f);
        renderSamples (engine, static_cast<int> (5.0 * c.glide * c.rate), 4096);
        // Exact on purpose. After ten time constants a pure exponential would still be about
        // 0.0005 off for 12 semitones, so the glide has to finish by landing on the target.
        EXPECT_EQ (voice.currentPitch, voice.targetPitch);
    }
}

TEST (VoiceMode, SwitchingSilencesEverythingAndForgetsHeldKeys)
{
    for (const bool toPoly : { true, false })
    {
        SCOPED_TRACE (toPoly ? "mono to poly" : "poly to mono");
        auto s = enginetest::steadySettings();
        s.poly = ! toPoly;
        SynthEngine engine;
        prepareEngine (engine, s);
        // Two keys fill what each mode has to forget: in mono both sit in the key stack on one
        // voice, in poly they sound on two voices.
        engine.noteOn (60, 1.0f);
        engine.noteOn (64, 1.0f);
        engine.sustain = true;
        renderSamples (engine, 480);
        s.poly = toPoly;
        // The switch must clear everything within this call, since nothing is rendered before the
        // checks.
        engine.setParameters (s);
        EXPECT_EQ (countActive (engine), 0);
        EXPECT_TRUE (engine.noteStack.empty());
        EXPECT_FALSE (engine.sustain);
        for (const auto& v : engine.voices)
        {
            // Inactive is not enough: a level or filter state left over would leak into the next
            // note that takes the voice.
            EXPECT_EQ (v.ampEnv.level, 0.0f);
            EXPECT_EQ (v.ladder[0], 0.0f);
        }
    }
}
} // namespace
