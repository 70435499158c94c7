// Saved state: what a session stores, what restoring it does, and what it ignores.
#include "SynthRig.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace synthtest;

namespace
{
// Uses the host's own save call and returns a separate copy, so the blob keeps the state of that
// moment even if the processor changes later.
juce::MemoryBlock stateOf (TindervaleProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Gives the tree the same binary wrapping that getXmlFromBinary reads, so a test can edit XML and
// hand the result to setStateInformation.
juce::MemoryBlock blobOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// The order is that of kSynthParameterIds. expectSameValues relies on it when it names a failing
// parameter by its index.
std::vector<float> allValues (TindervaleProcessor& processor)
{
    std::vector<float> values;
    for (const auto* id : kSynthParameterIds)
        values.push_back (plainOf (processor, id));
    return values;
}

void expectSameValues (const std::vector<float>& actual, const std::vector<float>& expected)
{
    // A failed ASSERT returns from this helper only and the calling test goes on. It has to come
    // first, as the loop indexes both lists. The tolerance is relative with a floor: a cutoff of
    // 3210 may be off by about 0.032, a value of 0.5 by 0.00001.
    ASSERT_EQ (actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], std::max (1.0e-5f, std::abs (expected[i]) * 1.0e-5f)) << kSynthParameterIds[i];
}

// A session: program 5 ("Sub") recalled, then knobs turned away from it.
void editSession (TindervaleProcessor& processor)
{
    // The recall comes before the edits, so that a second recall during a restore would show up as
    // lost edits.
    processor.setCurrentProgram (5);
    setPlain (processor, "cutoff", 3210.0f);
    setPlain (processor, "voiceMode", 1.0f);
    setPlain (processor, "dlyOn", 1.0f);
    setPlain (processor, "osc3Tune", -3.5f);
    setPlain (processor, "bendRange", 7.0f);
    setPlain (processor, "legato", 0.0f);
}
} // namespace

TEST (SynthState, RoundTripRestoresValuesAndProgramWithoutARecall)
{
    TindervaleProcessor saved;
    editSession (saved);
    const auto state = stateOf (saved);

    // Opens the blob to check the stored format itself, which a plain round trip would not notice
    // changing. The default of -1 makes a missing program attribute fail.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TINDERVALE");
    EXPECT_EQ (xml->getIntAttribute ("program", -1), 5);

    TindervaleProcessor restored;
    restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_EQ (restored.getCurrentProgram(), 5);
    // The edits survive: restoring remembers the program but does not recall it.
    expectSameValues (allValues (restored), allValues (saved));
    // Comparing the two processors would also pass if both had lost the edit, so one edited value
    // is checked against its known number.
    EXPECT_NEAR (plainOf (restored, "cutoff"), 3210.0f, 0.05f);
}

// Each case damages or alters a copy of one saved session, then loads it into a processor that
// holds something else. Either all of the session's values arrive, or the target stays exactly as
// it was.
TEST (SynthState, RestoreTakesWhatItCanAndIgnoresTheRest)
{
    using Mutation = std::function<juce::MemoryBlock (juce::XmlElement&)>;
    struct Case
    {
        const char* what;
        Mutation makeBlob;
        bool restores;       // false: the processor keeps what it had
        // Read only when restores is true. The refused cases expect the target's own program 3, so
        // their 0 is never compared.
        int expectedProgram; // after a restore
    };

    // Taking a var lets numbers and text share one path, since both end up as attribute text. The
    // program is captured by value because the mutation runs later, inside the loop.
    const auto withProgram = [] (const juce::var& program) {
        return Mutation ([program] (juce::XmlElement& xml) {
            xml.setAttribute ("program", program.toString());
            return blobOf (xml);
        });
    };

    // A bad program number does not spoil the restore: 99, 28, -3 and "abc" all give program 0
    // while the values still load. The pair 27 and 28 pins the end of the list.
    const Case cases[] = {
        { "unchanged", [] (juce::XmlElement& xml) { return blobOf (xml); }, true, 5 },
        { "root tag of another product", [] (juce::XmlElement& xml) { xml.setTagName ("ECHO"); return blobOf (xml); }, false, 0 },
        { "random bytes", [] (juce::XmlElement&) {
              const auto noise = tindertest::noise (300, 7);
              return juce::MemoryBlock (noise.data(), noise.size() * sizeof (float)); }, false, 0 },
        { "random bytes behind the binary header", [] (juce::XmlElement&) {
              juce::MemoryOutputStream out;
              out.writeInt (0x21324356); // the binary XML wrapper's magic number
              const auto noise = tindertest::noise (200, 11);
              // The length matches the noise that follows, so the header is well formed and only
              // the text behind it fails to parse.
              out.writeInt (static_cast<int> (noise.size() * sizeof (float)));
              out.write (noise.data(), noise.size() * sizeof (float));
              return out.getMemoryBlock(); }, false, 0 },
        { "empty blob", [] (juce::XmlElement&) { return juce::MemoryBlock(); }, false, 0 },
        { "cut short", [] (juce::XmlElement& xml) {
              // Half of the blob still has the header but has lost the closing root tag.
              auto full = blobOf (xml);
              return juce::MemoryBlock (full.getData(), full.getSize() / 2); }, false, 0 },
        { "no program", [] (juce::XmlElement& xml) { xml.removeAttribute ("program"); return blobOf (xml); }, true, 0 },
        { "program past the list", withProgram (99), true, 0 },
        { "program just past the list", withProgram (28), true, 0 },
        { "negative program", withProgram (-3), true, 0 },
        { "program not a number", withProgram ("abc"), true, 0 },
        { "last program", withProgram (27), true, 27 },
        { "root tag in lower case", [] (juce::XmlElement& xml) { xml.setTagName ("tindervale"); return blobOf (xml); }, true, 5 },
        { "an ID this product never had", [] (juce::XmlElement& xml) {
              // An unknown ID is passed over, and the parameters around it still load.
              auto* extra = xml.createNewChildElement ("PARAM");
              extra->setAttribute ("id", "osc1Tune");
              extra->setAttribute ("value", 5.0);
              return blobOf (xml); }, true, 5 },
    };

    TindervaleProcessor source;
    editSession (source);
    const auto sourceValues = allValues (source);
    const auto sourceState = stateOf (source);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Parsed again for each case because mutations change the tree in place. A program
        // attribute removed by one case would otherwise be missing in the next.
        auto xml = juce::AudioProcessor::getXmlFromBinary (sourceState.getData(), static_cast<int> (sourceState.getSize()));
        ASSERT_NE (xml, nullptr);
        const auto blob = c.makeBlob (*xml);

        TindervaleProcessor target;
        // Program 3 and a cutoff of 777 differ from the session's 5 and 3210, so a kept state and
        // a restored one cannot be confused.
        target.setCurrentProgram (3);
        setPlain (target, "cutoff", 777.0f);
        const auto before = allValues (target);
        // The counter joins after the recall of program 3, so it hears only what the restore
        // announces.
        ProgramChangeCounter counter;
        target.addListener (&counter);

        target.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

        // The counter is destroyed before the target, so it must be taken off the list while it
        // still exists.
        target.removeListener (&counter);
        if (c.restores)
        {
            expectSameValues (allValues (target), sourceValues);
            EXPECT_EQ (target.getCurrentProgram(), c.expectedProgram);
            EXPECT_EQ (counter.programChanges, 1) << "the host must hear of the new program";
            // Matters most for the lower-case tag, which is accepted on loading but must not be
            // carried into the next save.
            const auto resaved = stateOf (target);
            const auto resavedXml = juce::AudioProcessor::getXmlFromBinary (resaved.getData(), static_cast<int> (resaved.getSize()));
            ASSERT_NE (resavedXml, nullptr);
            EXPECT_EQ (resavedXml->getTagName(), "TINDERVALE") << "the next save writes the product's own tag";
        }
        else
        {
            expectSameValues (allValues (target), before);
            EXPECT_EQ (target.getCurrentProgram(), 3);
            EXPECT_EQ (counter.programChanges, 0);
        }
    }
}

TEST (SynthState, NullDataChangesNothing)
{
    TindervaleProcessor processor;
    processor.setCurrentProgram (2);
    // The size claims 100 bytes, so a check of the size alone would go on to read through the null
    // pointer.
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (processor.getCurrentProgram(), 2);
}

TEST (SynthState, SessionSavedByVersionOneStillLoads)
{
    // A state written by 1.0.0, kept as a file: renaming an ID or changing the format breaks it.
    const juce::File fixture (TINDER_SYNTH_FIXTURES_DIR "/session-1.0.0.xml");
    const auto xml = juce::parseXML (fixture);
    ASSERT_NE (xml, nullptr);
    // The fixture is plain XML, so it is wrapped here into the form a host would hand back.
    const auto blob = blobOf (*xml);

    TindervaleProcessor processor;
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    EXPECT_EQ (processor.getCurrentProgram(), xml->getIntAttribute ("program"));

    int matched = 0;
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        const auto value = static_cast<float> (param->getDoubleAttribute ("value"));
        SCOPED_TRACE (id);
        // This must stop the test, because plainOf dereferences the raw value and an unknown ID
        // has none.
        ASSERT_NE (processor.parameters.getParameter (id), nullptr);
        EXPECT_NEAR (plainOf (processor, id.toRawUTF8()), value, std::max (1.0e-5f, std::abs (value) * 1.0e-5f));
        ++matched;
    }
    // The loop checks only what the file lists. The count catches a parameter that the file lacks,
    // and a file in which no PARAM element is found.
    EXPECT_EQ (matched, kNumSynthParameters);
}
