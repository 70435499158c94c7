#include "TransportInfo.h"

#include <cmath>

namespace pedal
{
TransportInfo readTransport (juce::AudioPlayHead* playHead)
{
    TransportInfo transport;
    if (playHead == nullptr)
        return transport;

    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return transport;

    // A host can hand over NaN or infinities as easily as nonsense tempi; a value that is not
    // finite, or a tempo of 0 or below (a host with no tempo to give), counts as absent, so
    // tempo-synced engines never divide by it.
    if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
        transport.bpm = juce::jlimit (kMinBpm, kMaxBpm, *bpm);

    if (const auto meter = position->getTimeSignature(); meter.hasValue())
    {
        transport.numerator = std::max (1, meter->numerator);
        transport.denominator = std::max (1, meter->denominator);
    }

    transport.isPlaying = position->getIsPlaying();

    if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
        transport.ppqPosition = *ppq;
    else
        transport.isPlaying = false; // running without a position gives a synced engine nothing to follow

    return transport;
}
} // namespace pedal
