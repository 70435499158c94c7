/*
 * Checks written MIDI clips by putting each one on disk and reading it back. A test sets
 * parameters on a PulseProcessor with setPlain, write() turns the processor's two snapshots into a
 * file below a Scratch folder, and parse() reduces that file to plain numbers to compare.
 * Parameters have to be set before write(), because the snapshots are taken inside that call. The
 * later tests turn to the file itself: its name, how it is replaced and who may use its folder.
 */
#include "PulseClip.h"
#include "PulseRig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using pulsetest::setPlain;

namespace
{
struct ClipNote
{
    // Ticks count from the start of the clip. offTick is -1 when no note-off of the same pitch
    // follows.
    int tick, note, velocity, offTick;
    bool operator== (const ClipNote&) const = default;
};

// GoogleTest picks this up when a comparison fails. Without it the notes would be printed as raw
// bytes.
std::ostream& operator<< (std::ostream& os, const ClipNote& n)
{
    return os << "(" << n.tick << ", " << n.note << ", " << n.velocity << ", " << n.offTick << ")";
}

struct ParsedClip
{
    // No MIDI file has type -1, so a file that could not be opened fails the format check instead
    // of matching by chance.
    int type = -1;
    int tracks = 0;
    int ticksPerQuarter = 0;
    bool timeSignatureAtZero = false;
    std::vector<double> endOfTrack; // per track
    std::vector<ClipNote> notes;
    int noteOffs = 0;
};

ParsedClip parse (const juce::File& file)
{
    ParsedClip clip;
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    // The false stops JUCE from adding note-offs for notes that lack one, which would hide the
    // very thing the tests count.
    if (! in.openedOk() || ! midi.readFrom (in, false, &clip.type))
        return clip;
    clip.tracks = midi.getNumTracks();
    clip.ticksPerQuarter = midi.getTimeFormat();
    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        const auto& track = *midi.getTrack (t);
        // Each track gets its own entry, so a track without an end marker shows up as -1 and the
        // others keep their index.
        clip.endOfTrack.push_back (-1.0);
        for (int i = 0; i < track.getNumEvents(); ++i)
        {
            const auto& m = track.getEventPointer (i)->message;
            if (m.isEndOfTrackMetaEvent())
                clip.endOfTrack.back() = m.getTimeStamp();
            // Only the first track counts, since a format 1 file keeps its time signatures there.
            if (t == 0 && m.isTimeSignatureMetaEvent() && m.getTimeStamp() == 0.0)
            {
                int n = 0, d = 0;
                m.getTimeSignatureInfo (n, d);
                clip.timeSignatureAtZero = n == 4 && d == 4;
            }
            // JUCE also takes a note-on of velocity 0 for a note-off here, while isNoteOn() leaves
            // it out, so no message is counted as both.
            if (m.isNoteOff())
                ++clip.noteOffs;
            if (m.isNoteOn())
            {
                EXPECT_EQ (m.getChannel(), 1);
                int off = -1;
                // The first later note-off of the same pitch is taken as this note's end. That
                // holds only while notes of one pitch don't overlap, which is why the writer's
                // cutting of slides matters.
                for (int k = i + 1; k < track.getNumEvents() && off < 0; ++k)
                {
                    const auto& later = track.getEventPointer (k)->message;
                    if (later.isNoteOff() && later.getNoteNumber() == m.getNoteNumber())
                        off = juce::roundToInt (later.getTimeStamp());
                }
                clip.notes.push_back ({ juce::roundToInt (m.getTimeStamp()), m.getNoteNumber(), m.getVelocity(), off });
            }
        }
    }
    return clip;
}

// A fresh folder for one test, removed afterwards.
struct Scratch
{
    // createTempFile only picks an unused name; the folder itself has to be made in the body.
    Scratch() : folder (juce::File::createTempFile ("pulse-clip"))
    {
        folder.createDirectory();
    }
    // The false keeps the deletion from following links, so a link planted by a test is removed
    // without emptying what it points to.
    ~Scratch() { folder.deleteRecursively (false); }
    juce::File folder;
};

// The clip lands in a subfolder of parent, not in parent itself. A refused write comes back as an
// empty File.
juce::File write (const PulseProcessor& processor, const juce::File& parent, int bars)
{
    return pulse::writeMidiClipFile (parent, processor.getPatternSnapshot(), processor.getPerformanceSnapshot(), bars);
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}
} // namespace

TEST (PulseClip, DefaultMelodyParsesBackAsAFormatOneFile)
{
    Scratch scratch;
    PulseProcessor processor;
    const auto file = write (processor, scratch.folder, 4);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getFileName(), "Pulse A Minor seed1.mid");
    EXPECT_EQ (file.getParentDirectory().getFileName(), "TindervalePulse");

    const auto clip = parse (file);
    EXPECT_EQ (clip.type, 1);
    EXPECT_EQ (clip.tracks, 2);
    EXPECT_EQ (clip.ticksPerQuarter, 960);
    EXPECT_TRUE (clip.timeSignatureAtZero);
    // A bar is 4 quarters of 960 ticks, or 3840. Both tracks have to run to the full 15360,
    // although the last note stops earlier.
    EXPECT_EQ (clip.endOfTrack, (std::vector<double> { 4 * 3840.0, 4 * 3840.0 }));

    // Sixteenths of 240 ticks; gate 0.5 ends a note after 120, a two-step tie after 360.
    const std::vector<ClipNote> bar1 { { 0, 64, 86, 120 },     { 240, 55, 58, 360 },   { 480, 55, 79, 600 },
                                       { 960, 57, 86, 1080 },  { 1440, 55, 78, 1560 }, { 1920, 64, 86, 2280 },
                                       { 2400, 55, 79, 2520 }, { 2880, 57, 86, 3000 }, { 3360, 57, 78, 3720 } };
    // Nine notes in each of 4 bars. This has to be an ASSERT, as the code below indexes up to note
    // 35.
    ASSERT_EQ (clip.notes.size(), 36u);
    EXPECT_EQ (std::vector<ClipNote> (clip.notes.begin(), clip.notes.begin() + 9), bar1);
    // Bars 2 to 4 repeat the rhythm in chords VI, III and VII.
    const int shifted[3][9] = { { 60, 52, 52, 53, 52, 60, 52, 53, 53 },
                                { 67, 59, 59, 60, 59, 67, 59, 60, 60 },
                                { 62, 53, 53, 55, 53, 62, 53, 55, 55 } };
    for (int bar = 1; bar < 4; ++bar)
        for (int i = 0; i < 9; ++i)
        {
            // Notes are in time order, so bar 2 (bar = 1) starts at index 9 and its first tick is
            // 0 + 3840.
            const auto& n = clip.notes[static_cast<std::size_t> (bar * 9 + i)];
            EXPECT_EQ (n.tick, bar1[static_cast<std::size_t> (i)].tick + bar * 3840);
            EXPECT_EQ (n.note, shifted[bar - 1][i]) << "bar " << bar + 1 << " note " << i;
        }
    EXPECT_EQ (clip.noteOffs, 36);
}

TEST (PulseClip, SwingTripletsSlidesAndTheClipEnd)
{
    Scratch scratch;
    PulseProcessor processor;

    // Swing 1: odd steps 79.2 ticks late, written as 79.
    setPlain (processor, "swing", 1.0f);
    auto clip = parse (write (processor, scratch.folder, 1));
    ASSERT_GE (clip.notes.size(), 2u);
    EXPECT_EQ (clip.notes[1].tick, 240 + 79);
    setPlain (processor, "swing", 0.0f);

    // Triplet sixteenths: 160 ticks, 24 to the bar, so the 16-step pattern wraps inside it.
    setPlain (processor, "rate", 2.0f);
    clip = parse (write (processor, scratch.folder, 1));
    // The 16 steps give 9 notes. The 8 steps left in the bar replay steps 0 to 7, where notes
    // start on 0, 1, 2, 4 and 6, which adds 5.
    ASSERT_EQ (clip.notes.size(), 9u + 5u);
    EXPECT_EQ (clip.notes[1].tick, 160);
    EXPECT_EQ (clip.notes[9].tick, 16 * 160);
    setPlain (processor, "rate", 1.0f);

    // Every note ends inside the clip, and each has exactly one note-off, whatever slides and ties
    // overlap.
    for (int seed = 1; seed <= 40; ++seed)
    {
        SCOPED_TRACE (seed);
        setPlain (processor, "seed", static_cast<float> (seed));
        setPlain (processor, "slide", 1.0f);
        setPlain (processor, "ties", 1.0f);
        // Lengths run from 4 to 32 steps: seed 1 gives 5, seed 28 gives 32 and seed 29 gives 4.
        // Most of them don't divide the 32 sixteenths of two bars, so the clip end also falls in
        // the middle of a pattern.
        setPlain (processor, "steps", static_cast<float> (4 + seed % 29));
        clip = parse (write (processor, scratch.folder, 2));
        EXPECT_EQ (clip.noteOffs, static_cast<int> (clip.notes.size()));
        for (const auto& n : clip.notes)
        {
            // This also catches a note with no end, whose offTick is -1.
            EXPECT_GT (n.offTick, n.tick);
            EXPECT_LE (n.offTick, 2 * 3840);
        }
    }
}

TEST (PulseClip, ASlideIntoTheSamePitchEndsWhereTheNextBegins)
{
    // Seed 1 at full slide: steps 1 and 2 are both 55, so the sliding first one (1.2 steps) is
    // cut at the second's start.
    Scratch scratch;
    PulseProcessor processor;
    setPlain (processor, "slide", 1.0f);
    const auto clip = parse (write (processor, scratch.folder, 1));
    ASSERT_GE (clip.notes.size(), 3u);
    // Uncut, the note would last 1.2 * 240 = 288 ticks and end at 528, inside the next 55.
    EXPECT_EQ (clip.notes[1], (ClipNote { 240, 55, 58, 480 }));
    EXPECT_EQ (clip.notes[2].tick, 480);
    EXPECT_EQ (clip.noteOffs, static_cast<int> (clip.notes.size()));
    // The last note slides past the clip end and is cut there.
    EXPECT_EQ (clip.notes.back().offTick, 3840);
}

TEST (PulseClip, FileNames)
{
    PulseProcessor processor;
    struct Case
    {
        int key, scale, octave, seed;
        const char* name;
    };
    // Every case sets all four parameters, so nothing carries over from the one before. The octave
    // varies too, but no expected name shows it.
    for (const auto& c : { Case { 9, 0, 2, 1, "Pulse A Minor seed1.mid" }, Case { 1, 1, 2, 42, "Pulse Cs HarmonicMinor seed42.mid" },
                           Case { 6, 5, 0, 9999, "Pulse Fs PhrygianDominant seed9999.mid" },
                           Case { 0, 4, 6, 7, "Pulse C MinorPentatonic seed7.mid" } })
    {
        setPlain (processor, "key", static_cast<float> (c.key));
        setPlain (processor, "scale", static_cast<float> (c.scale));
        setPlain (processor, "octave", static_cast<float> (c.octave));
        setPlain (processor, "seed", static_cast<float> (c.seed));
        EXPECT_EQ (pulse::clipFileName (processor.getPatternSnapshot(), processor.getPerformanceSnapshot()), c.name);
    }
}

TEST (PulseClip, WritingAgainReplacesTheFileWhole)
{
    Scratch scratch;
    PulseProcessor processor;
    // The bytes are kept in memory because the writes below replace the file they came from.
    const auto first = bytesOf (write (processor, scratch.folder, 1));
    const auto again = write (processor, scratch.folder, 1);
    EXPECT_EQ (bytesOf (again), first);

    // A longer clip of the same name, then the short one: the short one alone remains.
    write (processor, scratch.folder, 8);
    // again is only a path, so getSize() reports what is on disk now, here the 8-bar clip. The
    // name doesn't depend on the number of bars, so both lengths share one file.
    EXPECT_GT (again.getSize(), static_cast<juce::int64> (first.getSize()));
    write (processor, scratch.folder, 1);
    EXPECT_EQ (bytesOf (again), first);
    // Nothing but the clip is left in the folder.
    EXPECT_EQ (again.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*") +
                   again.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, ".*"),
               1);

    // The processor writes into the temporary folder.
    const juce::String previous (std::getenv ("TMPDIR") != nullptr ? std::getenv ("TMPDIR") : "");
    ::setenv ("TMPDIR", scratch.folder.getFullPathName().toRawUTF8(), 1);
    const auto viaProcessor = processor.writeMidiClip (1);
    // TMPDIR is put back before the scratch folder goes, or the rest of the process would be
    // pointed at a deleted folder. An empty earlier value is treated like an unset one.
    if (previous.isEmpty())
        ::unsetenv ("TMPDIR");
    else
        ::setenv ("TMPDIR", previous.toRawUTF8(), 1);
    EXPECT_EQ (viaProcessor, again);
}

TEST (PulseClip, TheFolderIsThisUsersAlone)
{
    PulseProcessor processor;
    {
        Scratch scratch;
        const auto file = write (processor, scratch.folder, 1);
        ASSERT_TRUE (file.existsAsFile());
        struct stat info {};
        ASSERT_EQ (::stat (file.getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
        // The mask drops the file type bits, leaving the permissions: everything for the owner,
        // nothing for group or others.
        EXPECT_EQ (info.st_mode & 0777, 0700u);
    }

    struct Case
    {
        const char* name;
        // Gets the path where the clip folder would go and puts something unsuitable there first.
        std::function<bool (const juce::File& folder)> plant; // false: the case cannot be set up here
    };
    const Case cases[] = {
        { "a link to a folder", [] (const juce::File& folder) {
             // The target sits beside the link, inside the scratch folder, so it is cleaned up
             // too. The check after the write looks for it under the same "-target" name.
             const auto target = folder.getSiblingFile (folder.getFileName() + "-target");
             return target.createDirectory().wasOk() && ::symlink (target.getFullPathName().toRawUTF8(), folder.getFullPathName().toRawUTF8()) == 0;
         } },
        { "a dangling link", [] (const juce::File& folder) {
             // symlink() doesn't need its target to exist, so this succeeds and leaves a link to
             // nothing.
             return ::symlink ("/nonexistent/pulse", folder.getFullPathName().toRawUTF8()) == 0;
         } },
        { "a file", [] (const juce::File& folder) { return folder.replaceWithText ("x"); } },
        { "a folder others can write", [] (const juce::File& folder) {
             // The mode given to mkdir() is narrowed by the umask, so a separate chmod() is needed
             // to get 0777 for certain.
             return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 && ::chmod (folder.getFullPathName().toRawUTF8(), 0777) == 0;
         } },
        { "another user's folder", [] (const juce::File& folder) {
             // Only the superuser can give a folder away.
             return ::geteuid() == 0 && ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0
                    && ::chown (folder.getFullPathName().toRawUTF8(), 65534, 65534) == 0;
         } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new folder for each case, so what one case plants can't affect the next.
        Scratch scratch;
        // This has to be the very name the writer uses for its folder. With another name the write
        // would pass the planted item by and succeed.
        const auto planted = scratch.folder.getChildFile ("TindervalePulse");
        // Run as an ordinary user, the case that gives a folder away returns false before it
        // creates anything, and is reported as skipped instead of failed.
        if (! c.plant (planted))
        {
            std::cout << "[ skipped case ] " << c.name << ": cannot be set up as this user\n";
            continue;
        }
        EXPECT_EQ (pulse::privateClipFolder (scratch.folder), juce::File());
        EXPECT_EQ (write (processor, scratch.folder, 1), juce::File());
        // Nothing was written through the link either.
        const auto target = planted.getSiblingFile (planted.getFileName() + "-target");
        // Only the first case creates this target; in the others the path doesn't exist and the
        // check holds by itself. The file name is the one the processor's untouched defaults give.
        EXPECT_FALSE (target.getChildFile ("Pulse A Minor seed1.mid").exists());
        ::unlink (planted.getFullPathName().toRawUTF8());
    }

    // A parent that does not exist gives no folder and no file.
    EXPECT_EQ (write (processor, juce::File ("/nonexistent/pulse-parent"), 1), juce::File());
}
