#include "ComboStyle.h"

#include "kit/Palette.h"

namespace pedal
{
void styleComboBox (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff0f0f0f));
    box.setColour (juce::ComboBox::textColourId, tinderui::Palette::cream);
    box.setColour (juce::ComboBox::outlineColourId, tinderui::Palette::cream.withAlpha (static_cast<juce::uint8> (0x4c)));
    box.setColour (juce::ComboBox::arrowColourId, tinderui::Palette::amber);
}

void addComboItems (juce::ComboBox& box, const juce::StringArray& texts, int firstId)
{
    for (int i = 0; i < texts.size(); ++i)
        if (texts[i].isNotEmpty())
            box.addItem (texts[i], firstId + i);
}
} // namespace pedal
