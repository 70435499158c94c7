#pragma once
// The family's rotary control: a rotary slider bound to one parameter of the processor's tree, a
// printed scale around it and a caption under it. The knob itself (body, knurling, cap, pointer)
// is painted by tinderui::LookAndFeel through the slider, so an ancestor must have the kit's
// look-and-feel installed; this component paints only the scale and the caption.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tinderui
{
class Knob : public juce::Component
{
public:
    // Plain ints: editors and description records pass them around as numbers.
    enum Style : int
    {
        numbered = 0,       // 11 ticks, "0" to "10" whatever the range
        bipolar = 1,        // 11 ticks, "-max", "0", "+max"
        choices = 2,        // one tick and one label per choice
        choicesOrIcons = 3, // one tick per choice; a label, or a waveform icon where it is empty
        minMax = 4          // 11 ticks, the minimum and the maximum as integers
    };

    Knob (juce::AudioProcessorValueTreeState& state,
          const juce::String& parameterID,
          const juce::String& caption,
          int style,
          juce::StringArray choiceLabels = {});
    ~Knob() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Which waveform icon the choicesOrIcons style draws for each choice: entry i for choice i, the
    // choice's own index where the map has no entry (so the default, empty map is the identity).
    // For choice lists whose order differs from the icon numbering.
    void setIconMap (juce::Array<int> iconForChoice);

    // The dial's radius, for decorations a panel draws around the knob.
    float getRadius() const noexcept { return radius; }

    // What the knob prints around and under its dial.
    const juce::String& getCaption() const noexcept { return caption; }
    int getStyle() const noexcept { return style; }
    const juce::StringArray& getChoiceLabels() const noexcept { return choiceLabels; }

    juce::Slider slider;

private:
    juce::String caption;
    int style = numbered;
    juce::StringArray choiceLabels;
    int numTicks = 11;
    float radius = 21.0f;
    juce::Array<int> iconMap;
    // Declared last so the binding ends before the slider it binds goes.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

// The scale number of the bipolar style: "12" for 12.004, "-1" for -0.996, "0.5" for 0.5.
juce::String formatKnobValue (double value);
} // namespace tinderui
