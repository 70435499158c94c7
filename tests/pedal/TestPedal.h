/*
 * The three functions supply the description, layout and presets that TestPedal's constructor
 * hands to the pedal::Processor base under test. A test sets plain values, lets the base run, then
 * reads the public fields that prepare and process filled in. Apart from the counters and the list
 * of pieces, those fields describe the latest call only, and no lock guards them.
 */
#pragma once
// A small pedal for testing the framework on its own: a choice, a float in dB, a stepped float and
// the bypass, three presets (one naming a parameter that does not exist), and a process hook that
// records what it was handed.

#include "pedal/Parameters.h"
#include "pedal/Processor.h"

#include <vector>

namespace pedaltest
{
inline const pedal::PedalInfo& testInfo()
{
    // Built once and kept until the program ends, so the reference stays good for each pedal that
    // is given it.
    static const pedal::PedalInfo info = [] {
        pedal::PedalInfo i;
        i.title = "TINDERVALE TEST PEDAL";
        i.subtitle = "FOR  /  TESTS";
        i.mainKnobs = { { { "drive", "Drive", 4, {}, nullptr },
                          { "bits", "Bits", 4, {}, nullptr },
                          { "mode", "Mode", 2, { "A", "B", "C", "D" }, nullptr },
                          { "missingknob", "Missing", 0, {}, nullptr } } };
        i.lightLabel = "TEST";
        i.conditions = { { "bits", "mode", 3, false }, { "drive", "missing", 1, true } };
        return i;
    }();
    return info;
}

inline juce::AudioProcessorValueTreeState::ParameterLayout testLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 1 }, "Mode",
                                                              juce::StringArray { "A", "B", "C", "D" }, 1));
    auto text = [] (float v, int) { return juce::String (v); };
    pedal::addFloatParameter (layout, "drive", "Drive", { 0.0f, 60.0f }, 18.0f, text);
    pedal::addFloatParameter (layout, "bits", "Bits", { 2.0f, 16.0f, 1.0f }, 8.0f, text);
    pedal::addBypassParameter (layout);
    return layout;
}

inline std::vector<Preset> testPresets()
{
    // Drive 100 lies above its range of 0 to 60, and bits 6.4 falls between the whole steps from 2
    // to 16.
    return {
        { "First", { { "mode", 0 }, { "drive", 12 } } },
        { "Out of range", { { "drive", 100 }, { "bits", 6.4f } } },
        { "Unknown id", { { "nothere", 3 }, { "drive", 30 }, { "mode", 2 } } },
    };
}

class TestPedal final : public pedal::Processor
{
public:
    TestPedal() : pedal::Processor ("Tindervale Test Pedal", testInfo(), testLayout(), testPresets())
    {
        seenLeft.reserve (16384);
        seenRight.reserve (16384);
        pieces.reserve (64);
    }

    double getTailLengthSeconds() const override { return 0.0; }

    // The framework's rule refuses a disabled input; a host may still run a pedal without one.
    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        return acceptAnyLayout || pedal::Processor::isBusesLayoutSupported (layout);
    }

    void prepare (double sampleRate, int maximumBlockSize) override
    {
        preparedRate = sampleRate;
        preparedBlock = maximumBlockSize;
    }

    void process (float* left, float* right, int numSamples, const pedal::TransportInfo& t) override
    {
        ++calls;
        // Recording stops at the reserved capacity, so push_back never reallocates inside process;
        // calls keeps counting.
        if (pieces.size() < pieces.capacity())
            pieces.push_back ({ left, numSamples, t.ppqPosition });
        // seenRight keeps its earlier contents when right is null, so this flag tells whether they
        // belong to the latest call.
        hadRight = right != nullptr;
        samples = numSamples;
        transport = t;
        bypassedInProcess = ! isEngaged();
        denormalsOffInProcess = juce::FloatVectorOperations::areDenormalsDisabled();
        seenLeft.assign (left, left + numSamples);
        if (right != nullptr)
            seenRight.assign (right, right + numSamples);
        lightLevel.store (0.25f);
    }

    bool resetIfNotFinite() noexcept override
    {
        // process has already raised calls, so a poisonedCall of 1 means the first block. The
        // default of -1 never matches, because calls starts at 0.
        const bool poisoned = calls == poisonedCall;
        resets += poisoned ? 1 : 0;
        return poisoned;
    }

    float value (const char* id) { return parameters.getRawParameterValue (id)->load(); }

    void set (const char* id, float plain)
    {
        // The host interface takes 0 to 1, so drive 30 on its range of 0 to 60 is sent as 0.5. id
        // must be one the layout adds.
        auto* p = parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    struct Piece
    {
        // Points into the caller's buffer: good for comparing addresses, not for reading once that
        // buffer has gone.
        const float* left;
        int length;
        double ppq;
    };

    bool acceptAnyLayout = false;
    int poisonedCall = -1; // resetIfNotFinite reports a fault after this call of process
    int resets = 0;
    std::vector<Piece> pieces;
    double preparedRate = 0.0;
    int preparedBlock = 0;
    int calls = 0;
    bool hadRight = false;
    int samples = -1;
    pedal::TransportInfo transport;
    bool bypassedInProcess = false;
    bool denormalsOffInProcess = false;
    std::vector<float> seenLeft, seenRight;
};
} // namespace pedaltest
