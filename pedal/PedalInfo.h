#pragma once
// The static description of a pedal's front panel. A pedal product writes no editor of its own: it
// fills one PedalInfo (a function-local static, built once, never changed) and the pedal editor
// builds every knob, toggle, light and text from it.
//
// Every text field except choiceLabels points at a string literal; the records do not own it.

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

namespace pedal
{
struct KnobInfo
{
    const char* parameterId = "";
    const char* label = "";
    int style = 0;                  // a tinderui::Knob::Style value
    juce::StringArray choiceLabels; // labels at the steps of a choice-style knob
    const char* help = nullptr;     // tooltip, none when null
};

struct ToggleInfo
{
    const char* parameterId = "";
    const char* text = "";
};

// Dims a knob whose setting means nothing in the current mode: the knob is drawn faint when
// (the rounded plain value of choiceParameterId == value) == dimWhenEqual.
struct KnobCondition
{
    const char* knobId = "";
    const char* choiceParameterId = "";
    int value = 0;
    bool dimWhenEqual = false;
};

struct PedalInfo
{
    const char* title = "";
    const char* subtitle = "";
    std::array<KnobInfo, 4> mainKnobs;
    std::vector<KnobInfo> extraKnobs;
    const char* comboParameterId = nullptr; // no combo box when null
    const char* lightLabel = "";
    std::vector<ToggleInfo> toggles;
    std::vector<KnobCondition> conditions;
    const char* comboTooltip = nullptr;
};

inline constexpr int kDesignHeight = 500;
inline constexpr float kDimmedKnobAlpha = 0.45f;

// The right column holds the combo box, the toggles and the small light with its label.
bool hasRightColumn (const PedalInfo& info);

// Width of the panel's coordinate system; the extra knobs sit 90 apart, the right column takes 290.
int designWidth (const PedalInfo& info);

// Alpha of a knob under one condition: kDimmedKnobAlpha when the rule dims it, else 1. A condition
// whose choice parameter the tree does not hold dims nothing.
float conditionAlpha (const KnobCondition& condition, juce::AudioProcessorValueTreeState& parameters);
} // namespace pedal
