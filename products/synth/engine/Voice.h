#pragma once
// One voice of the synthesizer: three oscillators with their drift, two envelopes and a ladder
// filter. SynthEngine starts, steals, releases and renders voices; the processor also writes
// their flags, envelopes and filter states directly for the sustain pedal and the all-notes and
// all-sound controllers.

#include "Envelope.h"

#include <cstdint>

struct Voice
{
    bool active = false;     // sounding and rendered
    bool gate = false;       // its key is held
    bool sustained = false;  // its key was released while the sustain pedal was down
    int note = -1;
    float velocity = 1.0f;
    // In MIDI note numbers; glide moves currentPitch towards targetPitch.
    float currentPitch = 60.0f;
    float targetPitch = 60.0f;
    std::uint64_t age = 0;   // the engine's note counter when the voice was last started (poly)
    float phase[3] {};
    float driftCurrent[3] {};
    float driftTarget[3] {};
    int driftCounter = 0;
    Envelope ampEnv;
    Envelope filterEnv;
    float ladder[4] {};
    std::uint32_t seed = 0x9E3779B9u;

    // Ends the voice at once, without a release.
    void silence()
    {
        active = false;
        gate = false;
        sustained = false;
        ampEnv.level = 0.0f;
        ampEnv.stage = Envelope::idle;
        filterEnv.level = 0.0f;
        filterEnv.stage = Envelope::idle;
        for (float& s : ladder)
            s = 0.0f;
    }
};
