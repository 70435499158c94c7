#pragma once
// An analogue moving-needle level meter. Its owner writes the values on the message thread and
// repaints it; the meter only draws `needle`.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tinderui
{
class VUMeter : public juce::Component
{
public:
    VUMeter();
    ~VUMeter() override;

    void paint (juce::Graphics& g) override;

    // The needle's angle in radians (clockwise from twelve o'clock, about the pivot below the
    // face) for a value in VU: -20 VU and below at -0.7, +3 VU and above at +0.7. A value that is
    // not finite rests at the -20 stop, where the needle lies when there is no signal.
    static float needleAngle (float vu) noexcept;

    float level = -40.0f;  // VU; the owner's first smoothing stage, never drawn
    float needle = -40.0f; // VU; what the needle shows

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VUMeter)
};
} // namespace tinderui
