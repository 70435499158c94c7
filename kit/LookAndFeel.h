#pragma once
// The family's look-and-feel. Every editor owns one, installs it on itself for its whole life and
// removes it in its destructor, so knobs, text buttons, value pop-ups and tooltips all pick it up.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tinderui
{
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();
    ~LookAndFeel() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble,
                     const juce::Point<float>& tip, const juce::Rectangle<float>& body) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    juce::Font getSliderPopupFont (juce::Slider& slider) override;

    // Combo boxes and their drop-down lists speak in the family's font too, at the sizes the
    // framework would give them.
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    juce::Font getPopupMenuFont() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};

// The family's dark combo box (preset and mode selectors): near-black body, cream text under a
// faint cream outline, amber arrow.
void styleComboBox (juce::ComboBox& box);

// The drop-down lists of an editor's combo boxes, set on the editor's look-and-feel: dark menu,
// cream items, the highlighted item black on amber.
void setPopupMenuColours (juce::LookAndFeel& lookAndFeel);
} // namespace tinderui
