#include "DriveOversampling.h"

namespace drive
{
HalfBandDesign designOversamplingFilters()
{
    using Design = juce::dsp::FilterDesign<float>;
    const auto impulse = [] (float transitionWidth, float stopbandDb) {
        const auto coefficients = Design::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, stopbandDb);
        const float* taps = coefficients->getRawCoefficients();
        return std::vector<float> (taps, taps + coefficients->getFilterOrder() + 1);
    };

    // The figures and their float arithmetic are JUCE's for maximum quality: the first stage,
    // whose band edge sits nearest the host's Nyquist, gets half the transition width, and each
    // later stage 10 dB less stopband rejection.
    HalfBandDesign design;
    for (std::size_t n = 0; n < kOversamplingStages; ++n)
    {
        const float widthUp = 0.10f * (n == 0 ? 0.5f : 1.0f);
        const float widthDown = 0.12f * (n == 0 ? 0.5f : 1.0f);
        design.up[n] = impulse (widthUp, -90.0f + 10.0f * static_cast<float> (n));
        design.down[n] = impulse (widthDown, -75.0f + 10.0f * static_cast<float> (n));
    }
    return design;
}

std::unique_ptr<juce::dsp::Oversampling<float>> makeReferenceOversampler (std::size_t numChannels)
{
    using Oversampler = juce::dsp::Oversampling<float>;
    return std::make_unique<Oversampler> (numChannels, kOversamplingStages, Oversampler::filterHalfBandFIREquiripple,
                                          true, true);
}
} // namespace drive
