#pragma once
// Four-times oversampling in two half-band stages, around a non-linear stage that must not alias.
//
// The filters are linear-phase half-band FIRs of length 4k + 3, supplied by the owner: every tap at
// an even distance from the centre but the centre itself is zero. Each stage works in polyphase
// form and so never touches those taps. Going up, the output at an even position is the
// symmetric convolution of the input with the non-zero side taps and the output at an odd position
// is a delayed input times the centre tap; going down, the even-phase input is convolved with the
// side taps and the odd-phase input, delayed, joins through the centre tap. A first-order all-pass
// after the last stage adds the fraction that makes the total latency a whole number of samples.
//
// The stages keep their channels interleaved, so one vector holds both channels of two frames (or
// four frames of one channel), and compute every output in the same order of operations as a
// plain direct-form convolution would: vectorising changes no result.
//
// Plain C++; prepare allocates, nothing else does.

#include <array>
#include <vector>

struct HalfBandDesign
{
    // [0] between the host rate and twice it, [1] between twice and four times it.
    std::array<std::vector<float>, 2> up;
    std::array<std::vector<float>, 2> down;
};

class HalfBandOversampler
{
public:
    static constexpr int kFactor = 4;

    // Takes the filters, sizes every buffer for blocks of up to maximumBlockSize host samples of
    // one or two channels, then resets. Each filter's length must be 4k + 3. Allocates.
    void prepare (const HalfBandDesign& design, int numChannels, int maximumBlockSize);
    // Silences every filter. Does not allocate.
    void reset() noexcept;

    // Host samples from an input sample to the matching output sample: the two stages' delays and
    // the all-pass fraction that rounds their sum up to a whole number.
    int getLatency() const noexcept { return latency; }
    int getNumChannels() const noexcept { return channels; }
    // Longest host-rate block the buffers hold.
    int capacity() const noexcept { return maximumBlock; }

    // Upsamples numSamples (at most capacity()) host samples; right is used only with two
    // channels. The result, kFactor times as long, is in getOversampled.
    void processUp (const float* left, const float* right, int numSamples) noexcept;
    // The oversampled block of a channel, to be processed in place between processUp and
    // processDown.
    float* getOversampled (int channel) noexcept { return oversampled[static_cast<std::size_t> (channel)].data(); }
    // Downsamples the oversampled block back into numSamples host samples, the count given to
    // processUp.
    void processDown (float* left, float* right, int numSamples) noexcept;

private:
    // One two-times stage going up: input frames in, twice as many out, channels interleaved.
    struct Upsampler
    {
        std::vector<float> taps; // the side taps doubled (the stage's gain of two), each four times
        float centre = 0.0f;     // doubled likewise
        int half = 0;            // frames spanned by the side taps
        int centreDelay = 0;     // frames between an input and its odd-position output
        int channels = 1;
        std::vector<float> history; // `half` frames of the past, then the block's input

        float* input() noexcept { return history.data() + channels * half; }
        void process (float* output, int numFrames) noexcept;
    };

    // One two-times stage going down: the even- and odd-phase frames of its input kept apart.
    struct Decimator
    {
        std::vector<float> taps; // the side taps, each four times
        float centre = 0.0f;
        int half = 0;
        int centreDelay = 0;
        int channels = 1;
        std::vector<float> even, odd; // `half` frames of the past, then the block's input

        // Splits numFrames (an even count) interleaved frames into the two phases.
        void pushInterleaved (const float* input, int numFrames) noexcept;
        // The same from two planar channels.
        void pushPlanar (const float* left, const float* right, int numFrames) noexcept;
        // Writes half the pushed count of frames.
        void process (float* output, int numOutputFrames) noexcept;
    };

    // The first stage's output, in scratch, to the caller's channels through the all-pass.
    template <int C>
    void finish (float* left, float* right, int numSamples) noexcept;

    int channels = 1;
    int maximumBlock = 0;
    int latency = 0;

    Upsampler up1, up2;
    Decimator down2, down1;
    std::vector<float> scratch; // a stage's interleaved output on its way to the next or to the caller
    std::array<std::vector<float>, 2> oversampled;

    bool fractionalDelay = false;
    float allpass = 0.0f;
    std::array<float, 2> allpassInput {}, allpassOutput {};
};
