/*
 * Fills a combo box with ids taken from text positions: "A", "", "C" from 1 get 1 and 3.
 */
#include "ComboStyle.h"

namespace pedal
{
void addComboItems (juce::ComboBox& box, const juce::StringArray& texts, int firstId)
{
    for (int i = 0; i < texts.size(); ++i)
        if (texts[i].isNotEmpty())
            box.addItem (texts[i], firstId + i);
}
} // namespace pedal
