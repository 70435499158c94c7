// Saved state: the parameters, the 128 grid cells as text and the pattern index, and how broken
// states are handled.
#include "DrumRig.h"

#include "Signals.h"

#include <gtest/gtest.h>

using namespace drumstest;

namespace
{
juce::MemoryBlock stateOf (DrumProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Gives null when the bytes do not carry JUCE's binary XML header, so callers check the pointer
// before relying on it.
std::unique_ptr<juce::XmlElement> xmlOf (DrumProcessor& p)
{
    const auto block = stateOf (p);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

// Packs the XML as a host would have stored it, so edited states take the same way in as real
// ones.
void restore (DrumProcessor& p, const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// Reads through getStep, with 16 cells to a track: cell 37 is track 2, step 5.
PatternCells cellsOf (const DrumProcessor& p)
{
    PatternCells cells {};
    for (int i = 0; i < kNumCells; ++i)
        cells[static_cast<std::size_t> (i)] = p.getStep (i / 16, i % 16);
    return cells;
}

// The raw value is in the parameter's own units, such as decibels, not in the host's 0 to 1 range.
float plain (DrumProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }
} // namespace

TEST (DrumState, FreshInstanceSavesMelodicAtIndexZero)
{
    DrumRig rig;
    const auto xml = xmlOf (rig.drums);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "DRUMS");
    // The fallback of -1 keeps a missing attribute from passing as index 0.
    EXPECT_EQ (xml->getIntAttribute ("patternIndex", -1), 0);
    const auto text = xml->getStringAttribute ("pattern");
    ASSERT_EQ (text.length(), 128);
    // One digit per cell, track after track. These 32 characters are the first two tracks: accents
    // (2) on steps 0, 4, 8 and 12, then an empty row.
    EXPECT_TRUE (text.startsWith ("2000200020002000" "0000000000000000"));
    EXPECT_EQ (text, juce::String (patternToText (patternFromPreset (0))));
    EXPECT_EQ (cellsOf (rig.drums), patternFromPreset (0));
}

TEST (DrumState, LoadPatternSetsTheCellsAndTheIndex)
{
    DrumRig rig;
    rig.drums.loadPattern (1);
    EXPECT_EQ (rig.drums.getStep (kClap, 4), 2);
    EXPECT_EQ (rig.drums.getStep (kClosedHat, 0), 1);
    EXPECT_EQ (rig.drums.patternIndex.load(), 1);
    rig.drums.loadPattern (7);
    // Preset 7 is the empty pattern, so the cells set by preset 1 must all be gone.
    EXPECT_EQ (cellsOf (rig.drums), PatternCells {});
    EXPECT_EQ (rig.drums.patternIndex.load(), 7);
}

TEST (DrumState, RoundTripRestoresParametersGridAndIndex)
{
    DrumRig saved;
    saved.drums.loadPattern (3);
    // Writing the cell directly leaves the index at 3. The restored grid must therefore come from
    // the saved text, since reloading preset 3 would lose this edit.
    saved.drums.grid[5].store (2); // an edit on top of the preset
    saved.set ("v4Decay", 0.9f);
    saved.set ("volume", -20.0f);
    saved.set ("sequencer", 0.0f);
    const auto state = stateOf (saved.drums);

    DrumRig restored;
    restored.drums.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_EQ (cellsOf (restored.drums), cellsOf (saved.drums));
    EXPECT_EQ (restored.drums.patternIndex.load(), 3);
    EXPECT_NEAR (plain (restored.drums, "v4Decay"), 0.9f, 1e-6f);
    EXPECT_NEAR (plain (restored.drums, "volume"), -20.0f, 1e-5f);
    EXPECT_FALSE (restored.drums.readKitSettings().sequencerOn);
}

TEST (DrumState, BrokenFieldsAreSkippedOneByOne)
{
    // A case damages one field of a good state and says what must survive. Grid and index are
    // judged separately: a pattern of the wrong length is dropped while the index of 4 still
    // arrives.
    struct Case
    {
        const char* what;
        std::function<void (juce::XmlElement&)> edit;
        bool gridFromState;  // else the current grid stays
        int index;
        std::function<void (const PatternCells&)> check;
    };
    const auto techno = patternFromPreset (1);
    const Case cases[] {
        { "127 characters", [] (juce::XmlElement& x) { x.setAttribute ("pattern", x.getStringAttribute ("pattern").dropLastCharacters (1)); },
          false, 4, {} },
        { "129 characters", [] (juce::XmlElement& x) { x.setAttribute ("pattern", x.getStringAttribute ("pattern") + "1"); }, false, 4, {} },
        { "odd characters",
          [] (juce::XmlElement& x) {
              // The length stays 128, so the text is accepted and odd characters are clamped: the
              // space reads as 0, and 9 and X read as 2.
              auto text = x.getStringAttribute ("pattern");
              x.setAttribute ("pattern", " 9X" + text.substring (3));
          },
          true, 4,
          [] (const PatternCells& cells) {
              EXPECT_EQ (cells[0], 0);
              EXPECT_EQ (cells[1], 2);
              EXPECT_EQ (cells[2], 2);
          } },
        { "missing index", [] (juce::XmlElement& x) { x.removeAttribute ("patternIndex"); }, true, 0, {} },
        { "index past the table", [] (juce::XmlElement& x) { x.setAttribute ("patternIndex", 42); }, true, 42, {} },
        { "no pattern", [] (juce::XmlElement& x) { x.removeAttribute ("pattern"); }, false, 4, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DrumRig saved;
        saved.drums.loadPattern (4);
        saved.set ("swing", 0.4f);
        auto xml = xmlOf (saved.drums);
        c.edit (*xml);

        DrumRig target;
        // The target starts on preset 1 and the state holds preset 4, so the final cells show
        // whether the grid was taken from the state or kept.
        target.drums.loadPattern (1);
        restore (target.drums, *xml);
        EXPECT_NEAR (plain (target.drums, "swing"), 0.4f, 1e-6f); // the parameters always come back
        EXPECT_EQ (target.drums.patternIndex.load(), c.index);
        const auto cells = cellsOf (target.drums);
        // Without a check of its own, a case expects one of the two whole presets.
        if (c.check)
            c.check (cells);
        else
            EXPECT_EQ (cells, c.gridFromState ? patternFromPreset (4) : techno);
    }
}

TEST (DrumState, ForeignOrGarbageStateChangesNothing)
{
    DrumRig rig;
    rig.drums.loadPattern (2);
    rig.set ("drive", 0.7f);
    const auto before = xmlOf (rig.drums);

    // Pattern and index are well formed here, so the foreign root tag is the sole reason to refuse
    // the state.
    juce::XmlElement foreign ("PULSE");
    foreign.setAttribute ("pattern", juce::String::repeatedString ("1", 128));
    foreign.setAttribute ("patternIndex", 5);
    restore (rig.drums, foreign);

    // Each seed gives 300 floats, 1200 bytes without a valid header; the null pointer with size 0
    // follows as the emptiest input.
    for (std::uint32_t seed : { 1u, 2u, 3u })
    {
        const auto noise = tindertest::noise (300, seed);
        rig.drums.setStateInformation (noise.data(), static_cast<int> (noise.size() * sizeof (float)));
    }
    rig.drums.setStateInformation (nullptr, 0);

    // Compares the complete saved state, parameters included. Passing false makes the order of
    // attributes count as well.
    EXPECT_TRUE (xmlOf (rig.drums)->isEquivalentTo (before.get(), false));
    EXPECT_EQ (rig.drums.patternIndex.load(), 2);
}

TEST (DrumState, NanInAStatePlaysTheDefault)
{
    DrumRig rig;
    auto xml = xmlOf (rig.drums);
    // Parameters are stored as child elements with an id and a value, so the one to spoil is found
    // by its id.
    for (auto* param : xml->getChildIterator())
        if (param->getStringAttribute ("id") == "v0Decay")
            param->setAttribute ("value", "nan");
    restore (rig.drums, *xml);
    // The default is put in when the kit settings are read, which is the path the audio takes.
    EXPECT_EQ (rig.drums.readKitSettings().voices[0].decay, 0.5f);
    const auto out = rig.note (36, 127, 0, 1024);
    EXPECT_TRUE (tindertest::allFinite (out.left));
}
