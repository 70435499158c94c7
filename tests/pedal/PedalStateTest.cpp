// Saved state of the pedal processor: what is written, what is read back, and what is refused.
#include "TestPedal.h"

#include <gtest/gtest.h>

using pedaltest::TestPedal;

namespace
{
juce::MemoryBlock blobFromXml (const char* xmlText)
{
    juce::MemoryBlock blob;
    const auto xml = juce::parseXML (juce::String (xmlText));
    EXPECT_NE (xml, nullptr) << xmlText;
    if (xml != nullptr)
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    return blob;
}

juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock blob;
    for (int v : values)
        blob.append (&v, 1); // little-endian: the low byte
    return blob;
}

std::unique_ptr<juce::XmlElement> savedXml (TestPedal& pedal)
{
    juce::MemoryBlock blob;
    pedal.getStateInformation (blob);
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
}
} // namespace

TEST (PedalState, RoundTripKeepsProgramAndEditedValuesWithoutARecall)
{
    TestPedal saved;
    saved.setCurrentProgram (2);
    saved.set ("drive", 45.0f); // edited after the recall: the state, not preset 2, must come back
    saved.set ("bypass", 1.0f);
    juce::MemoryBlock blob;
    saved.getStateInformation (blob);

    TestPedal restored;
    restored.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    EXPECT_EQ (restored.getCurrentProgram(), 2);
    EXPECT_FLOAT_EQ (restored.value ("drive"), 45.0f);
    EXPECT_EQ (restored.value ("mode"), 2.0f);
    EXPECT_EQ (restored.value ("bypass"), 1.0f);

    const auto first = savedXml (saved);
    const auto second = savedXml (restored);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_TRUE (first->isEquivalentTo (second.get(), false));
    EXPECT_EQ (first->getTagName(), "PEDAL");
    EXPECT_EQ (first->getIntAttribute ("program", -99), 2);
}

TEST (PedalState, BlobsAcceptedAndRefused)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
        bool accepted;
        int program;  // after the restore
        float drive;  // after the restore
    };
    // Before each restore the pedal is on program 1 with drive edited to 33.
    const Case cases[] = {
        { "another product's tag", blobFromXml (R"(<ECHO program="3"><PARAM id="drive" value="20"/></ECHO>)"), false, 1, 33.0f },
        { "not binary XML", bytes ({ 'h', 'e', 'l', 'l', 'o', ' ', 'p', 'e', 'd', 'a', 'l', '!' }), false, 1, 33.0f },
        { "magic number and garbage", bytes ({ 0x56, 0x43, 0x32, 0x21, 40, 0, 0, 0, 0xff, 0x3c, 0x00, 0x50 }), false, 1, 33.0f },
        { "empty", juce::MemoryBlock(), false, 1, 33.0f },
        { "lower-case tag", blobFromXml (R"(<pedal program="2"><PARAM id="drive" value="20"/></pedal>)"), true, 2, 20.0f },
        { "no program", blobFromXml (R"(<PEDAL><PARAM id="drive" value="21"/></PEDAL>)"), true, 0, 21.0f },
        { "program beyond the presets", blobFromXml (R"(<PEDAL program="12"><PARAM id="drive" value="22"/></PEDAL>)"), true, 0, 22.0f },
        { "program one past the last", blobFromXml (R"(<PEDAL program="3"><PARAM id="drive" value="25"/></PEDAL>)"), true, 0, 25.0f },
        { "last program", blobFromXml (R"(<PEDAL program="2"><PARAM id="drive" value="26"/></PEDAL>)"), true, 2, 26.0f },
        { "negative program", blobFromXml (R"(<PEDAL program="-3"><PARAM id="drive" value="23"/></PEDAL>)"), true, 0, 23.0f },
        { "program not a number", blobFromXml (R"(<PEDAL program="abc"><PARAM id="drive" value="24"/></PEDAL>)"), true, 0, 24.0f },
        { "value beyond the range", blobFromXml (R"(<PEDAL program="1"><PARAM id="drive" value="500"/></PEDAL>)"), true, 1, 60.0f },
    };

    for (const auto& c : cases)
    {
        TestPedal pedal;
        pedal.setCurrentProgram (1);
        pedal.set ("drive", 33.0f);
        pedal.setStateInformation (c.blob.getData(), static_cast<int> (c.blob.getSize()));
        EXPECT_EQ (pedal.getCurrentProgram(), c.program) << c.what;
        EXPECT_FLOAT_EQ (pedal.value ("drive"), c.drive) << c.what;
        if (c.accepted)
        {
            const auto xml = savedXml (pedal);
            ASSERT_NE (xml, nullptr) << c.what;
            EXPECT_EQ (xml->getTagName(), "PEDAL") << c.what << ": saved again under the state type's spelling";
        }
    }
}

TEST (PedalState, NullDataIsIgnored)
{
    TestPedal pedal;
    pedal.setStateInformation (nullptr, 64);
    EXPECT_EQ (pedal.getCurrentProgram(), 0);
    EXPECT_FLOAT_EQ (pedal.value ("drive"), 12.0f);
}

TEST (PedalState, ProgramsNamingNoPresetRestoreAsNone)
{
    // The editor's preset steps compute (c + 1) mod n and (c + n - 1) mod n with a truncating mod,
    // and a VST3 host clamps the program it is told about to the list and recalls the result:
    // after any restore the program must name a preset, and the restored values must stay.
    for (const char* program : { "-7", "3", "12", "2147483647" })
    {
        TestPedal pedal;
        const auto xml = juce::String (R"(<PEDAL program=")") + program + R"("><PARAM id="drive" value="44"/></PEDAL>)";
        const auto blob = blobFromXml (xml.toRawUTF8());
        pedal.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        const int n = pedal.getNumPrograms();
        const int c = pedal.getCurrentProgram();
        EXPECT_EQ (c, 0) << program;
        EXPECT_FLOAT_EQ (pedal.value ("drive"), 44.0f) << program;
        EXPECT_EQ (pedal.getProgramName (c), "First") << program;
        for (int next : { (c + 1) % n, (c + n - 1) % n })
        {
            pedal.setCurrentProgram (next);
            EXPECT_EQ (pedal.getCurrentProgram(), next) << program;
        }
    }
}
