#include "EngineTestSupport.h"
#include "Envelope.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
Envelope makeEnvelope (float sampleRate, float attack, float decay, float sustain, float release)
{
    Envelope env;
    env.sampleRate = sampleRate;
    env.setParameters (attack, decay, sustain, release);
    return env;
}

// Steps until the envelope leaves the stage it starts in; returns the number of steps.
int stepsInStage (Envelope& env, int limit)
{
    const int startStage = env.stage;
    for (int n = 1; n <= limit; ++n)
    {
        env.step();
        if (env.stage != startStage)
            return n;
    }
    return limit + 1;
}

TEST (Envelope, SegmentsTakeTheirSetTimes)
{
    struct Case
    {
        const char* name;
        float sampleRate;
        int stage;
        float startLevel;
        float attack, decay, sustain, release;
        int expectedSamples;
        int expectedNextStage;
        float expectedLevel;
    };
    const Case cases[] = {
        { "attack 10 ms at 48 kHz", 48000.0f, Envelope::attack, 0.0f, 0.01f, 1.0f, 0.5f, 1.0f, 480, Envelope::decay, 1.0f },
        { "attack 10 ms at 44.1 kHz", 44100.0f, Envelope::attack, 0.0f, 0.01f, 1.0f, 0.5f, 1.0f, 441, Envelope::decay, 1.0f },
        { "attack 1 s at 96 kHz", 96000.0f, Envelope::attack, 0.0f, 1.0f, 1.0f, 0.5f, 1.0f, 96000, Envelope::decay, 1.0f },
        { "release 200 ms from full level", 48000.0f, Envelope::release, 1.0f, 0.01f, 1.0f, 0.5f, 0.2f, 9600, Envelope::idle, 0.0f },
        { "release 2 s at 96 kHz", 96000.0f, Envelope::release, 1.0f, 0.01f, 1.0f, 0.5f, 2.0f, 192000, Envelope::idle, 0.0f },
        { "decay 500 ms to sustain 0", 48000.0f, Envelope::decay, 1.0f, 0.01f, 0.5f, 0.0f, 1.0f, 24000, Envelope::sustainStage, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto env = makeEnvelope (c.sampleRate, c.attack, c.decay, c.sustain, c.release);
        env.stage = c.stage;
        env.level = c.startLevel;
        const int steps = stepsInStage (env, 2 * c.expectedSamples);
        // Coefficients a hair below 1 round to a coarse float grid, so long segments may be off
        // by a few hundredths of a percent.
        EXPECT_NEAR (steps, c.expectedSamples, c.expectedSamples / 2000 + 2);
        EXPECT_EQ (env.stage, c.expectedNextStage);
        EXPECT_EQ (env.level, c.expectedLevel);
    }
}

// Near the sustain level a decay step can round back to the level it started from; the decay
// must still arrive in the sustain stage, within its set time.
TEST (Envelope, DecayAlwaysArrivesAtTheSustainLevel)
{
    struct Case
    {
        float sampleRate;
        float decay;
        float sustain;
    };
    const Case cases[] = {
        { 48000.0f, 2.0f, 0.5f }, { 48000.0f, 10.0f, 0.9f }, { 96000.0f, 10.0f, 0.99f },
        { 44100.0f, 5.0f, 0.75f }, { 48000.0f, 0.45f, 0.25f }, { 192000.0f, 8.0f, 0.6f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.decay << " s to " << c.sustain << " at " << c.sampleRate);
        auto env = makeEnvelope (c.sampleRate, 0.01f, c.decay, c.sustain, 1.0f);
        env.stage = Envelope::decay;
        env.level = 1.0f;
        const int limit = static_cast<int> (c.decay * c.sampleRate);
        EXPECT_LE (stepsInStage (env, limit), limit);
        EXPECT_EQ (env.stage, Envelope::sustainStage);
        EXPECT_EQ (env.level, c.sustain);
    }
}

TEST (Envelope, CoefficientsFollowChangedTimesOnly)
{
    auto env = makeEnvelope (48000.0f, 0.01f, 0.5f, 0.5f, 0.2f);
    const float attackCoeff = env.attackCoeff;
    env.setParameters (0.01f, 0.5f, 0.7f, 0.2f);
    EXPECT_EQ (env.attackCoeff, attackCoeff);
    EXPECT_EQ (env.sustain, 0.7f);
    env.setParameters (0.02f, 0.5f, 0.7f, 0.2f);
    EXPECT_GT (env.attackCoeff, attackCoeff);

    // The attack starts from wherever the level is: a retrigger from 0.5 arrives sooner.
    env.setParameters (0.01f, 0.5f, 0.7f, 0.2f);
    env.stage = Envelope::attack;
    env.level = 0.5f;
    EXPECT_LT (stepsInStage (env, 1000), 480);
}

// The engine ends a voice when its loudness envelope has finished the release.
TEST (Envelope, ReleasedVoiceEndsAfterTheReleaseTime)
{
    auto s = enginetest::steadySettings();
    s.ampAttack = 0.001f;
    s.ampSustain = 1.0f;
    s.ampRelease = 0.2f;
    SynthEngine engine;
    enginetest::prepareEngine (engine, s);
    engine.noteOn (60, 1.0f);
    Voice& voice = engine.voices[0];
    ASSERT_LE (enginetest::samplesUntil (engine, [&] { return voice.ampEnv.stage == Envelope::sustainStage; }, 48000), 48000);
    engine.noteOff (60);
    EXPECT_EQ (voice.ampEnv.stage, Envelope::release);
    EXPECT_EQ (voice.filterEnv.stage, Envelope::release);
    const int samples = enginetest::samplesUntil (engine, [&] { return ! voice.active; }, 20000);
    EXPECT_NEAR (samples, 9600, 2);
    EXPECT_EQ (voice.ladder[0], 0.0f);
    EXPECT_EQ (voice.filterEnv.stage, Envelope::idle);
}
} // namespace
