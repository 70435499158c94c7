#pragma once
// The eight synthesized drum voices: sine and square oscillators, one shared white-noise source,
// decaying envelopes and up to two biquads per hit, mixed with equal-power panning into a soft
// tanh drive and the output gain. Each voice owns two slots, so a new hit starts while the last
// one fades out. Plain C++; runs on the audio thread and allocates nothing.

#include "KitSettings.h"
#include "Lanes.h"

#include <array>
#include <cstdint>

// One second-order section, transposed direct form II, normalised so that a0 = 1.
struct Biquad
{
    enum Type
    {
        lowPass = 0,
        highPass = 1,
        bandPass = 2, // constant 0 dB peak
    };

    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;

    float process (float x) noexcept
    {
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Writes the coefficients (the state is left alone). The frequency is held to 20 Hz .. 0.45 of
// the sample rate, where the bilinear design is still well behaved.
void designBiquad (Biquad& filter, int type, float frequency, float q, float sampleRate);

// One hit of a voice.
struct DrumVoice
{
    bool active = false;
    float time = 0.0f;     // seconds since the hit
    float velocity = 1.0f; // 0 .. 1
    float gain = 1.0f;     // fade gain
    float fadeStep = 0.0f; // subtracted from gain per sample; 0 = no fade
    std::array<double, 6> phase {}; // oscillator phases in cycles
    Biquad filterA, filterB;
};

class DrumEngine
{
public:
    static constexpr int kSlotsPerVoice = 2;
    static constexpr int kNumSlots = kNumDrumVoices * kSlotsPerVoice;
    static constexpr std::uint32_t kNoiseSeed = 0x2545F491u;

    DrumEngine();

    // Silences every slot at the new rate; the noise stream and activity levels carry on.
    void prepare (float sampleRate);
    // Takes the block's settings and derives what the voices and the mix read from them, so the
    // renders between the block's hits do not derive them again.
    void setSettings (const KitSettings& s) noexcept;
    const KitSettings& getSettings() const noexcept { return settings; }

    // Starts a hit; a voice outside 0 .. 7 does nothing.
    void triggerVoice (int voice, float velocity) noexcept;
    // Overwrites numSamples of left (and right, when given) with the mix.
    void renderBlock (float* left, float* right, int numSamples) noexcept;

    // 1 at each hit of a voice, halving every 80 ms of rendered audio.
    float getActivity (int voice) const noexcept { return activity[static_cast<std::size_t> (voice)]; }
    const DrumVoice& getSlot (int slot) const noexcept { return slots[static_cast<std::size_t> (slot)]; }
    bool anySlotActive() const noexcept;
    float getSampleRate() const noexcept { return sampleRate; }

private:
    // Per-block constants of one voice, derived from the settings.
    struct VoiceConstants
    {
        float ratio;   // 2^(tune / 12)
        float decay;   // the model's decay time in seconds
        float endTime; // after this the hit is over
        float tone;
        float level;
        float leftGain, rightGain;
    };

    // The voices render in runs of up to kChunk samples: first each slot's timeline (time, fade,
    // end), then the shared noise stream in its sample-by-slot order, then each slot's model over
    // the whole run, so the envelopes, oscillators and saturation go through the SIMD lanes.
    static constexpr int kChunk = 256;
    using Run = std::array<float, kChunk + kLanes>;

    void renderChunk (float* left, float* right, int numSamples) noexcept;
    void renderSlot (int voice, int slotIndex, const VoiceConstants& c, int length) noexcept;
    float noise() noexcept;
    VoiceConstants constantsFor (int voice) const noexcept;

    std::array<float, kNumDrumVoices> activity {};
    KitSettings settings;
    // Derived from settings by setSettings: each voice's constants, the drive stage's k and the
    // output scale after it.
    std::array<VoiceConstants, kNumDrumVoices> constants {};
    float driveK = 1.0f;
    float outputScale = 1.0f;
    float sampleRate = 48000.0f;
    float inverseSampleRate = 1.0f / 48000.0f;
    std::array<DrumVoice, kNumSlots> slots {};
    std::uint32_t noiseState = kNoiseSeed;

    // Per run: each slot's time before every sample, its velocity times fade gain (0 once it has
    // ended) and its noise draws; each voice's sum of its slots; scratch for the models.
    std::array<Run, kNumSlots> runTime {}, runGain {}, runNoise {};
    std::array<int, kNumSlots> runLength {}, runDraws {};
    std::array<Run, kNumDrumVoices> voiceSum {};
    std::array<Run, 5> work {};
    Run outLeft {}, outRight {};
};
