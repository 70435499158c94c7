#pragma once
// A host play head for tests: either no position at all, or a position with the fields a test
// sets. Fields left unset are reported as absent, as a sparse host would.

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace tindertest
{
class FakePlayHead final : public juce::AudioPlayHead
{
public:
    struct Transport
    {
        std::optional<double> bpm;
        std::optional<int> numerator;
        std::optional<int> denominator;
        bool playing = false;
        std::optional<double> ppqPosition;
    };

    FakePlayHead() = default; // reports no position
    explicit FakePlayHead (Transport t) : transport (t) {}

    static FakePlayHead playing (double bpm, double ppq = 0.0, int numerator = 4, int denominator = 4)
    {
        return FakePlayHead (Transport { bpm, numerator, denominator, true, ppq });
    }

    void set (Transport t) { transport = t; }
    void clear() { transport.reset(); }

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! transport)
            return {};
        PositionInfo info;
        if (transport->bpm)
            info.setBpm (*transport->bpm);
        if (transport->numerator && transport->denominator)
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { *transport->numerator, *transport->denominator });
        info.setIsPlaying (transport->playing);
        if (transport->ppqPosition)
            info.setPpqPosition (*transport->ppqPosition);
        return info;
    }

private:
    std::optional<Transport> transport;
};
} // namespace tindertest
