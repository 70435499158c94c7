#pragma once
// The piano roll's picture, painted from a plain record of what the processor publishes (the
// pattern it plays, the playing settings, the transport's step and chord), so the drawing and its
// texts need neither a processor nor a component. Message thread only.

#include "PatternGenerator.h"
#include "PatternSequencer.h"

#include <juce_graphics/juce_graphics.h>

namespace pulse
{
struct PianoRollFrame
{
    PulsePattern pattern;
    PerformanceSnapshot performance; // root, scale, progression and gate are shown
    int seed = 1;
    bool playing = false;
    int currentStep = -1; // -1 while stopped
    int currentChord = 0; // chord slot 0..3 of the bar being played
};

// "A2" for 45, "C4" for 60: the note's name and its octave, middle C being C4.
juce::String noteName (int note);

// "A MINOR   ·   I VI III VII   ·   SEED 1": key, scale, progression and seed.
juce::String infoLineText (const PianoRollFrame& frame);

// The four chord numerals of the progression, two spaces apart; while playing the current one
// stands in brackets ("i  [VI]  III  VII").
juce::String chordStripText (const PianoRollFrame& frame);

// The lowest and highest note rows shown: two rows of room beyond the notes of the steps that are
// on, or beyond the root when no step is on.
struct NoteRows
{
    int lowest = 0;
    int highest = 0;
};
NoteRows noteRows (const PianoRollFrame& frame);

// The whole piano roll in (0, 0, width, height).
void drawPianoRoll (juce::Graphics& g, float width, float height, const PianoRollFrame& frame);
} // namespace pulse
