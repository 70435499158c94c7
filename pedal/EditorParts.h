#pragma once
// The pieces the pedal editor and Echo's editor build alike: the footswitch and light components
// (each editor derives its own classes from them), the preset row's behaviour and the window's
// resize rule. None of it knows a product or a processor class beyond juce::AudioProcessor.

#include "kit/DeviceImage.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace pedal
{
// A light takes a new level only when it moves by more than this, so an idle editor repaints
// nothing and a flickering meter does not repaint on every tick.
inline constexpr float kLightRepaintThreshold = 0.01f;

// The bypass switch, toggling on click and painted by drawFootswitch.
class FootswitchButton : public juce::Button
{
public:
    FootswitchButton();
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};

// The pilot lamp or the small LED, painted by drawLight; level is written by the editor's timer.
class LightComponent : public juce::Component, public tinderui::DescribedAppearance
{
public:
    explicit LightComponent (bool isPilotLamp);
    void paint (juce::Graphics& g) override;
    juce::String describeOwnAppearance() const override;

    // Takes newLevel and repaints when it differs from the shown one by more than
    // kLightRepaintThreshold; a smaller move is ignored.
    void showLevel (float newLevel);

    const bool pilotLamp;
    float level = 0.0f;
};

// Fills the preset box with the processor's programs (item id = program + 1; a program with an
// empty name keeps no item), selects the current one without notification, and makes a choice in
// the box recall that program.
void fillPresetBox (juce::ComboBox& box, juce::AudioProcessor& processor);

// Selects the processor's current program in the box, without notification, when it shows
// another one (a host or a preset step changed it).
void syncPresetBox (juce::ComboBox& box, juce::AudioProcessor& processor);

// Recalls the previous (delta -1) or next (delta +1) program, wrapping; does nothing for a
// processor without programs.
void stepProgram (juce::AudioProcessor& processor, int delta);

// Makes the editor resizable from half to twice its design size at the design's aspect ratio, and
// gives it the design size.
void makeResizable (juce::AudioProcessorEditor& editor, int designWidth, int designHeight);
} // namespace pedal
