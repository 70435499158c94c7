#pragma once
// The Drive's four-times oversampling. Its filters are JUCE's half-band equiripple design with the
// transition widths and stopbands JUCE's own Oversampling picks at maximum quality, so our
// polyphase stages filter exactly as JUCE's class does. That class stays available, built the way
// the Drive used it, as the reference the polyphase path is measured against.

#include "HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <cstddef>
#include <memory>

namespace drive
{
// Two 2x stages.
inline constexpr std::size_t kOversamplingStages = 2;

// Designs the four filters. Allocates.
HalfBandDesign designOversamplingFilters();

// JUCE's oversampler: equiripple half-band stages at maximum quality, with a whole-number latency.
std::unique_ptr<juce::dsp::Oversampling<float>> makeReferenceOversampler (std::size_t numChannels);
} // namespace drive
