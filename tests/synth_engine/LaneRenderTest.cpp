// The engine renders its voices side by side in SIMD lanes, a frame of samples at a time, four
// lanes wide with SSE2 and eight with AVX2. Here a plain voice-by-voice, sample-by-sample
// rendering built from the same blocks must give the same bits on either path: voices ending
// inside a frame, steals, glide, drift and every waveform included.

#include "EngineTestSupport.h"
#include "LadderFilter.h"
#include "LaneMath.h"
#include "Oscillator.h"
#include "Xorshift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

// Names the path in test output.
inline void PrintTo (LanePath path, std::ostream* os) { *os << enginetest::lanePathName (path); }

namespace
{
// Advances one voice by a single sample and adds its output to sum. The order of the steps (glide,
// drift, oscillators, noise, envelopes, filter, gain) and of the float operations matters, because
// the result is compared bit for bit with the lane rendering.
void renderOneVoiceSample (SynthEngine& e, Voice& voice, float bend, float pitchMod, float filterMod, float k,
                           float preGain, float noise, float& sum)
{
    const EngineSettings& s = e.settings;
    const float invSR = 1.0f / e.sampleRate;
    // The distance still to go is multiplied by glideCoeff each sample: from 60 towards 72 with a
    // coefficient of 0.75, the next pitch is 72 - 12 * 0.75 = 63.
    const float next = voice.targetPitch + (voice.currentPitch - voice.targetPitch) * e.glideCoeff;
    // Close to the target the product can round back to the pitch it started from and the glide
    // would stall there; moving on by one representable float makes it arrive.
    voice.currentPitch = (next == voice.currentPitch && voice.currentPitch != voice.targetPitch)
                             ? std::nextafter (voice.currentPitch, voice.targetPitch)
                             : next;
    // New drift targets come every 12000 samples, a quarter of a second at 48 kHz. They are drawn
    // from the voice's own seed, so other voices cannot shift its sequence.
    if (++voice.driftCounter >= 12000)
    {
        voice.driftCounter = 0;
        for (float& t : voice.driftTarget)
            t = bipolarDraw (voice.seed);
    }
    const float basePitch = s.masterTune + voice.currentPitch + bend + pitchMod;
    float oscSum = 0.0f;
    for (int j = 0; j < 3; ++j)
    {
        voice.driftCurrent[j] += (voice.driftTarget[j] - voice.driftCurrent[j]) * 0.00003f;
        if (e.oscLevel[j] < 0.0001f)
        {
            // A silent oscillator keeps its phase moving at the base pitch, without range, tune or
            // drift. The increment is not capped here, so floor removes however many whole cycles
            // have built up.
            const float advanced = voice.phase[j] + 440.0f * exp2Lanes ((basePitch - 69.0f) / 12.0f) * invSR;
            voice.phase[j] = advanced - std::floor (advanced);
            continue;
        }
        // Range 2 is the neutral setting and each step is an octave: range 4 adds 24 semitones. At
        // full drift, a driftCurrent of 1 shifts the pitch by 0.03 semitones.
        const float pitch = basePitch + static_cast<float> ((s.range[j] - 2) * 12) + s.tune[j]
                            + voice.driftCurrent[j] * (0.03f * s.drift);
        // The cap keeps the oscillator below half the sample rate, and with an increment below 1 a
        // single subtraction is enough to wrap the phase.
        const float inc = std::min (440.0f * exp2Lanes ((pitch - 69.0f) / 12.0f) * invSR, 0.45f);
        const float p = voice.phase[j];
        oscSum += oscillatorSample (s.wave[j], p, inc) * e.oscLevel[j];
        voice.phase[j] = p + inc >= 1.0f ? p + inc - 1.0f : p + inc;
    }
    oscSum += noise;
    // Both envelopes step before their levels are read, so the cutoff and gain of this sample
    // already use the new levels.
    voice.filterEnv.step();
    voice.ampEnv.step();
    // The sum is in octaves: a contour of 1 adds up to 7, and key tracking of 1 adds one octave
    // per 12 semitones above note 60. It follows the gliding pitch, without bend or modulation.
    const float log2fc = e.log2Cutoff + voice.filterEnv.level * (7.0f * s.contour)
                         + (voice.currentPitch - 60.0f) * s.keyTrack / 12.0f + filterMod;
    // The upper limit keeps the tangent's argument at 0.45 pi or less, short of the pole at pi /
    // 2.
    const float fc = std::min (std::max (exp2Lanes (log2fc), 16.0f), 0.45f * e.sampleRate);
    const float g = tanLanes (3.14159265358979f * fc * invSR);
    const float y = ladderFilter (voice.ladder, oscSum * preGain, g, k);
    // Velocity 0.5 with a sensitivity of 0.8 gives 1 - 0.5 * 0.8 = 0.6, and poly mode scales that
    // by another 0.6 to 0.36.
    sum += y * voice.ampEnv.level * (1.0f - (1.0f - voice.velocity) * s.velocitySens) * (s.poly ? 0.6f : 1.0f);
    if (voice.ampEnv.stage == Envelope::idle)
        voice.silence();
}

// Per sample, this moves the smoothed controls, then the LFO, then the noise, and then sums the
// voices. The LFO and the noise share e.random, so swapping them would change both sequences.
void referenceRender (SynthEngine& e, float* out, int numSamples)
{
    const EngineSettings& s = e.settings;
    const float c = e.smoothingCoeff;
    const float invSR = 1.0f / e.sampleRate;
    // This check runs once per call, not per sample, so both renderings need the same call lengths
    // to clear the DC blocker at the same point.
    if (std::abs (e.dcInput) < 1.0e-30f && std::abs (e.dcOutput) < 1.0e-30f)
        e.dcInput = e.dcOutput = 0.0f;
    for (int n = 0; n < numSamples; ++n)
    {
        // The cutoff is smoothed in octaves, and the floor of 20 keeps the logarithm away from
        // zero.
        e.log2Cutoff += (std::log2 (std::max (s.cutoff, 20.0f)) - e.log2Cutoff) * c;
        e.emphasis += (s.emphasis - e.emphasis) * c;
        e.drive += (s.drive - e.drive) * c;
        e.volumeGain += (std::pow (10.0f, s.volume / 20.0f) - e.volumeGain) * c;
        e.bendSemitones += (e.pitchBend * s.bendRange - e.bendSemitones) * c;
        e.modWheelSmoothed += (e.modWheel - e.modWheelSmoothed) * c;
        e.noiseLevel += (s.noiseLevel - e.noiseLevel) * c;
        for (int j = 0; j < 3; ++j)
            e.oscLevel[j] += (s.level[j] - e.oscLevel[j]) * c;

        e.lfoPhase += s.lfoRate * invSR;
        // A new value is drawn at each wrap whatever the LFO wave, so the random sequence does not
        // depend on the wave setting.
        if (e.lfoPhase >= 1.0f)
        {
            e.lfoPhase -= 1.0f;
            e.sampleAndHold = bipolarDraw (e.random);
        }
        // The triangle runs from 1 at phase 0 through 0 at 0.25 to -1 at 0.5. The other waves
        // approach their value by 2 percent a sample, which rounds off their jumps.
        if (s.lfoWave == 0)
            e.lfoValue = 4.0f * std::abs (e.lfoPhase - 0.5f) - 1.0f;
        else if (s.lfoWave == 1)
            e.lfoValue += ((e.lfoPhase < 0.5f ? 1.0f : -1.0f) - e.lfoValue) * 0.02f;
        else
            e.lfoValue += (e.sampleAndHold - e.lfoValue) * 0.02f;
        const float mod = std::min (e.modWheelSmoothed + s.modAmount, 1.0f) * e.lfoValue;

        const float white = bipolarDraw (e.random);
        float noise = white;
        if (s.noiseColor == 1)
        {
            e.pink[0] = 0.99765f * e.pink[0] + 0.0990460f * white;
            e.pink[1] = 0.963f * e.pink[1] + 0.2965164f * white;
            e.pink[2] = 0.57f * e.pink[2] + 1.0526913f * white;
            noise = (e.pink[0] + e.pink[1] + e.pink[2] + 0.1848f * white) * 0.25f;
        }
        // The second term is not scaled by the noise level, so a faint signal reaches the filters
        // even with the noise turned down.
        const float noiseSignal = e.noiseLevel * noise + 0.00001f * white;
        const float k = 5.0f * e.emphasis;
        // With drive and emphasis at 0 this is 0.45; with both at 1, k is 5 and the gain is 5 *
        // 0.45 * 2.75, about 6.19.
        const float preGain = (1.0f + 4.0f * e.drive) * 0.45f * (1.0f + 0.35f * k);

        float sum = 0.0f;
        const int voiceCount = s.poly ? 8 : 1;
        // Voices are added in index order because float sums depend on the order. Pitch modulation
        // grows with the square of its setting: 0.4 gives 12 * 0.16 = 1.92 semitones at full
        // swing.
        for (int v = 0; v < voiceCount; ++v)
            if (e.voices[static_cast<std::size_t> (v)].active)
                renderOneVoiceSample (e, e.voices[static_cast<std::size_t> (v)], e.bendSemitones,
                                      mod * (12.0f * s.modPitch * s.modPitch), mod * (4.0f * s.modFilter), k, preGain,
                                      noiseSignal, sum);

        const float blocked = sum - e.dcInput + 0.9995f * e.dcOutput;
        e.dcInput = sum;
        e.dcOutput = blocked;
        // Volume comes after the DC blocker, so a volume change leaves the blocker's state alone.
        out[n] = blocked * e.volumeGain;
    }
}

struct Event
{
    int atSample;
    int note;     // -1: a settings change
    // For a settings change it selects the variant instead: above 0.5 brings oscillator 2 back,
    // otherwise it is silenced.
    float velocity; // 0: note off
};

void play (bool poly, bool reference, std::vector<float>& out, SynthEngine& engine)
{
    EngineSettings s;
    s.poly = poly;
    s.legato = false;
    s.wave[0] = 0;
    s.wave[1] = 1;
    s.wave[2] = 4;
    s.level[2] = 0.5f;
    s.range[2] = 4;
    s.drift = 1.0f;
    s.glide = 0.02f;
    s.ampAttack = 0.002f;
    s.ampDecay = 0.05f;
    s.ampSustain = 0.6f;
    s.ampRelease = 0.004f; // voices end inside frames
    s.emphasis = 0.9f;
    s.modAmount = 0.7f;
    s.modPitch = 0.4f;
    s.lfoWave = 2;
    s.lfoRate = 9.0f;
    s.noiseLevel = 0.2f;
    s.noiseColor = 1;
    s.velocitySens = 0.8f;
    enginetest::prepareEngine (engine, s);
    engine.pitchBend = 0.3f;

    // Most keys are short and their voices end; every fifth is held long, so that the long ones
    // pile up past eight and later keys steal.
    constexpr int kTotal = 65000;
    std::vector<Event> events;
    for (int n = 0; n < 60; ++n)
    {
        // 13 and 70 share no factor, so the 60 keys are all different and a note off can only mean
        // its own key.
        const int note = 30 + (n * 13) % 70;
        events.push_back ({ n * 997, note, 0.2f + 0.013f * static_cast<float> (n) });
        // Key 1 is released at 997 + 1994 + 300 = 3291, while key 0 is held until 39880.
        const int off = n * 997 + (n % 5 == 0 ? 40 : 2) * 997 + (n % 7) * 300;
        if (off < kTotal)
            events.push_back ({ off, note, 0.0f });
    }
    events.push_back ({ 20000, -1, 0.0f });
    events.push_back ({ 40000, -1, 1.0f });
    // Equal times keep the order of insertion: at sample 39880 the release of key 0 comes before
    // the start of key 40.
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) { return a.atSample < b.atSample; });

    out.assign (kTotal, 0.0f);
    int position = 0;
    const auto renderTo = [&] (int end) {
        // Odd stretch lengths, so that frames and stretches never line up.
        while (position < end)
        {
            const int length = std::min (end - position, 211);
            if (reference)
                referenceRender (engine, out.data() + position, length);
            else
                engine.render (out.data() + position, nullptr, length);
            position += length;
        }
    };
    for (const auto& e : events)
    {
        renderTo (e.atSample);
        if (e.note < 0)
        {
            // Oscillator 2 falls silent, then comes back with other waves and a new cutoff.
            s.level[1] = e.velocity > 0.5f ? 0.6f : 0.0f;
            s.wave[0] = e.velocity > 0.5f ? 5 : 2;
            s.wave[1] = e.velocity > 0.5f ? 3 : 1;
            s.cutoff = e.velocity > 0.5f ? 3000.0f : 600.0f;
            engine.setParameters (s);
        }
        else if (e.velocity > 0.0f)
            engine.noteOn (e.note, e.velocity);
        else
            engine.noteOff (e.note);
    }
    renderTo (kTotal);
}

class LaneRendering : public testing::TestWithParam<LanePath>
{
};

TEST_P (LaneRendering, EqualsVoiceByVoiceRendering)
{
    const enginetest::ScopedLanePath path (GetParam());
    if (! path.available())
        GTEST_SKIP() << "this processor has no " << enginetest::lanePathName (GetParam())
                     << ", so its lane path is not tested here";
    // Without this, a path that failed to switch would pass by testing the other kernel.
    ASSERT_EQ (activeLanePath(), GetParam());

    for (const bool poly : { true, false })
    {
        SCOPED_TRACE (poly ? "poly" : "mono");
        SynthEngine lanes, plain;
        std::vector<float> laneOut, plainOut;
        play (poly, false, laneOut, lanes);
        play (poly, true, plainOut, plain);
        ASSERT_EQ (laneOut.size(), plainOut.size());
        std::size_t firstDifference = laneOut.size();
        for (std::size_t n = 0; n < laneOut.size(); ++n)
            if (laneOut[n] != plainOut[n])
            {
                firstDifference = n;
                break;
            }
        EXPECT_EQ (firstDifference, laneOut.size()) << "first different sample";
        // The final states are compared too, since a difference in a voice that has ended would
        // not show in the output. Equal seeds mean that the drift draws kept in step.
        for (std::size_t v = 0; v < lanes.voices.size(); ++v)
        {
            SCOPED_TRACE (v);
            const Voice& a = lanes.voices[v];
            const Voice& b = plain.voices[v];
            EXPECT_EQ (a.active, b.active);
            EXPECT_EQ (a.currentPitch, b.currentPitch);
            EXPECT_EQ (a.ampEnv.level, b.ampEnv.level);
            EXPECT_EQ (a.ampEnv.stage, b.ampEnv.stage);
            EXPECT_EQ (a.seed, b.seed);
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ (a.phase[j], b.phase[j]);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ (a.ladder[k], b.ladder[k]);
        }
        // Two silent renderings would also be equal, so the output has to be audible.
        EXPECT_GT (*std::max_element (laneOut.begin(), laneOut.end()), 0.05f);
    }
}

INSTANTIATE_TEST_SUITE_P (Paths, LaneRendering, testing::Values (LanePath::sse2, LanePath::avx2),
                          [] (const testing::TestParamInfo<LanePath>& param) {
                              return std::string (enginetest::lanePathName (param.param));
                          });
} // namespace
