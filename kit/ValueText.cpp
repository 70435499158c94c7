#include "kit/ValueText.h"

namespace tinderui
{
juce::String decibelText (float value, int)
{
    // The sign test looks at the value itself, so 0.04 reads "+0.0 dB" and -0.04 "-0.0 dB":
    // the text says on which side of zero the control sits even when the number rounds to zero.
    const juce::String number (static_cast<double> (value), 1);
    return (value > 0.0f ? "+" : "") + number + " dB";
}

juce::String percentText (float value, int)
{
    // Multiplied in single precision before rounding, so 0.125 gives exactly 12.5 and rounds to
    // the even 12, as the host's own display of the same float would.
    return juce::String (juce::roundToInt (value * 100.0f)) + " %";
}

juce::String signedPercentText (float value, int maximumStringLength)
{
    return (value > 0.0f ? "+" : "") + percentText (value, maximumStringLength);
}
} // namespace tinderui
