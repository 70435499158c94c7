#pragma once
// The voice engine's view of the synthesizer's parameters: one snapshot per block, handed to
// SynthEngine::setParameters by value. The defaults are the parameters' defaults.

struct EngineSettings
{
    int range[3] { 2, 2, 1 };              // footage index: 0 = 32' ... 2 = 8' ... 4 = 2'
    int wave[3] { 2, 2, 2 };               // 0 triangle ... 5 narrow pulse
    float tune[3] { 0.0f, 0.02f, 0.0f };   // semitones; oscillator 1 is never detuned
    float level[3] { 0.8f, 0.6f, 0.0f };
    float masterTune = 0.0f;               // semitones
    float noiseLevel = 0.0f;
    int noiseColor = 0;                    // 0 white, 1 pink
    float drive = 0.25f;
    float cutoff = 1500.0f;                // Hz
    float emphasis = 0.25f;
    float contour = 0.45f;
    float keyTrack = 0.5f;
    float filterAttack = 0.005f;           // seconds
    float filterDecay = 0.45f;             // seconds
    float filterSustain = 0.25f;           // level
    float filterRelease = 0.25f;           // seconds
    float ampAttack = 0.003f;
    float ampDecay = 0.5f;
    float ampSustain = 0.85f;
    float ampRelease = 0.2f;
    float glide = 0.0f;                    // seconds
    bool poly = false;
    bool legato = true;
    float lfoRate = 5.0f;                  // Hz
    int lfoWave = 0;                       // 0 triangle, 1 square, 2 sample and hold
    float modAmount = 0.0f;
    float modPitch = 0.15f;
    float modFilter = 0.3f;
    float drift = 0.3f;
    float velocitySens = 0.25f;
    float volume = -8.0f;                  // dB
    float bendRange = 2.0f;                // semitones
};
