#pragma once
// A chrome bat-lever toggle switch on a hex nut, bound to a bool or two-choice parameter, with a
// label at each end of its throw and a caption underneath.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tinderui
{
class ToggleSwitch : public juce::Button
{
public:
    ToggleSwitch (juce::AudioProcessorValueTreeState& state,
                  const juce::String& parameterID,
                  const juce::String& name,
                  const juce::String& onLabel,
                  const juce::String& offLabel);
    ~ToggleSwitch() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // What the switch prints under it and at the two ends of its throw.
    const juce::String& getCaption() const noexcept { return caption; }
    const juce::String& getOnLabel() const noexcept { return onLabel; }
    const juce::String& getOffLabel() const noexcept { return offLabel; }

private:
    juce::String caption;
    juce::String onLabel;  // at the top end of the throw
    juce::String offLabel; // at the bottom end
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleSwitch)
};
} // namespace tinderui
