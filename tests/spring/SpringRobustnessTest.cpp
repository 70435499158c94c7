// The Spring against what hosts and faults hand it: no allocation on the audio thread, NaN and
// Inf in the input and the parameters, processing before or without a usable preparation, and
// the sizes of its buffers.
#include "SpringRig.h"

#include "HostAbuse.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <limits>

using namespace springtest;

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Indexed by the value of the "type" parameter; used in failure messages.
constexpr const char* kTypeNames[] = { "Spring", "Plate", "Hall", "Shimmer" };

// The right channel takes the next seed, so the two sides carry different noise and the stereo
// paths are exercised.
Channels noisy (std::size_t length, std::uint32_t seed = 51)
{
    return { tindertest::noise (length, seed, 0.5f), tindertest::noise (length, seed + 1, 0.5f) };
}
} // namespace

TEST (SpringRobustness, ProcessBlockAllocatesNothing)
{
    SpringProcessor spring;
    spring.prepareToPlay (48000.0, 512);
    // Buffer and input are created before any counting, so their own allocations do not show up in
    // the result.
    juce::AudioBuffer<float> buffer (2, 3000);
    const auto input = noisy (3000);
    // setValueNotifyingHost takes a normalised value, so plain units are converted first.
    auto set = [&] (const char* id, float plain) {
        auto* p = spring.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };

    for (int type = 0; type < 4; ++type)
        for (bool freeze : { false, true })
            for (bool hostBypass : { false, true })
            {
                // Parameters are set outside the counted call: what notifying the host may
                // allocate is not held against processBlock.
                set ("type", static_cast<float> (type));
                set ("freeze", freeze ? 1.0f : 0.0f);
                // processBlock works in place, so without the refill each combination would be fed
                // the previous one's output.
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom (ch, 0, input[static_cast<std::size_t> (ch)].data(), 3000);
                // 3000 samples on a pedal prepared for 512: the chunked path too.
                EXPECT_EQ (tindertest::allocationsWhileProcessing (spring, buffer, hostBypass, 1), 0u)
                    << kTypeNames[type] << (freeze ? " frozen" : "") << (hostBypass ? " host bypass" : "");
            }
}

TEST (SpringRobustness, NonFiniteInputEntersTheReverbAsSilenceWhileTheDryPassesItUnchanged)
{
    const std::size_t length = 24000;
    // 100 and 101 are neighbours on opposite channels within the first 512-sample block; the other
    // two fall in later blocks.
    const std::size_t faults[] = { 100, 101, 5000, 12345 };
    for (int type = 0; type < 4; ++type)
    {
        auto clean = noisy (length);
        auto faulty = clean;
        for (std::size_t k = 0; k < std::size (faults); ++k)
        {
            // Even k puts NaN on the left channel; odd k puts infinity on the right, positive at
            // 101 and negative at 12345.
            const float bad = k % 2 == 0 ? kNaN : (k == 1 ? kInf : -kInf);
            faulty[k % 2][faults[k]] = bad;
            // The reference hears zero at the same places, so equal outputs show that the reverb
            // took the faults as silence.
            clean[k % 2][faults[k]] = 0.0f;
        }
        SpringRig withFaults, withZeros;
        for (auto* rig : { &withFaults, &withZeros })
        {
            rig->set ("type", static_cast<float> (type));
            // At this mix both dry and tail are at full level, so the fault must show in the
            // output and any trace of it in the tail would too.
            rig->set ("mix", 0.5f);
        }
        const auto a = withFaults.render (faulty, 512);
        const auto b = withZeros.render (clean, 512);
        for (std::size_t ch = 0; ch < 2; ++ch)
            for (std::size_t i = 0; i < length; ++i)
            {
                if (! std::isfinite (faulty[ch][i]))
                {
                    EXPECT_FALSE (std::isfinite (a[ch][i])) << "the dry path should pass the host's sample";
                    continue;
                }
                // Exact equality, as both rigs run the same code with the same settings. Even a
                // tiny residue of a fault in the delay lines would appear in later samples.
                ASSERT_EQ (a[ch][i], b[ch][i]) << kTypeNames[type] << " channel " << ch << " sample " << i;
            }
        EXPECT_TRUE (std::isfinite (withFaults.spring.lightLevel.load()));
    }
}

TEST (SpringRobustness, NonFiniteOrAbsurdParametersAndHugeInputNeverPoisonThePedal)
{
    // Bypass is left out of the list.
    const char* ids[] = { "type", "decay", "predelay", "tone", "mod", "lowcut", "width", "mix", "output", "freeze" };
    for (const auto* id : ids)
        for (float bad : { kNaN, kInf, -kInf, 1.0e30f })
        {
            SpringRig rig;
            // Brings the shimmer into the run as well, except when "type" is itself the parameter
            // being spoilt.
            rig.set ("type", 3.0f);
            // Writing to the raw atomic goes round the parameter's range, which a normal set would
            // apply, so the bad value reaches the processing as it is.
            auto* raw = rig.spring.parameters.getRawParameterValue (id);
            const float saved = raw->load();
            raw->store (bad); // as a broken host or state would leave it
            rig.render (noisy (4096), 512);
            // The good value returns before the second render, so a failure there means the bad
            // one left damage in the pedal's state.
            raw->store (saved);
            const auto after = rig.render (noisy (24000, 61), 512);
            EXPECT_TRUE (tindertest::allChannelsFinite (after)) << id << " = " << bad;
            // Finite output alone would also be met by a pedal that had fallen silent.
            EXPECT_GT (tindertest::rms (after[0]), 0.01) << id << " = " << bad;
        }

    // Doubling FLT_MAX overflows a float at once, while 1.0e30 is harmless in a sum but overflows
    // when squared, so different kinds of arithmetic are strained.
    for (int type = 0; type < 4; ++type)
        for (float huge : { FLT_MAX, -FLT_MAX, 1.0e30f })
        {
            SpringRig rig;
            rig.set ("type", static_cast<float> (type));
            rig.render ({ std::vector<float> (2048, huge), std::vector<float> (2048, huge) }, 512);
            const auto after = rig.render (noisy (24000, 71), 512);
            EXPECT_TRUE (tindertest::allChannelsFinite (after)) << kTypeNames[type] << " after " << huge;
            EXPECT_TRUE (std::isfinite (rig.spring.lightLevel.load()));
        }
}

TEST (SpringRobustness, WorksBeforeAndAcrossUnusablePreparations)
{
    struct Preparation
    {
        double rate;
        int block;
    };
    // Zero, NaN and negative rates, an enormous rate and block, then the extremes of ordinary use.
    // One processor goes through them in turn, so each preparation also starts from the state its
    // predecessor left.
    const Preparation preparations[] = {
        { 0.0, 0 }, { std::numeric_limits<double>::quiet_NaN(), -1 }, { -44100.0, INT_MIN },
        { 1.0e9, 1 << 22 }, { 44100.0, 1 }, { 192000.0, 8192 },
        { 1.0, 64 }, { 8.0, 64 }, { 22.0, 64 }, { 1536000.0, 512 }, // usable, if hardly audio rates
    };
    SpringProcessor spring; // never prepared: runs at 48 kHz with 512-sample chunks
    auto* type = spring.parameters.getParameter ("type");
    juce::MidiBuffer midi;
    auto renderFinite = [&] (int numSamples) {
        juce::AudioBuffer<float> buffer (2, numSamples);
        const auto input = noisy (static_cast<std::size_t> (numSamples), 81);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input[static_cast<std::size_t> (ch)].data(), numSamples);
        spring.processBlock (buffer, midi);
        // One NaN or infinite sample makes the sum non-finite, while finite floats cannot overflow
        // a double over so few samples. The magnitude check then rules out plain silence.
        double sum = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                sum += buffer.getSample (ch, i);
        return std::isfinite (sum) && buffer.getMagnitude (0, numSamples) > 0.0f;
    };
    for (int t = 0; t < 4; ++t)
    {
        type->setValueNotifyingHost (type->convertTo0to1 (static_cast<float> (t)));
        EXPECT_TRUE (renderFinite (3000)) << "before any preparation, " << kTypeNames[t];
    }
    for (const auto& p : preparations)
    {
        spring.prepareToPlay (p.rate, p.block);
        for (int t = 0; t < 4; ++t)
        {
            type->setValueNotifyingHost (type->convertTo0to1 (static_cast<float> (t)));
            // 10000 samples exceed even the 8192 prepared for above, so that case also gets a
            // block longer than announced.
            EXPECT_TRUE (renderFinite (10000)) << p.rate << " Hz, " << p.block << ", " << kTypeNames[t];
        }
        // A block without samples has no output to check; it has to pass without a crash.
        juce::AudioBuffer<float> empty (2, 0);
        spring.processBlock (empty, midi);
    }
}

TEST (SpringRobustness, AnUnpreparedEngineLeavesTheBlockAlone)
{
    SpringEngine engine;
    auto io = noisy (256);
    const auto before = io;
    engine.process (io[0].data(), io[1].data(), 256, SpringParams {});
    // Null channels with a count of 256: an engine without buffers must return before it reads
    // either pointer.
    engine.process (nullptr, nullptr, 256, SpringParams {});
    EXPECT_EQ (io, before);
    EXPECT_EQ (engine.capacity(), 0);
}

TEST (SpringRobustness, BuffersAreSizedForTheRate)
{
    struct Case
    {
        double rate;
        int predelay, network, shimmer;
        int diffuserLeft[4], diffuserRight[4];
    };
    // Pre-delay 0.27 s and network 0.13 s plus four; the diffusers exactly their delays
    // (3.1, 4.7, 7.9, 11.3 ms, the right side 7 % longer); the shimmer a power of two.
    const Case cases[] = {
        { 48000.0, 12964, 6244, 16384, { 148, 225, 379, 542 }, { 159, 241, 405, 580 } },
        { 44100.0, 11911, 5737, 16384, { 136, 207, 348, 498 }, { 146, 221, 372, 533 } },
        { 192000.0, 51844, 24964, 65536, { 595, 902, 1516, 2169 }, { 636, 965, 1622, 2321 } },
    };
    for (const auto& c : cases)
    {
        SpringEngine engine;
        engine.prepare (c.rate, 100);
        EXPECT_EQ (engine.capacity(), 100);
        EXPECT_EQ (engine.getPredelayLine (0).size(), c.predelay) << c.rate;
        EXPECT_EQ (engine.getPredelayLine (1).size(), c.predelay) << c.rate;
        for (int j = 0; j < SpringEngine::kNumLines; ++j)
            EXPECT_EQ (engine.getLine (j).size(), c.network) << c.rate;
        EXPECT_EQ (engine.getShimmerLength(), c.shimmer) << c.rate;
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ (engine.getDiffuser (0).stages[static_cast<std::size_t> (k)].size(), c.diffuserLeft[k]) << c.rate << " " << k;
            EXPECT_EQ (engine.getDiffuser (1).stages[static_cast<std::size_t> (k)].size(), c.diffuserRight[k]) << c.rate << " " << k;
        }
    }
    SpringEngine small;
    small.prepare (48000.0, 16);
    // A request for 16 samples is raised to the minimum, whereas the 100 asked for above is taken
    // as it stands.
    EXPECT_EQ (small.capacity(), SpringEngine::kMinScratchSamples);
}
