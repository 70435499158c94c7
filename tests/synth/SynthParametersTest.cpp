// The host-facing parameter list (IDs, order, kinds, ranges, texts) and the per-block snapshot
// that turns it into engine and effect settings.
#include "FakePlayHead.h"
#include "SynthRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace synthtest;

namespace
{
// The four parameter classes the table can name. kindOf maps a live JUCE parameter to one of
// these, so the test compares classes as plain values.
enum class Kind
{
    floating,
    choice,
    boolean,
    integer
};

// One row describes a parameter as the host should see it. The default, limits and mid-travel are
// plain values in the parameter's own unit or index, not normalised ones; the test converts the
// parameter's normalised values before comparing.
struct ParameterCase
{
    // The ID is how the tests and getParameterValue find a parameter, and the row's position in
    // the table is its host index, so both the text and the order of rows matter.
    const char* id;
    const char* name;
    Kind kind;
    float defaultValue;
    float minimum;
    float maximum;
    float midTravel;        // plain value at normalised 0.5
    const char* choices;    // "|"-separated, for choice parameters
};

// The position of a text in these lists is the choice index used as a plain value throughout the
// tests. In kRanges, for example, index 2 is 8' and index 4 is 2'.
constexpr const char* kRanges = "32'|16'|8'|4'|2'";
constexpr const char* kWaves = "Triangle|Shark Tooth|Sawtooth|Square|Wide Pulse|Narrow Pulse";
// The tempo cases below show what each text is worth in quarter notes: 1/8D at index 4 is 0.75,
// 1/8T at index 2 is one third, 1/4 at index 6 is 1 and 1/2 at index 8 is 2. Index 0 leaves the
// echo to its own time knob.
constexpr const char* kSync = "Free|1/16|1/8T|1/8|1/8D|1/4T|1/4|1/4D|1/2";

// The whole list in host order. Choice and integer mid-travel values are what a host's halfway
// automation point selects: a choice halfway between two indices rounds to the even one.
const ParameterCase kParameters[] = {
    { "osc1Range", "Osc 1 Range", Kind::choice, 2, 0, 4, 2, kRanges },
    { "osc1Wave", "Osc 1 Wave", Kind::choice, 2, 0, 5, 2, kWaves },
    { "osc1Level", "Osc 1 Level", Kind::floating, 0.8f, 0, 1, 0.5f, "" },
    { "osc2Range", "Osc 2 Range", Kind::choice, 2, 0, 4, 2, kRanges },
    { "osc2Wave", "Osc 2 Wave", Kind::choice, 2, 0, 5, 2, kWaves },
    { "osc2Tune", "Osc 2 Frequency", Kind::floating, 0.02f, -7, 7, 0, "" },
    { "osc2Level", "Osc 2 Level", Kind::floating, 0.6f, 0, 1, 0.5f, "" },
    { "osc3Range", "Osc 3 Range", Kind::choice, 1, 0, 4, 2, kRanges },
    { "osc3Wave", "Osc 3 Wave", Kind::choice, 2, 0, 5, 2, kWaves },
    { "osc3Tune", "Osc 3 Frequency", Kind::floating, 0, -7, 7, 0, "" },
    { "osc3Level", "Osc 3 Level", Kind::floating, 0, 0, 1, 0.5f, "" },
    { "tune", "Master Tune", Kind::floating, 0, -2, 2, 0, "" },
    { "noise", "Noise Level", Kind::floating, 0, 0, 1, 0.5f, "" },
    { "noiseColor", "Noise Color", Kind::choice, 0, 0, 1, 0, "White|Pink" },
    { "drive", "Drive", Kind::floating, 0.25f, 0, 1, 0.5f, "" },
    { "cutoff", "Cutoff", Kind::floating, 1500, 20, 18000, 900, "" },
    { "emphasis", "Emphasis", Kind::floating, 0.25f, 0, 1, 0.5f, "" },
    { "contour", "Contour Amount", Kind::floating, 0.45f, 0, 1, 0.5f, "" },
    { "keyTrack", "Key Tracking", Kind::floating, 0.5f, 0, 1, 0.5f, "" },
    { "fAttack", "Filter Attack", Kind::floating, 0.005f, 0.001f, 10, 0.4f, "" },
    { "fDecay", "Filter Decay", Kind::floating, 0.45f, 0.005f, 10, 0.6f, "" },
    { "fSustain", "Filter Sustain", Kind::floating, 0.25f, 0, 1, 0.5f, "" },
    { "fRelease", "Filter Release", Kind::floating, 0.25f, 0.005f, 10, 0.6f, "" },
    { "aAttack", "Loudness Attack", Kind::floating, 0.003f, 0.001f, 10, 0.4f, "" },
    { "aDecay", "Loudness Decay", Kind::floating, 0.5f, 0.005f, 10, 0.6f, "" },
    { "aSustain", "Loudness Sustain", Kind::floating, 0.85f, 0, 1, 0.5f, "" },
    { "aRelease", "Loudness Release", Kind::floating, 0.2f, 0.005f, 10, 0.6f, "" },
    { "glide", "Glide", Kind::floating, 0, 0, 2, 0.25f, "" },
    { "lfoRate", "LFO Rate", Kind::floating, 5, 0.05f, 30, 4, "" },
    { "lfoWave", "LFO Wave", Kind::choice, 0, 0, 2, 1, "Triangle|Square|Sample & Hold" },
    { "modAmount", "Mod Amount", Kind::floating, 0, 0, 1, 0.5f, "" },
    { "modPitch", "Mod > Pitch", Kind::floating, 0.15f, 0, 1, 0.5f, "" },
    { "modFilter", "Mod > Filter", Kind::floating, 0.3f, 0, 1, 0.5f, "" },
    { "drift", "Drift", Kind::floating, 0.3f, 0, 1, 0.5f, "" },
    { "voiceMode", "Voice Mode", Kind::choice, 0, 0, 1, 0, "Mono|Poly" },
    { "legato", "Legato", Kind::boolean, 1, 0, 1, 1, "" },
    { "velocity", "Velocity Sens", Kind::floating, 0.25f, 0, 1, 0.5f, "" },
    { "volume", "Volume", Kind::floating, -8, -36, 6, -15, "" },
    { "bendRange", "Bend Range", Kind::integer, 2, 1, 12, 6, "" },
    { "dlyOn", "Delay On", Kind::boolean, 0, 0, 1, 1, "" },
    { "dlyTime", "Delay Time", Kind::floating, 0.375f, 0.02f, 2, 0.35f, "" },
    { "dlySync", "Delay Sync", Kind::choice, 4, 0, 8, 4, kSync },
    { "dlyFeedback", "Delay Feedback", Kind::floating, 0.45f, 0, 1.1f, 0.55f, "" },
    { "dlyTone", "Delay Tone", Kind::floating, 0.5f, 0, 1, 0.5f, "" },
    { "dlyWow", "Delay Wow", Kind::floating, 0.15f, 0, 1, 0.5f, "" },
    { "dlyMix", "Delay Mix", Kind::floating, 0.3f, 0, 1, 0.5f, "" },
    { "rvbOn", "Spring On", Kind::boolean, 0, 0, 1, 1, "" },
    { "rvbDecay", "Spring Decay", Kind::floating, 0.5f, 0, 1, 0.5f, "" },
    { "rvbTone", "Spring Tone", Kind::floating, 0.5f, 0, 1, 0.5f, "" },
    { "rvbMix", "Spring Mix", Kind::floating, 0.25f, 0, 1, 0.5f, "" },
};

// Finds the kind by trying one JUCE class after another. Integer is what remains when the three
// casts fail, so a parameter of some further class would also be reported as integer.
Kind kindOf (juce::AudioProcessorParameter* p)
{
    if (dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr)
        return Kind::floating;
    if (dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr)
        return Kind::choice;
    if (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr)
        return Kind::boolean;
    return Kind::integer;
}

// The permitted error grows with the value but never drops below 0.0001. A cutoff of 1500 may be
// off by 0.15, while a default of 0 still gets 0.0001 instead of demanding an exact match after
// the trip through the normalised scale.
float relativeTolerance (float expected) { return std::max (1.0e-4f, std::abs (expected) * 1.0e-4f); }
} // namespace

// Walks the processor's list and the table side by side by index, so inserting, removing or moving
// a parameter fails here even if each one is right by itself. Hosts see parameters by ID, position
// and range, so a deliberate change needs a matching edit in the table.
TEST (SynthParameters, EveryParameterHasItsIdOrderKindRangeAndDefault)
{
    TindervaleProcessor processor;
    const auto& list = processor.getParameters();
    // This must stop the test on a mismatch, because the loop uses one index for both lists and
    // would otherwise run past the end of the shorter one.
    ASSERT_EQ (list.size(), static_cast<int> (std::size (kParameters)));

    for (int i = 0; i < list.size(); ++i)
    {
        const auto& c = kParameters[i];
        SCOPED_TRACE (c.id);
        // Range, ID and conversion are only available on RangedAudioParameter. The null check
        // after the cast is fatal because every later check dereferences the result.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), c.id);
        // The argument is the longest name the caller accepts; 100 is longer than any name in the
        // table, so the full name is compared.
        EXPECT_EQ (p->getName (100), c.name);
        // JUCE uses the version hint to order Audio Unit parameters, so the hint is pinned along
        // with the order itself.
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (kindOf (p), c.kind);
        // The ID list is a third copy of the order. Other tests turn an ID into a host index by
        // its place in that list, which only works while this line holds. Both sides are C
        // strings, so the text is compared and not the pointers.
        EXPECT_STREQ (kSynthParameterIds[static_cast<std::size_t> (i)], c.id);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, c.minimum);
        EXPECT_FLOAT_EQ (range.end, c.maximum);
        // The default is stored normalised, so it is converted back first. That trip can lose a
        // little precision on a skewed range, hence a tolerance here but a near-exact match for
        // the limits above.
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), c.defaultValue, relativeTolerance (c.defaultValue));
        // Half travel reveals the skew of the range, which the limits alone can't. A linear cutoff
        // range from 20 to 18000 would give 9010 here, where the table wants 900.
        EXPECT_NEAR (p->convertFrom0to1 (0.5f), c.midTravel, relativeTolerance (c.midTravel));
        // A fresh processor holds the defaults, and getParameterValue reads them by ID.
        EXPECT_NEAR (processor.getParameterValue (c.id), c.defaultValue, relativeTolerance (c.defaultValue));

        if (c.kind == Kind::choice)
        {
            // Joining the texts checks their wording, number and order in one comparison. Order
            // matters because a choice is held as an index.
            EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (p)->choices.joinIntoString ("|"), c.choices);
        }
        if (c.kind == Kind::floating)
        {
            // An interval of 0 means the range doesn't snap, so automation can reach any value
            // between the limits.
            EXPECT_EQ (range.interval, 0.0f);
        }
    }
}

// The default of 1500 Hz lies above the 900 Hz found at half travel, so its normalised value must
// be over 0.5. On a linear scale it would sit near 0.08.
TEST (SynthParameters, CutoffDefaultSitsAboveMidTravel)
{
    TindervaleProcessor processor;
    EXPECT_GT (processor.parameters.getParameter ("cutoff")->getDefaultValue(), 0.5f);
}

// Checks the texts twice: first through a parameter, as a host asks for them, and then from the
// formatting functions directly.
TEST (SynthParameters, ValueTextsReadAsTheyShould)
{
    struct Case
    {
        const char* id;
        float plainValue;
        const char* text;
    };
    // The rows sit around the points where a format changes. From 1000 Hz the unit becomes kHz,
    // below that a fraction shows only when there is one, and times under a second are given in
    // ms. Tunings carry a plus sign unless they are zero, and levels from 0 to 1 read as 0 to 10.
    const Case cases[] = {
        { "lfoRate", 5.0f, "5.00 Hz" },
        { "cutoff", 1500.0f, "1.50 kHz" },
        { "cutoff", 999.5f, "999.5 Hz" }, // the plain form keeps the fraction
        { "cutoff", 440.0f, "440 Hz" },
        { "aAttack", 0.003f, "3 ms" },
        { "fDecay", 1.25f, "1.25 s" },
        { "glide", 0.0f, "0 ms" },
        { "osc2Tune", 0.02f, "+0.02 st" },
        { "osc3Tune", -7.0f, "-7.00 st" },
        { "tune", 0.0f, "0.00 st" },
        { "dlyFeedback", 1.1f, "110 %" },
        { "dlyFeedback", 0.45f, "45 %" },
        { "volume", -8.0f, "-8.0 dB" },
        { "volume", 6.0f, "6.0 dB" }, // no plus sign on the gain
        { "osc1Level", 0.25f, "2.5" },
        { "emphasis", 1.0f, "10.0" },
    };

    TindervaleProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.plainValue));
        // getText expects a normalised value, so the plain value in the row is converted first.
        auto* p = processor.parameters.getParameter (c.id);
        // A host asking for two characters still gets the whole text.
        EXPECT_EQ (p->getText (p->convertTo0to1 (c.plainValue), 2), c.text);
    }

    // The second argument is 0 in these direct calls, and the text still comes back whole.
    EXPECT_EQ (synth::semitoneText (0.0f, 0), "0.00 st");
    EXPECT_EQ (synth::frequencyText (999.5f, 0), "999.5 Hz");
    // Just under one second must stay in milliseconds and not round up to a second.
    EXPECT_EQ (synth::durationText (0.999f, 0), "999 ms");
    EXPECT_EQ (synth::scaleText (0.25f, 0), "2.5");
    // At one decimal -0.04 rounds to zero but keeps its minus sign; this pins that text as it is.
    EXPECT_EQ (synth::gainText (-0.04f, 0), "-0.0 dB");
}

// Checks the helper alone, apart from any parameter. For 0 to 2 with a centre of 0.25, the centre
// is one eighth of the span, so JUCE's skew is log 0.5 / log 0.125, or one third. Half travel then
// gives 2 x 0.5 cubed, which is 0.25 again.
TEST (SynthParameters, MakeRangePutsTheCentreAtMidTravel)
{
    struct Case
    {
        float minimum, maximum, centre;
    };
    // These are the limits and centres of the cutoff, glide, LFO rate and delay time rows in the
    // table above.
    const Case cases[] = { { 20.0f, 18000.0f, 900.0f }, { 0.0f, 2.0f, 0.25f }, { 0.05f, 30.0f, 4.0f }, { 0.02f, 2.0f, 0.35f } };
    for (const auto& c : cases)
    {
        const auto range = synth::makeRange (c.minimum, c.maximum, c.centre);
        EXPECT_NEAR (range.convertFrom0to1 (0.5f), c.centre, c.centre * 1.0e-4f);
        // Skewing may only bend the path between the limits, so both ends must still land on them.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (0.0f), c.minimum);
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (1.0f), c.maximum);
        // A symmetric skew would bend the range outwards from its middle in both directions; here
        // the curve has to run from the minimum upwards.
        EXPECT_FALSE (range.symmetricSkew);
    }
}

namespace
{
// Counts how often the processor asks the host for its position.
class CountingPlayHead final : public juce::AudioPlayHead
{
public:
    // The tempo is 90 so that it can be told from the assumed 120. At 1/8D the echo time is 500 ms
    // with this head and 375 ms without it.
    juce::Optional<PositionInfo> getPosition() const override
    {
        ++calls;
        PositionInfo info;
        info.setBpm (90.0);
        return info;
    }
    // Mutable because getPosition is const in the JUCE interface but still has to count.
    mutable int calls = 0;
};
} // namespace

// Synced echo time is 60000 / tempo x the length of the division in quarter notes. 1/4 at 90 gives
// 666.67 ms, and 1/2 at 150 gives 400 x 2, or 800 ms. Each case sets the controls, attaches a head
// if it has one, runs one block and reads the resulting time.
TEST (SynthParameters, EchoTimeFollowsSyncAndTheHostTempo)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // A host can lack a play head altogether, or have one whose position carries no tempo. Both
    // must end at 120, but they get there by different routes, so each has its own value.
    enum class Head
    {
        none,
        withTempo,
        withoutTempo
    };
    struct Case
    {
        const char* what;
        Head head;
        double bpm;
        int sync;
        float freeSeconds;
        float expectedMs;
    };
    // The tempo is held between 20 and 400: at 10 the case expects 3000 x 0.75, or 2250 ms, and at
    // 1000 it expects 150 x 0.75, or 112.5 ms. Tempos that aren't finite aren't clamped to a limit
    // but replaced by 120, as the infinite case shows with 375 ms.
    const Case cases[] = {
        { "no play head: 120", Head::none, 0, 4, 0.375f, 375.0f },
        { "1/8D at 120", Head::withTempo, 120, 4, 0.375f, 375.0f },
        { "1/4 at 90", Head::withTempo, 90, 6, 0.375f, 666.6667f },
        { "1/2 at 150", Head::withTempo, 150, 8, 0.375f, 800.0f },
        { "1/8T at 120", Head::withTempo, 120, 2, 0.375f, 166.6667f },
        { "slow host counts as 20", Head::withTempo, 10, 4, 0.375f, 2250.0f },
        { "fast host counts as 400", Head::withTempo, 1000, 4, 0.375f, 112.5f },
        { "NaN tempo counts as 120", Head::withTempo, nan, 4, 0.375f, 375.0f },
        { "infinite tempo counts as 120", Head::withTempo, inf, 4, 0.375f, 375.0f },
        { "position without tempo", Head::withoutTempo, 0, 4, 0.375f, 375.0f },
        { "free time ignores the tempo", Head::withTempo, 90, 0, 1.2f, 1200.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new rig for each case is needed because the processor remembers the last tempo it saw,
        // which would otherwise leak into the cases that supply none.
        Rig rig;
        setPlain (rig.processor, "dlySync", static_cast<float> (c.sync));
        setPlain (rig.processor, "dlyTime", c.freeSeconds);

        tindertest::FakePlayHead head;
        if (c.head == Head::withTempo)
            head.set ({ c.bpm, 4, 4, true, 0.0 });
        else if (c.head == Head::withoutTempo)
            head.set ({ std::nullopt, 4, 4, false, std::nullopt });
        if (c.head != Head::none)
            rig.processor.setPlayHead (&head);

        // The settings are worked out while a block is processed, so the echo time may only be
        // read after this call.
        rig.processOne (64);
        EXPECT_NEAR (rig.processor.getEchoSettings().timeMs, c.expectedMs, 0.01f);
        // The head is declared after the rig and so is destroyed before it. Detaching it keeps the
        // processor from holding a pointer to a dead object.
        rig.processor.setPlayHead (nullptr);
    }
}

// JUCE allows the host position to be read only from within processBlock, so prepareToPlay has to
// manage with a tempo it already knows. The counting head shows whether it asked.
TEST (SynthParameters, PreparationNeverReadsThePlayHead)
{
    TindervaleProcessor processor;
    CountingPlayHead head;
    processor.setPlayHead (&head);

    // The head is attached before this call on purpose; without one, a count of zero would prove
    // nothing.
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (head.calls, 0);
    EXPECT_FLOAT_EQ (processor.getEchoSettings().timeMs, 375.0f); // 1/8D at the assumed 120

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    // More than zero is enough, since how often a block asks for the position is not part of the
    // contract.
    EXPECT_GT (head.calls, 0);
    EXPECT_NEAR (processor.getEchoSettings().timeMs, 500.0f, 0.01f); // 1/8D at 90

    // A later preparation keeps the tempo the blocks last saw instead of asking again.
    const int callsBefore = head.calls;
    // The sample rate and block size differ from the first preparation, but the echo time is kept
    // in milliseconds and must not move with them.
    processor.prepareToPlay (44100.0, 256);
    EXPECT_EQ (head.calls, callsBefore);
    EXPECT_NEAR (processor.getEchoSettings().timeMs, 500.0f, 0.01f);
    // Detached before the head goes out of scope, because it is destroyed before the processor.
    processor.setPlayHead (nullptr);
}

// Covers the effects at values away from their defaults, including the highest feedback and both
// switches turned on. Within each effect the values differ, so two exchanged fields would show.
TEST (SynthParameters, SnapshotCopiesEveryEffectControl)
{
    Rig rig;
    setPlain (rig.processor, "dlyOn", 1.0f);
    setPlain (rig.processor, "dlyFeedback", 1.1f);
    setPlain (rig.processor, "dlyTone", 0.2f);
    setPlain (rig.processor, "dlyWow", 0.7f);
    setPlain (rig.processor, "dlyMix", 0.9f);
    setPlain (rig.processor, "rvbOn", 1.0f);
    setPlain (rig.processor, "rvbDecay", 0.1f);
    setPlain (rig.processor, "rvbTone", 0.8f);
    setPlain (rig.processor, "rvbMix", 0.6f);
    // Setting a parameter doesn't touch the settings by itself; the block takes the snapshot that
    // the checks below read.
    rig.processOne (32);

    const auto& echo = rig.processor.getEchoSettings();
    EXPECT_TRUE (echo.on);
    EXPECT_FLOAT_EQ (echo.feedback, 1.1f); // above 1 is allowed: the echo's loop limits itself
    EXPECT_FLOAT_EQ (echo.tone, 0.2f);
    EXPECT_FLOAT_EQ (echo.wow, 0.7f);
    EXPECT_FLOAT_EQ (echo.mix, 0.9f);
    const auto& spring = rig.processor.getSpringSettings();
    EXPECT_TRUE (spring.on);
    EXPECT_FLOAT_EQ (spring.decay, 0.1f);
    EXPECT_FLOAT_EQ (spring.tone, 0.8f);
    EXPECT_FLOAT_EQ (spring.mix, 0.6f);
}

// Every parameter, set to a value of its own that no other parameter and no default shares, must
// arrive in its own field of the engine's or an effect's settings: a swapped pair, a field read
// from a neighbour or a control that reaches nothing fails here.
TEST (SynthParameters, SnapshotPutsEveryParameterInItsOwnField)
{
    // Bundles the three settings objects so that every case can use the same function type,
    // whichever object its field lives in. It holds references, not copies.
    struct Fields
    {
        const EngineSettings& engine;
        const EchoSettings& echo;
        const SpringSettings& spring;
    };
    // The function picks one field and returns it as a float, with switches as 0 or 1, so one
    // comparison at the end serves all kinds of parameter.
    struct Case
    {
        const char* id;
        float plain;
        std::function<float (const Fields&)> field;
        float expected;
    };
    // The two echo time rows depend on each other. Only with sync at 0 and the knob at 1.234 s
    // does the time become 1234 ms; if the sync control were ignored, the default 1/8D would give
    // 375 ms at 120.
    const Case cases[] = {
        { "osc1Range", 4.0f, [] (const Fields& f) { return float (f.engine.range[0]); }, 4.0f },
        { "osc1Wave", 5.0f, [] (const Fields& f) { return float (f.engine.wave[0]); }, 5.0f },
        { "osc1Level", 0.11f, [] (const Fields& f) { return f.engine.level[0]; }, 0.11f },
        { "osc2Range", 0.0f, [] (const Fields& f) { return float (f.engine.range[1]); }, 0.0f },
        { "osc2Wave", 1.0f, [] (const Fields& f) { return float (f.engine.wave[1]); }, 1.0f },
        { "osc2Tune", -3.3f, [] (const Fields& f) { return f.engine.tune[1]; }, -3.3f },
        { "osc2Level", 0.22f, [] (const Fields& f) { return f.engine.level[1]; }, 0.22f },
        { "osc3Range", 3.0f, [] (const Fields& f) { return float (f.engine.range[2]); }, 3.0f },
        { "osc3Wave", 4.0f, [] (const Fields& f) { return float (f.engine.wave[2]); }, 4.0f },
        { "osc3Tune", 5.5f, [] (const Fields& f) { return f.engine.tune[2]; }, 5.5f },
        { "osc3Level", 0.33f, [] (const Fields& f) { return f.engine.level[2]; }, 0.33f },
        { "tune", 1.25f, [] (const Fields& f) { return f.engine.masterTune; }, 1.25f },
        { "noise", 0.44f, [] (const Fields& f) { return f.engine.noiseLevel; }, 0.44f },
        { "noiseColor", 1.0f, [] (const Fields& f) { return float (f.engine.noiseColor); }, 1.0f },
        { "drive", 0.55f, [] (const Fields& f) { return f.engine.drive; }, 0.55f },
        { "cutoff", 4321.0f, [] (const Fields& f) { return f.engine.cutoff; }, 4321.0f },
        { "emphasis", 0.66f, [] (const Fields& f) { return f.engine.emphasis; }, 0.66f },
        { "contour", 0.77f, [] (const Fields& f) { return f.engine.contour; }, 0.77f },
        { "keyTrack", 0.88f, [] (const Fields& f) { return f.engine.keyTrack; }, 0.88f },
        { "fAttack", 0.012f, [] (const Fields& f) { return f.engine.filterAttack; }, 0.012f },
        { "fDecay", 1.3f, [] (const Fields& f) { return f.engine.filterDecay; }, 1.3f },
        { "fSustain", 0.14f, [] (const Fields& f) { return f.engine.filterSustain; }, 0.14f },
        { "fRelease", 2.6f, [] (const Fields& f) { return f.engine.filterRelease; }, 2.6f },
        { "aAttack", 0.021f, [] (const Fields& f) { return f.engine.ampAttack; }, 0.021f },
        { "aDecay", 3.1f, [] (const Fields& f) { return f.engine.ampDecay; }, 3.1f },
        { "aSustain", 0.41f, [] (const Fields& f) { return f.engine.ampSustain; }, 0.41f },
        { "aRelease", 4.2f, [] (const Fields& f) { return f.engine.ampRelease; }, 4.2f },
        { "glide", 0.7f, [] (const Fields& f) { return f.engine.glide; }, 0.7f },
        { "lfoRate", 12.5f, [] (const Fields& f) { return f.engine.lfoRate; }, 12.5f },
        { "lfoWave", 2.0f, [] (const Fields& f) { return float (f.engine.lfoWave); }, 2.0f },
        { "modAmount", 0.31f, [] (const Fields& f) { return f.engine.modAmount; }, 0.31f },
        { "modPitch", 0.42f, [] (const Fields& f) { return f.engine.modPitch; }, 0.42f },
        { "modFilter", 0.53f, [] (const Fields& f) { return f.engine.modFilter; }, 0.53f },
        { "drift", 0.64f, [] (const Fields& f) { return f.engine.drift; }, 0.64f },
        { "voiceMode", 1.0f, [] (const Fields& f) { return f.engine.poly ? 1.0f : 0.0f; }, 1.0f },
        { "legato", 0.0f, [] (const Fields& f) { return f.engine.legato ? 1.0f : 0.0f; }, 0.0f },
        { "velocity", 0.71f, [] (const Fields& f) { return f.engine.velocitySens; }, 0.71f },
        { "volume", -20.5f, [] (const Fields& f) { return f.engine.volume; }, -20.5f },
        { "bendRange", 7.0f, [] (const Fields& f) { return f.engine.bendRange; }, 7.0f },
        { "dlyOn", 1.0f, [] (const Fields& f) { return f.echo.on ? 1.0f : 0.0f; }, 1.0f },
        // Free time (sync 0): the time knob in seconds becomes milliseconds.
        { "dlyTime", 1.234f, [] (const Fields& f) { return f.echo.timeMs; }, 1234.0f },
        { "dlySync", 0.0f, [] (const Fields& f) { return f.echo.timeMs; }, 1234.0f },
        { "dlyFeedback", 1.05f, [] (const Fields& f) { return f.echo.feedback; }, 1.05f },
        { "dlyTone", 0.19f, [] (const Fields& f) { return f.echo.tone; }, 0.19f },
        { "dlyWow", 0.29f, [] (const Fields& f) { return f.echo.wow; }, 0.29f },
        { "dlyMix", 0.39f, [] (const Fields& f) { return f.echo.mix; }, 0.39f },
        { "rvbOn", 1.0f, [] (const Fields& f) { return f.spring.on ? 1.0f : 0.0f; }, 1.0f },
        { "rvbDecay", 0.49f, [] (const Fields& f) { return f.spring.decay; }, 0.49f },
        { "rvbTone", 0.59f, [] (const Fields& f) { return f.spring.tone; }, 0.59f },
        { "rvbMix", 0.69f, [] (const Fields& f) { return f.spring.mix; }, 0.69f },
    };
    // Ties the table to the ID list, so a parameter added there fails here until it gets a case.
    ASSERT_EQ (std::size (cases), kSynthParameterIds.size());

    Rig rig;
    // All values are set before the single block below, so they are all in force together and a
    // field fed by the wrong parameter shows that parameter's value.
    for (const auto& c : cases)
    {
        auto* parameter = rig.processor.parameters.getParameter (c.id);
        // Fatal because the following lines use the pointer.
        ASSERT_NE (parameter, nullptr) << c.id;
        // Values that sit on a default would not show a field left untouched.
        EXPECT_NE (parameter->convertFrom0to1 (parameter->getDefaultValue()), c.plain) << c.id;
        setPlain (rig.processor, c.id, c.plain);
    }
    rig.processOne (32);

    // Built after the block has run, so that the references are read with the new values in place.
    const Fields fields { rig.processor.getEngineSettings(), rig.processor.getEchoSettings(), rig.processor.getSpringSettings() };
    // The tolerance is 0.0002 for values up to 1 and grows in proportion above that; a cutoff of
    // 4321 may be off by about 0.86.
    for (const auto& c : cases)
        EXPECT_NEAR (c.field (fields), c.expected, 2.0e-4f * std::max (1.0f, std::abs (c.expected))) << c.id;
}
