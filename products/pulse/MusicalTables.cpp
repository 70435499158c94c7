/*
 * Holds the scale and progression tables and turns a scale degree into a MIDI note. The lookups
 * clamp their index, so degreeToNote works on a real, non-empty scale; it shifts the degree by the
 * bar's chord, splits the sum into an octave and a position in the scale, and clamps the note.
 */
#include "MusicalTables.h"

#include <algorithm>
#include <cmath>

namespace pulse
{
const std::vector<ScaleInfo>& getScales()
{
    static const std::vector<ScaleInfo> scales {
        { "Minor", { 0, 2, 3, 5, 7, 8, 10 } },
        { "Harmonic Minor", { 0, 2, 3, 5, 7, 8, 11 } },
        { "Phrygian", { 0, 1, 3, 5, 7, 8, 10 } },
        { "Dorian", { 0, 2, 3, 5, 7, 9, 10 } },
        { "Minor Pentatonic", { 0, 3, 5, 7, 10 } },
        { "Phrygian Dominant", { 0, 1, 4, 5, 7, 8, 10 } },
        { "Major", { 0, 2, 4, 5, 7, 9, 11 } },
    };
    return scales;
}

const std::vector<ProgressionInfo>& getProgressions()
{
    // Degrees count from 0, so VI is 5.
    static const std::vector<ProgressionInfo> progressions {
        { "None", { 0, 0, 0, 0 } },
        { "i VI III VII", { 0, 5, 2, 6 } },
        { "i VII VI VII", { 0, 6, 5, 6 } },
        { "i iv VI v", { 0, 3, 5, 4 } },
        { "i VI iv v", { 0, 5, 3, 4 } },
        { "i i VI VII", { 0, 0, 5, 6 } },
        { "i III VII VI", { 0, 2, 6, 5 } },
    };
    return progressions;
}

const ScaleInfo& scaleAt (int index)
{
    const auto& scales = getScales();
    return scales[static_cast<std::size_t> (std::clamp (index, 0, static_cast<int> (scales.size()) - 1))];
}

const ProgressionInfo& progressionAt (int index)
{
    const auto& progressions = getProgressions();
    return progressions[static_cast<std::size_t> (std::clamp (index, 0, static_cast<int> (progressions.size()) - 1))];
}

int degreeToNote (int degree, int chordDegree, int scaleIndex, int root)
{
    const auto& intervals = scaleAt (scaleIndex).intervals;
    const int n = static_cast<int> (intervals.size());
    // Folds chord degrees into shorter scales: degree 5 becomes 0 in the five-note pentatonic.
    const int r = chordDegree % n;
    // In Minor, chord degree 5 gives 5 - 7 = -2, so melody degree 0 lands in octave -1 at index 5
    // and, with root 48, gives 8 - 12 + 48 = 44.
    const int shift = r > n / 2 ? r - n : r;
    // Degrees this far out give a clamped note whatever they are; keeping them in this span keeps
    // the single-precision octave below exact (and the interval index inside the table).
    constexpr int kFarDegree = 1000;
    const int d = std::clamp (degree + shift, -kFarDegree, kFarDegree);
    // Floor rather than integer division, which would round -2 / 7 to 0 and leave a negative
    // index.
    const int octave = static_cast<int> (std::floor (static_cast<float> (d) / static_cast<float> (n)));
    const int note = intervals[static_cast<std::size_t> (d - n * octave)] + 12 * octave + root;
    return std::clamp (note, 0, 127);
}
} // namespace pulse
