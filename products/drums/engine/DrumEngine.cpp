/*
 * Synthesises the drum voices from sines, square waves and filtered noise. Each voice owns a pair
 * of slots; triggerVoice starts a hit in one of them and fades the other. renderBlock cuts the
 * request into chunks, and for each chunk the engine works out every slot's times and gains, draws
 * the noise, renders the slots into one sum per voice and mixes the sums through level, pan and
 * the drive stage. setSettings caches constants that sounding hits follow from the next render on,
 * while a hit's filters are fixed when it is triggered. The sample rate must therefore be set by
 * prepare before hits are triggered.
 */
#include "DrumEngine.h"

#include "DrumMath.h"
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
// Counted in samples, so the time depends on the rate: 576 samples are 12 ms at 48 kHz.
constexpr float kChokeFadeSamples = 576.0f;
constexpr float kActivityHalfLifeSeconds = 0.08f;

// The clap's four bursts, each 12 ms long; from the last one on the tail decays.
constexpr std::array<float, 3> kClapBurstStarts { 0.0f, 0.010f, 0.021f };
// The third burst ends at 33 ms, which leaves about 1 ms of silence before the tail starts.
constexpr float kClapTailStart = 0.034f;
constexpr float kClapBurstLength = 0.012f;
// A time constant: after its 12 ms a burst has fallen to exp (-12 / 4.5), about 0.07, before it is
// cut.
constexpr float kClapBurstDecay = 0.0045f;

// The metallic hat: six detuned square waves.
constexpr std::array<float, 6> kHatFrequencies { 410.6f, 608.8f, 739.2f, 1045.4f, 1080.0f, 1600.0f };

// Both the noise drawing and the click envelopes use this limit. They must agree, or a click would
// read noise that was not drawn for it.
constexpr float kClickSeconds = 0.003f;

void resetSlot (DrumVoice& slot) noexcept
{
    slot = DrumVoice {};
}
} // namespace

// Computes second-order coefficients for a low-pass, a high-pass or, for any other type, a
// band-pass with unity gain at its centre. It writes only the coefficients and leaves the filter's
// state alone. q must be above 0.
void designBiquad (Biquad& filter, int type, float frequency, float q, float sampleRate)
{
    // The limit keeps the corner below half the sample rate. At 44.1 kHz it is 19845 Hz, so an
    // open hat at full tone and +12 semitones, which asks for 20000 Hz, is held there.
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

    // Everything is divided by a0 so that the filter needs no a0 of its own when it runs.
    const float a0 = 1.0f + alpha;
    filter.b0 = b0 / a0;
    filter.b1 = b1 / a0;
    filter.b2 = b2 / a0;
    filter.a1 = -2.0f * c / a0;
    filter.a2 = (1.0f - alpha) / a0;
}

DrumEngine::DrumEngine()
{
    setSettings (defaultKitSettings());
}

void DrumEngine::setSettings (const KitSettings& s) noexcept
{
    settings = s;
    // Volume is in dB: -6 gives a factor of about 0.5.
    const float g = std::pow (10.0f, settings.volume / 20.0f);
    driveK = 3.0f * settings.drive + 0.6f;
    // Dividing by the root of driveK offsets part of the loudness that drive adds. Quiet signals
    // gain about 1.1 times at drive 0 and 2.7 times at drive 1, while the ceiling falls from about
    // 1.83 to 0.75, all before volume.
    outputScale = kDriveMakeup * g / std::sqrt (driveK);
    // constantsFor reads the stored settings, so they must be assigned first.
    for (int v = 0; v < kNumDrumVoices; ++v)
        constants[static_cast<std::size_t> (v)] = constantsFor (v);
}

void DrumEngine::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    inverseSampleRate = 1.0f / newSampleRate;
    // The cached voice constants need no update here: they are ratios, gains and times in seconds,
    // none of which depends on the rate.
    for (auto& slot : slots)
        resetSlot (slot);
}

bool DrumEngine::anySlotActive() const noexcept
{
    return std::any_of (slots.begin(), slots.end(), [] (const DrumVoice& s) { return s.active; });
}

float DrumEngine::noise() noexcept
{
    // Each call advances the one shared noise state, so the order of calls decides which slot gets
    // which value.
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
    // Semitones to a frequency ratio: +12 gives 2, -12 gives 0.5 and 7 about 1.5.
    const float r = std::pow (2.0f, v.tune / 12.0f);
    const float tone = v.tone;
    switch (voice)
    {
        case kSnare:
            designBiquad (slot.filterA, Biquad::highPass, 1200.0f * r, 0.7f, sampleRate);
            // Tone opens the noise from 5 to 12 kHz, and tune leaves this corner where it is.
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

    // Activity jumps to full whatever the velocity, and renderBlock lets it fall again.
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
        // The square gives the short end of the knob finer steps: 0.5 yields 0.6 * 0.25 + 0.08 =
        // 0.23 s, ending after 1.61 s. Seven time constants bring an envelope to about 0.0009 and
        // eight to about 0.0003, so the cut at endTime is hardly heard.
        case kKick:      c.decay = 0.6f * decay * decay + 0.08f; c.endTime = 7.0f * c.decay; break;
        case kSnare:     c.decay = 0.06f + 0.4f * decay;         c.endTime = 7.0f * c.decay; break;
        case kClap:      c.decay = 0.05f + 0.35f * decay;        c.endTime = kClapTailStart + 7.0f * c.decay; break;
        case kRim:       c.decay = 0.012f + 0.06f * decay;       c.endTime = 8.0f * c.decay; break;
        case kClosedHat: c.decay = 0.015f + 0.12f * decay;       c.endTime = 8.0f * c.decay; break;
        case kOpenHat:   c.decay = 0.12f + 1.2f * decay;         c.endTime = 8.0f * c.decay; break;
        case kTom:       c.decay = 0.1f + 0.7f * decay;          c.endTime = 7.0f * c.decay; break;
        // The extra 12 ms is the shaker's attack, which comes before its decay starts.
        default:         c.decay = 0.03f + 0.15f * decay;        c.endTime = 0.012f + 8.0f * c.decay; break;
    }
    // Equal-power pan: the squares of the two gains add up to 1, with about 0.707 on each side at
    // the centre. The clamp keeps the roots from going negative.
    const float p = std::clamp (v.pan, -1.0f, 1.0f);
    c.leftGain = std::sqrt ((1.0f - p) / 2.0f);
    c.rightGain = std::sqrt ((1.0f + p) / 2.0f);
    return c;
}

namespace
{
using drummath::expLanes;
using drummath::load;
using drummath::select;
using drummath::sinTurnLanes;
using drummath::store;
using drummath::tanhLanes;

// The models take sines of 2 pi, as a float, times the phase: a hair more than one turn per cycle.
constexpr double kTurnsPerCycle = static_cast<double> (kTwoPi) / 6.283185307179586476925;

// A phase in cycles (never negative: every frequency is) as the turn -0.5 .. 0.5 its sine is
// taken of. Truncation is the floor here, and without SSE4 far cheaper than std::floor.
float turnOf (double phase) noexcept
{
    const double turns = phase * kTurnsPerCycle;
    // The whole turns are removed in double, before narrowing to float, so a phase that keeps
    // growing does not lose its fraction. A phase of 0.75 becomes -0.25, the same point of the
    // sine.
    return static_cast<float> (turns - static_cast<double> (static_cast<std::int64_t> (turns + 0.5)));
}

int roundUpToLanes (int n) noexcept
{
    // With 4 lanes, 5 becomes 8 and 8 stays 8.
    return (n + kLanes - 1) / kLanes * kLanes;
}

// for (i = 0; i < n; i += kLanes) body (i), over whole vectors.
template <typename Body>
void forLanes (int n, Body&& body)
{
    for (int i = 0; i < n; i += kLanes)
        body (i);
}

FloatLanes lanes (float x) { return splat<FloatLanes> (x); }
} // namespace

// Adds one slot's part of a chunk to its voice's sum. It expects the slot's times, gains and noise
// to be filled in already. Loops that carry a phase or a filter run sample by sample over exactly
// length samples, because extra steps would push that state ahead; stateless envelope and sine
// work runs over whole vectors.
void DrumEngine::renderSlot (int voice, int s, const VoiceConstants& c, int length) noexcept
{
    auto& slot = slots[static_cast<std::size_t> (s)];
    const float* time = runTime[static_cast<std::size_t> (s)].data();
    const float* gain = runGain[static_cast<std::size_t> (s)].data();
    const float* noiseRun = runNoise[static_cast<std::size_t> (s)].data();
    float* sum = voiceSum[static_cast<std::size_t> (voice)].data();
    float* w0 = work[0].data();
    float* w1 = work[1].data();
    float* w2 = work[2].data();
    const int n = roundUpToLanes (length);
    const float r = c.ratio;
    const float tone = c.tone;
    const float inv = inverseSampleRate;
    const FloatLanes decayRate = lanes (-1.0f / c.decay);
    // Local copies: the stores into the scratch runs could alias the slot's own floats, which
    // would keep the filters' state in memory through every sample.
    auto phase = slot.phase;
    Biquad fa = slot.filterA, fb = slot.filterB;
    auto add = [&] (int i, FloatLanes sample) { store (sum + i, load (sum + i) + sample * load (gain + i)); };

    switch (voice)
    {
        case kKick:
        {
            forLanes (n, [&] (int i) { store (w0 + i, expLanes (load (time + i) * (-1.0f / 0.028f))); });
            // The pitch falls from several times the body frequency to it within a few tens of ms.
            const float sweep = 1.2f + 3.0f * tone;
            for (int i = 0; i < length; ++i)
            {
                // At tone 0.5 the sweep is 2.7, so an untuned kick starts near 46 * 3.7 = 170 Hz
                // and is at about 92 Hz after 28 ms.
                phase[0] += 46.0f * r * (1.0f + sweep * w0[i]) * inv;
                if (phase[0] > 1.0)
                    phase[0] -= 1.0;
                w1[i] = turnOf (phase[0]);
            }
            forLanes (n, [&] (int i) {
                const FloatLanes t = load (time + i);
                // The level rises from 0.7 to 1 over the first 4 ms and decays from 1 after that,
                // so the two parts meet without a step.
                const FloatLanes a = select (t < 0.004f, 0.7f + 0.3f * t * (1.0f / 0.004f), expLanes ((t - 0.004f) * decayRate));
                // The select also hides the noise buffer past the click, where nothing new was
                // drawn for this slot.
                const FloatLanes click = select (t < kClickSeconds, (1.0f - t * (1.0f / kClickSeconds)) * load (noiseRun + i) * (0.25f * tone), lanes (0.0f));
                // The tanh flattens the sine's peaks to about 0.86, which adds harmonics to the
                // body.
                add (i, tanhLanes (1.3f * sinTurnLanes (load (w1 + i))) * a + click);
            });
            break;
        }
        case kSnare:
        {
            forLanes (n, [&] (int i) { store (w0 + i, expLanes (load (time + i) * (-1.0f / 0.01f))); });
            for (int i = 0; i < length; ++i)
            {
                phase[0] += 185.0f * r * (1.0f + 0.5f * w0[i]) * inv;
                phase[1] += 330.0f * r * inv;
                // w0 held the pitch envelope until here. It may be overwritten only after the line
                // above has used this sample's value.
                w0[i] = turnOf (phase[0]);
                w1[i] = turnOf (phase[1]);
                w2[i] = fb.process (fa.process (noiseRun[i]));
            }
            forLanes (n, [&] (int i) {
                const FloatLanes t = load (time + i);
                // The body always fades with a 50 ms time constant; the decay knob moves only the
                // noise. Raising tone shifts the balance, taking the body from 1 down to 0.4 and
                // the noise gain from 0.6 up to 1.8.
                const FloatLanes body = (0.6f * sinTurnLanes (load (w0 + i)) + 0.3f * sinTurnLanes (load (w1 + i)))
                                        * expLanes (t * (-1.0f / 0.05f)) * (1.0f - 0.6f * tone);
                add (i, body + expLanes (t * decayRate) * load (w2 + i) * ((tone + 0.5f) * 1.2f));
            });
            break;
        }
        case kClap:
        {
            for (int i = 0; i < length; ++i)
                w0[i] = fb.process (fa.process (noiseRun[i]));
            forLanes (n, [&] (int i) {
                const FloatLanes t = load (time + i);
                FloatLanes e = lanes (0.0f);
                for (const float start : kClapBurstStarts)
                {
                    const auto inside = (t >= start) & (t < start + kClapBurstLength);
                    // Bursts overlap by a millisecond or two, and the louder one wins instead of
                    // both adding up. At 11 ms the first is at about 0.09 and the second at 0.80,
                    // so 0.80 is used.
                    e = maximum (e, select (inside, expLanes ((t - start) * (-1.0f / kClapBurstDecay)), lanes (0.0f)));
                }
                e = select (t >= kClapTailStart, expLanes ((t - kClapTailStart) * decayRate), e);
                add (i, (0.6f + 0.6f * tone) * load (w0 + i) * e * 2.2f);
            });
            break;
        }
        case kRim:
        {
            for (int i = 0; i < length; ++i)
            {
                phase[0] += 820.0f * r * inv;
                phase[1] += 1690.0f * r * inv;
                w0[i] = turnOf (phase[0]);
                w1[i] = turnOf (phase[1]);
                w2[i] = fa.process (noiseRun[i]);
            }
            forLanes (n, [&] (int i) {
                // The partials stand at a ratio of about 2.06, not a whole number, which keeps the
                // rim from sounding like a plain pitched note.
                const FloatLanes tonal = 0.6f * (sinTurnLanes (load (w0 + i)) + 0.6f * sinTurnLanes (load (w1 + i)));
                add (i, (tonal + (tone + 0.4f) * load (w2 + i)) * expLanes (load (time + i) * decayRate));
            });
            break;
        }
        case kClosedHat:
        case kOpenHat:
        {
            std::array<float, 6> increments;
            for (std::size_t k = 0; k < increments.size(); ++k)
                increments[k] = kHatFrequencies[k] * r * inv;
            const float noiseMix = 0.3f + 0.7f * tone;
            // At full tone the squares drop out and only noise is left. At tone 0 the six together
            // reach at most 6 * 0.18 = 1.08.
            const float metalMix = (1.0f - tone) * 0.18f;
            for (int i = 0; i < length; ++i)
            {
                float m = 0.0f;
                for (std::size_t k = 0; k < increments.size(); ++k)
                {
                    phase[k] += increments[k];
                    if (phase[k] > 1.0)
                        phase[k] -= 1.0;
                    m += phase[k] < 0.5 ? 1.0f : -1.0f;
                }
                w0[i] = fb.process (fa.process (noiseRun[i] * noiseMix + m * metalMix));
            }
            forLanes (n, [&] (int i) { add (i, expLanes (load (time + i) * decayRate) * load (w0 + i) * 1.6f); });
            break;
        }
        case kTom:
        {
            forLanes (n, [&] (int i) { store (w0 + i, expLanes (load (time + i) * (-1.0f / 0.05f))); });
            for (int i = 0; i < length; ++i)
            {
                // An untuned tom starts near 157 Hz and settles towards 98 Hz with a 50 ms time
                // constant.
                phase[0] += 98.0f * r * (1.0f + 0.6f * w0[i]) * inv;
                w0[i] = turnOf (phase[0]);
            }
            forLanes (n, [&] (int i) {
                const FloatLanes t = load (time + i);
                const FloatLanes click = select (t < kClickSeconds, load (noiseRun + i) * (0.2f * tone), lanes (0.0f));
                add (i, expLanes (t * decayRate) * sinTurnLanes (load (w0 + i)) + click);
            });
            break;
        }
        default: // shaker
        {
            for (int i = 0; i < length; ++i)
                w0[i] = fb.process (fa.process (noiseRun[i]));
            forLanes (n, [&] (int i) {
                const FloatLanes t = load (time + i);
                // A linear 12 ms rise, then the decay from 1.
                const FloatLanes e = select (t < 0.012f, t * (1.0f / 0.012f), expLanes ((t - 0.012f) * decayRate));
                add (i, load (w0 + i) * e * 0.9f);
            });
            break;
        }
    }

    // Hand the advanced state back, so that the next chunk continues the waveforms without a
    // break.
    slot.phase = phase;
    slot.filterA = fa;
    slot.filterB = fb;
}

// Renders at most kChunk samples, the limit renderBlock keeps to, and overwrites the output
// instead of adding to it.
void DrumEngine::renderChunk (float* left, float* right, int numSamples) noexcept
{
    if (! anySlotActive())
    {
        // tanh 0 is 0: silence in, silence out.
        std::fill_n (left, numSamples, 0.0f);
        if (right != nullptr)
            std::fill_n (right, numSamples, 0.0f);
        return;
    }

    const int n = roundUpToLanes (numSamples);

    // Each slot's timeline: the time before every sample, its gain, and how long it lasts. A slot
    // plays the sample on which it passes its end time, and gives 0 on the one where its fade
    // runs out.
    std::array<int, kNumSlots> drawing {};
    int numDrawing = 0;
    for (int s = 0; s < kNumSlots; ++s)
    {
        auto& slot = slots[static_cast<std::size_t> (s)];
        auto& length = runLength[static_cast<std::size_t> (s)];
        auto& draws = runDraws[static_cast<std::size_t> (s)];
        // Cleared before the active test, since the values of an earlier chunk would otherwise
        // make an idle slot render again.
        length = draws = 0;
        if (! slot.active)
            continue;
        const int voice = s / kSlotsPerVoice;
        const float endTime = constants[static_cast<std::size_t> (voice)].endTime;
        // The kick and the tom draw noise only for their click.
        const bool clickOnly = voice == kKick || voice == kTom;
        auto& time = runTime[static_cast<std::size_t> (s)];
        auto& gain = runGain[static_cast<std::size_t> (s)];
        float t = slot.time;
        float g = slot.gain;
        const float velocity = slot.velocity, fadeStep = slot.fadeStep;
        bool ended = false;
        while (length < numSamples && ! ended)
        {
            time[static_cast<std::size_t> (length)] = t;
            // For the kick and the tom this stops counting at 3 ms, about 144 samples into a hit
            // at 48 kHz.
            if (! clickOnly || t < kClickSeconds)
                draws = length + 1;
            ended = t > endTime;
            t += inverseSampleRate;
            float factor = velocity * g;
            if (fadeStep > 0.0f)
            {
                // The gain drops before it is used, so a fade of 192 samples starts at 191/192.
                g -= fadeStep;
                factor = velocity * g;
                if (g <= 0.0f)
                {
                    factor = 0.0f;
                    ended = true;
                }
            }
            gain[static_cast<std::size_t> (length)] = factor;
            ++length;
        }
        // The lanes past the end add nothing.
        std::fill (gain.begin() + length, gain.begin() + roundUpToLanes (length), 0.0f);
        slot.time = t;
        slot.gain = g;
        // A slot that ends here still has this chunk's samples to play, which is why the rendering
        // below goes by run length and not by this flag.
        slot.active = ! ended;
        if (draws > 0)
            drawing[static_cast<std::size_t> (numDrawing++)] = s;
    }

    // One noise stream for all voices, drawn sample by sample in slot order.
    for (int i = 0; i < numSamples; ++i)
        for (int d = 0; d < numDrawing; ++d)
        {
            // With samples outside and slots inside, the order of draws does not depend on where
            // chunks begin. Swapping the loops would make each slot's noise change with the chunk
            // length.
            const auto s = static_cast<std::size_t> (drawing[static_cast<std::size_t> (d)]);
            if (i < runDraws[s])
                runNoise[s][static_cast<std::size_t> (i)] = noise();
        }

    // Cleared up to the rounded length, because the mix below reads whole vectors.
    for (auto& sum : voiceSum)
        std::fill_n (sum.begin(), n, 0.0f);
    for (int s = 0; s < kNumSlots; ++s)
        if (const int length = runLength[static_cast<std::size_t> (s)]; length > 0)
            renderSlot (s / kSlotsPerVoice, s, constants[static_cast<std::size_t> (s / kSlotsPerVoice)], length);

    forLanes (n, [&] (int i) {
        FloatLanes l = lanes (0.0f), r = lanes (0.0f);
        for (int v = 0; v < kNumDrumVoices; ++v)
        {
            const auto& c = constants[static_cast<std::size_t> (v)];
            const FloatLanes s = load (voiceSum[static_cast<std::size_t> (v)].data() + i) * c.level;
            l += c.leftGain * s;
            r += c.rightGain * s;
        }
        // The drive acts on the sum of all voices, so a loud kick also pushes the others further
        // into saturation.
        store (outLeft.data() + i, tanhLanes (driveK * l) * outputScale);
        store (outRight.data() + i, tanhLanes (driveK * r) * outputScale);
    });
    // The vector stores may run past numSamples, so they go to the engine's own buffers and only
    // the requested samples reach the caller.
    std::copy_n (outLeft.begin(), numSamples, left);
    if (right != nullptr)
        std::copy_n (outRight.begin(), numSamples, right);
}

void DrumEngine::renderBlock (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    for (int done = 0; done < numSamples; done += kChunk)
        renderChunk (left + done, right != nullptr ? right + done : nullptr, std::min (kChunk, numSamples - done));

    // At 48 kHz the level halves every 3840 samples; a call of 480 multiplies it by about 0.92.
    // The factors multiply up, so a block split at its hits falls by the same amount as an
    // undivided one.
    const float halving = std::pow (0.5f, static_cast<float> (numSamples) / (sampleRate * kActivityHalfLifeSeconds));
    for (auto& a : activity)
        a *= halving;
}
