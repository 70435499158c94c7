#pragma once
// The dark combo boxes of the pedals and Echo (preset selector and mode selectors).

#include "kit/LookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace pedal
{
// The family's combo-box styling, shared with the synthesizer through the kit.
using tinderui::styleComboBox;

// Adds items with ids firstId, firstId + 1, ... in order. An empty text keeps its id but gets no
// item: the combo box refuses empty items, so the ids of the others must not shift.
void addComboItems (juce::ComboBox& box, const juce::StringArray& texts, int firstId);
} // namespace pedal
