/*
 * Builds the pattern as a MIDI file in memory and puts it on disk as one finished file. Notes are
 * laid out in quarter notes, overlaps of the same pitch are cut, and only after sorting are times
 * turned into ticks. The writer first obtains a checked folder, then the complete bytes, then a
 * temporary file that is renamed to its final name. Each failure ends the chain with an empty
 * File.
 */
#include "PulseClip.h"

#include "MusicalTables.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pulse
{
namespace
{
constexpr double kClipBarLength = 4.0; // the clip's bars are 4/4 whatever the host's meter

// The time stays apart from the message, in quarter notes, so a note-off can still be moved after
// it was added.
struct TimedMessage
{
    double ppq;
    juce::MidiMessage message;
};

// A single write may take only part of the data, so the loop goes on from where it stopped. A call
// interrupted by a signal is repeated; a result of zero counts as failure, as the loop might
// otherwise never end.
bool writeAll (int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t> (written);
    }
    return true;
}
} // namespace

// Needs a stepBeats above zero, as the step times would otherwise never reach the total. With bars
// at zero or less the tracks hold no notes.
juce::MidiFile buildMidiClip (const PatternSnapshot& patternSnapshot, const PerformanceSnapshot& performance, int bars)
{
    const auto pattern = generatePattern (patternSnapshot);
    const double total = bars * kClipBarLength;
    const double f = performance.stepBeats;
    const auto& chords = progressionAt (performance.progression).degrees;
    const int length = std::clamp (pattern.length, 1, kMaxSteps);

    // Events in the order they are made; a note cut short by the next note of its pitch has its
    // note-off moved to that note's start, where it must still come first.
    std::vector<TimedMessage> notes;
    std::array<double, 128> lastOff;
    std::array<std::size_t, 128> lastOffIndex {};
    // No note starts before 0, so -1 marks a pitch that has not sounded yet.
    lastOff.fill (-1.0);

    for (long long k = 0; static_cast<double> (k) * f < total; ++k)
    {
        const auto& step = pattern.steps[static_cast<std::size_t> (k % length)];
        if (! step.on)
            continue;
        const double t = static_cast<double> (k) * f + ((k & 1) != 0 ? static_cast<double> (performance.swing) * f * 0.33 : 0.0);
        // Each slot is four quarter notes and the four slots repeat: a step at 20 is in bar 5,
        // slot 1.
        const int slot = static_cast<int> (t * 0.25) & 3;
        const int note = degreeToNote (step.degree, chords[static_cast<std::size_t> (slot)], performance.scale, performance.root);
        const double lengthInSteps = noteLengthInSteps (step, performance.gate);
        // Cuts the last notes at the clip's end: a slide at 3.75 in a one-bar clip would last 0.3
        // and gets 0.25.
        const double duration = std::min (total - t, lengthInSteps * f);
        const int velocity = noteVelocity (performance.velocity, step);

        const auto n = static_cast<std::size_t> (note);
        // With a slide at 0 ending at 0.3 and the same pitch starting at 0.25, the first note-off
        // moves to 0.25.
        if (lastOff[n] > t)
            notes[lastOffIndex[n]].ppq = t;
        notes.push_back ({ t, juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (velocity)) });
        notes.push_back ({ t + duration, juce::MidiMessage::noteOff (1, note, static_cast<juce::uint8> (0)) });
        lastOff[n] = t + duration;
        // An index, since a pointer would not survive the vector growing.
        lastOffIndex[n] = notes.size() - 1;
    }
    // The sort must be stable: at equal times the earlier note's off was added first and so stays
    // ahead of the new note-on.
    std::stable_sort (notes.begin(), notes.end(), [] (const TimedMessage& a, const TimedMessage& b) { return a.ppq < b.ppq; });

    const double endTick = total * kClipTicksPerQuarter;
    juce::MidiMessageSequence noteTrack;
    for (auto& e : notes)
        noteTrack.addEvent (e.message.withTimeStamp (e.ppq * kClipTicksPerQuarter));
    noteTrack.updateMatchedPairs();
    noteTrack.addEvent (juce::MidiMessage::endOfTrack().withTimeStamp (endTick));

    juce::MidiMessageSequence conductor;
    conductor.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4).withTimeStamp (0.0));
    conductor.addEvent (juce::MidiMessage::endOfTrack().withTimeStamp (endTick));

    juce::MidiFile file;
    // Must be the same constant that scaled the time stamps above, or the clip would play at the
    // wrong speed.
    file.setTicksPerQuarterNote (kClipTicksPerQuarter);
    file.addTrack (conductor);
    file.addTrack (noteTrack);
    return file;
}

// Bars, gate and swing are not part of the name, so clips that differ only in those replace one
// another.
juce::String clipFileName (const PatternSnapshot& pattern, const PerformanceSnapshot& performance)
{
    const int key = ((performance.root % 12) + 12) % 12;
    return juce::String ("Pulse ") + kFileKeyNames[static_cast<std::size_t> (key)] + " "
           + juce::String (scaleAt (pattern.scale).name).removeCharacters (" ") + " seed" + juce::String (pattern.seed) + ".mid";
}

juce::File privateClipFolder (const juce::File& parent)
{
    const auto folder = parent.getChildFile ("TindervalePulse");
    const auto path = folder.getFullPathName();
    if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return {};

    // The temporary folder is shared: another user may have made this folder first, or left a
    // link here, to see or swap what is written. Only a real folder of this user that nobody else
    // can write into will do. Once checked it stays so: the temporary folder is sticky, so no one
    // else can rename or remove it.
    struct stat info {};
    // Runs for a new folder and an existing one alike, since EEXIST also covers plain files and
    // links. lstat looks at a link itself, where stat would follow it. Mode 0775 is refused for
    // its group write bit; 0755 passes.
    if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {};
    return folder;
}

juce::File writeMidiClipFile (const juce::File& parent, const PatternSnapshot& pattern,
                              const PerformanceSnapshot& performance, int bars)
{
    const auto folder = privateClipFolder (parent);
    if (folder == juce::File())
        return {};

    // The whole clip is built before any file exists, so a failure here leaves nothing to remove.
    juce::MemoryOutputStream bytes;
    if (! buildMidiClip (pattern, performance, bars).writeTo (bytes, 1))
        return {};

    const auto target = folder.getChildFile (clipFileName (pattern, performance));
    // Lies in the same folder as the target, so the rename stays within one file system and
    // replaces the target in a single step.
    const auto temporary = folder.getChildFile ("." + target.getFileName() + "."
                                                + juce::String::toHexString (juce::Random().nextInt64()) + ".part");
    const auto temporaryPath = temporary.getFullPathName();
    const int fd = ::open (temporaryPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    const bool written = writeAll (fd, static_cast<const char*> (bytes.getData()), bytes.getDataSize());
    // Closed even when writing failed, so the descriptor is released, and before the rename, since
    // close can still report a write error.
    const bool closed = ::close (fd) == 0;
    if (! written || ! closed || ::rename (temporaryPath.toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        ::unlink (temporaryPath.toRawUTF8());
        return {};
    }
    return target;
}
} // namespace pulse
