#include "DrumEngine.h"

#include "Xorshift.h"

#include <algorithm>
#include <cmath>

namespace
{
// 2 pi as the float the models were voiced with; the sines themselves are taken in double.
constexpr float kTwoPi = 6.2831855f;
// Not sqrt 2: the makeup after the drive stage was voiced with this constant.
constexpr float kDriveMakeup = 1.4142f;
// A new hit of a voice fades the other slot of its pair out within this many samples, and a
// closed hat the open hat within the longer time.
constexpr float kPairFadeSamples = 192.0f;
constexpr float kChokeFadeSamples = 576.0f;
constexpr float kActivityHalfLifeSeconds = 0.08f;

// The clap's four bursts, each 12 ms long; from the last one on the tail decays.
constexpr std::array<float, 3> kClapBurstStarts { 0.0f, 0.010f, 0.021f };
constexpr float kClapTailStart = 0.034f;
constexpr float kClapBurstLength = 0.012f;
constexpr float kClapBurstDecay = 0.0045f;

// The metallic hat: six detuned square waves.
constexpr std::array<float, 6> kHatFrequencies { 410.6f, 608.8f, 739.2f, 1045.4f, 1080.0f, 1600.0f };

constexpr float kClickSeconds = 0.003f;

float sine (double phase) noexcept
{
    return static_cast<float> (std::sin (static_cast<double> (kTwoPi) * phase));
}

void resetSlot (DrumVoice& slot) noexcept
{
    slot = DrumVoice {};
}
} // namespace

void designBiquad (Biquad& filter, int type, float frequency, float q, float sampleRate)
{
    const float upper = 0.45f * sampleRate;
    float f = frequency;
    if (! (f >= 20.0f)) // NaN too
        f = 20.0f;
    if (f > upper)
        f = upper;

    const float w = f * kTwoPi / sampleRate;
    const float c = std::cos (w);
    const float s = std::sin (w);
    const float alpha = s / (2.0f * q);

    float b0, b1, b2;
    if (type == Biquad::lowPass)
    {
        b1 = 1.0f - c;
        b0 = b2 = b1 / 2.0f;
    }
    else if (type == Biquad::highPass)
    {
        b0 = b2 = (1.0f + c) / 2.0f;
        b1 = -(1.0f + c);
    }
    else
    {
        b0 = alpha;
        b1 = 0.0f;
        b2 = -alpha;
    }

    const float a0 = 1.0f + alpha;
    filter.b0 = b0 / a0;
    filter.b1 = b1 / a0;
    filter.b2 = b2 / a0;
    filter.a1 = -2.0f * c / a0;
    filter.a2 = (1.0f - alpha) / a0;
}

DrumEngine::DrumEngine() : settings (defaultKitSettings()) {}

void DrumEngine::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    inverseSampleRate = 1.0f / newSampleRate;
    for (auto& slot : slots)
        resetSlot (slot);
}

bool DrumEngine::anySlotActive() const noexcept
{
    return std::any_of (slots.begin(), slots.end(), [] (const DrumVoice& s) { return s.active; });
}

float DrumEngine::noise() noexcept
{
    return bipolarDraw (noiseState);
}

void DrumEngine::triggerVoice (int voice, float velocity) noexcept
{
    if (voice < 0 || voice >= kNumDrumVoices)
        return;

    // The closed hat chokes the open one, as on a real pair of hats.
    if (voice == kClosedHat)
        for (int i = 0; i < kSlotsPerVoice; ++i)
            if (auto& open = slots[static_cast<std::size_t> (kOpenHat * kSlotsPerVoice + i)]; open.active)
                open.fadeStep = std::max (open.fadeStep, 1.0f / kChokeFadeSamples);

    auto& first = slots[static_cast<std::size_t> (voice * kSlotsPerVoice)];
    auto& second = slots[static_cast<std::size_t> (voice * kSlotsPerVoice + 1)];
    DrumVoice* chosen = nullptr;
    if (! first.active)
        chosen = &first;
    else if (! second.active)
        chosen = &second;
    else
        chosen = first.time > second.time ? &first : &second; // the older hit
    auto& other = chosen == &first ? second : first;
    if (other.active)
        other.fadeStep = std::max (other.fadeStep, 1.0f / kPairFadeSamples);

    auto& slot = *chosen;
    resetSlot (slot);
    slot.active = true;
    slot.velocity = velocity;

    const auto& v = settings.voices[static_cast<std::size_t> (voice)];
    const float r = std::pow (2.0f, v.tune / 12.0f);
    const float tone = v.tone;
    switch (voice)
    {
        case kSnare:
            designBiquad (slot.filterA, Biquad::highPass, 1200.0f * r, 0.7f, sampleRate);
            designBiquad (slot.filterB, Biquad::lowPass, 5000.0f + 7000.0f * tone, 0.7f, sampleRate);
            break;
        case kClap:
            designBiquad (slot.filterA, Biquad::bandPass, 1100.0f * r, 1.4f, sampleRate);
            designBiquad (slot.filterB, Biquad::highPass, 600.0f, 0.7f, sampleRate);
            break;
        case kRim:
            designBiquad (slot.filterA, Biquad::bandPass, 1700.0f * r, 4.0f, sampleRate);
            break;
        case kClosedHat:
        case kOpenHat:
            designBiquad (slot.filterA, Biquad::bandPass, (7000.0f + 3000.0f * tone) * r, 1.2f, sampleRate);
            designBiquad (slot.filterB, Biquad::highPass, 6000.0f * r, 0.7f, sampleRate);
            break;
        case kShaker:
            designBiquad (slot.filterA, Biquad::highPass, (4500.0f + 4000.0f * tone) * r, 0.7f, sampleRate);
            designBiquad (slot.filterB, Biquad::lowPass, 13000.0f, 0.7f, sampleRate);
            break;
        default: // kick and tom are unfiltered
            break;
    }

    activity[static_cast<std::size_t> (voice)] = 1.0f;
}

DrumEngine::VoiceConstants DrumEngine::constantsFor (int voice) const noexcept
{
    const auto& v = settings.voices[static_cast<std::size_t> (voice)];
    VoiceConstants c {};
    c.ratio = std::pow (2.0f, v.tune / 12.0f);
    c.tone = v.tone;
    c.level = v.level;
    const float decay = v.decay;
    switch (voice)
    {
        case kKick:      c.decay = 0.6f * decay * decay + 0.08f; c.endTime = 7.0f * c.decay; break;
        case kSnare:     c.decay = 0.06f + 0.4f * decay;         c.endTime = 7.0f * c.decay; break;
        case kClap:      c.decay = 0.05f + 0.35f * decay;        c.endTime = kClapTailStart + 7.0f * c.decay; break;
        case kRim:       c.decay = 0.012f + 0.06f * decay;       c.endTime = 8.0f * c.decay; break;
        case kClosedHat: c.decay = 0.015f + 0.12f * decay;       c.endTime = 8.0f * c.decay; break;
        case kOpenHat:   c.decay = 0.12f + 1.2f * decay;         c.endTime = 8.0f * c.decay; break;
        case kTom:       c.decay = 0.1f + 0.7f * decay;          c.endTime = 7.0f * c.decay; break;
        default:         c.decay = 0.03f + 0.15f * decay;        c.endTime = 0.012f + 8.0f * c.decay; break;
    }
    const float p = std::clamp (v.pan, -1.0f, 1.0f);
    c.leftGain = std::sqrt ((1.0f - p) / 2.0f);
    c.rightGain = std::sqrt ((1.0f + p) / 2.0f);
    return c;
}

float DrumEngine::renderVoiceSample (int voice, const VoiceConstants& c, DrumVoice& slot) noexcept
{
    const float t = slot.time;
    const float r = c.ratio;
    const float d = c.decay;
    const float tone = c.tone;
    auto advance = [this, &slot] (int k, float frequency) { slot.phase[static_cast<std::size_t> (k)] += frequency / sampleRate; };
    auto wrap = [&slot] (int k) {
        auto& phase = slot.phase[static_cast<std::size_t> (k)];
        if (phase > 1.0)
            phase -= 1.0;
    };

    float sample = 0.0f;
    switch (voice)
    {
        case kKick:
        {
            // The pitch falls from several times the body frequency to it within a few tens of ms.
            advance (0, 46.0f * r * (1.0f + (1.2f + 3.0f * tone) * std::exp (-t / 0.028f)));
            wrap (0);
            const float a = t < 0.004f ? 0.7f + 0.3f * t / 0.004f : std::exp (-(t - 0.004f) / d);
            const float click = t < kClickSeconds ? (1.0f - t / kClickSeconds) * noise() * 0.25f * tone : 0.0f;
            sample = std::tanh (1.3f * sine (slot.phase[0])) * a + click;
            break;
        }
        case kSnare:
        {
            advance (0, 185.0f * r * (1.0f + 0.5f * std::exp (-t / 0.01f)));
            advance (1, 330.0f * r);
            const float y = slot.filterB.process (slot.filterA.process (noise()));
            sample = (0.6f * sine (slot.phase[0]) + 0.3f * sine (slot.phase[1])) * std::exp (-t / 0.05f) * (1.0f - 0.6f * tone)
                     + std::exp (-t / d) * y * (tone + 0.5f) * 1.2f;
            break;
        }
        case kClap:
        {
            float e = 0.0f;
            if (t >= kClapTailStart)
                e = std::exp (-(t - kClapTailStart) / d);
            else
                for (const float start : kClapBurstStarts)
                    if (t >= start && t < start + kClapBurstLength)
                        e = std::max (e, std::exp (-(t - start) / kClapBurstDecay));
            const float y = slot.filterB.process (slot.filterA.process (noise()));
            sample = (0.6f + 0.6f * tone) * y * e * 2.2f;
            break;
        }
        case kRim:
        {
            advance (0, 820.0f * r);
            advance (1, 1690.0f * r);
            const float y = slot.filterA.process (noise());
            sample = (0.6f * (sine (slot.phase[0]) + 0.6f * sine (slot.phase[1])) + (tone + 0.4f) * y) * std::exp (-t / d);
            break;
        }
        case kClosedHat:
        case kOpenHat:
        {
            float m = 0.0f;
            for (int k = 0; k < 6; ++k)
            {
                advance (k, kHatFrequencies[static_cast<std::size_t> (k)] * r);
                wrap (k);
                m += slot.phase[static_cast<std::size_t> (k)] < 0.5 ? 1.0f : -1.0f;
            }
            const float x = noise() * (0.3f + 0.7f * tone) + m * (1.0f - tone) * 0.18f;
            const float y = slot.filterB.process (slot.filterA.process (x));
            sample = std::exp (-t / d) * y * 1.6f;
            break;
        }
        case kTom:
        {
            advance (0, 98.0f * r * (1.0f + 0.6f * std::exp (-t / 0.05f)));
            const float click = t < kClickSeconds ? noise() * 0.2f * tone : 0.0f;
            sample = std::exp (-t / d) * sine (slot.phase[0]) + click;
            break;
        }
        default: // shaker
        {
            const float e = t < 0.012f ? t / 0.012f : std::exp (-(t - 0.012f) / d);
            const float y = slot.filterB.process (slot.filterA.process (noise()));
            sample = y * e * 0.9f;
            break;
        }
    }

    if (t > c.endTime)
        slot.active = false; // this last sample still sounds

    slot.time += inverseSampleRate;
    if (slot.fadeStep > 0.0f)
    {
        slot.gain -= slot.fadeStep;
        if (slot.gain <= 0.0f)
        {
            slot.active = false;
            return 0.0f;
        }
    }
    return sample * slot.velocity * slot.gain;
}

void DrumEngine::renderBlock (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const float g = std::pow (10.0f, settings.volume / 20.0f);
    const float k = 3.0f * settings.drive + 0.6f;
    const float norm = std::sqrt (k);

    std::array<VoiceConstants, kNumDrumVoices> constants;
    for (int v = 0; v < kNumDrumVoices; ++v)
        constants[static_cast<std::size_t> (v)] = constantsFor (v);

    for (int i = 0; i < numSamples; ++i)
    {
        float l = 0.0f, r = 0.0f;
        if (anySlotActive())
        {
            for (int v = 0; v < kNumDrumVoices; ++v)
            {
                float s = 0.0f;
                bool sounding = false;
                for (int j = 0; j < kSlotsPerVoice; ++j)
                    if (auto& slot = slots[static_cast<std::size_t> (v * kSlotsPerVoice + j)]; slot.active)
                    {
                        s += renderVoiceSample (v, constants[static_cast<std::size_t> (v)], slot);
                        sounding = true;
                    }
                if (! sounding)
                    continue;
                const auto& c = constants[static_cast<std::size_t> (v)];
                s *= c.level;
                l += c.leftGain * s;
                r += c.rightGain * s;
            }
        }
        left[i] = std::tanh (k * l) / norm * kDriveMakeup * g;
        if (right != nullptr)
            right[i] = std::tanh (k * r) / norm * kDriveMakeup * g;
    }

    const float halving = std::pow (0.5f, static_cast<float> (numSamples) / (sampleRate * kActivityHalfLifeSeconds));
    for (auto& a : activity)
        a *= halving;
}
