#pragma once
// The one editor of every pedal. It knows no product: it reads the processor's PedalInfo and
// builds the knobs, the optional combo box, the toggles, the preset row, the footswitch and the
// two lights from it, on a panel of a fixed design size that one transform scales to the window.

#include "EditorParts.h"
#include "Face.h"
#include "PedalInfo.h"
#include "Processor.h"
#include "kit/DeviceImage.h"
#include "kit/Knob.h"
#include "kit/LookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace pedal
{
inline constexpr int kTimerIntervalMs = 33;

class Editor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    // The painted face and the parent of every control.
    class Panel : public juce::Component
    {
    public:
        explicit Panel (Editor& owner);
        void paint (juce::Graphics& g) override;

        // What the face shows, from the owner's description and design size.
        FaceStyle faceStyle() const;

        // Shows the face from the image every editor of the process with the same face shares,
        // rendered by the first of them at each size and scale. Called once the owner's
        // description and design size are known.
        void shareFace();

    private:
        Editor& owner;
        // The face rendered once per device scale and then only copied: the lights repaint about
        // 30 times a second and the host may repaint the window at will. Shared with every other
        // editor showing the same face.
        tinderui::ScaledLayer face;
    };

    // The bypass switch; its toggle state is bound to "bypass" (on = bypassed).
    class Footswitch : public FootswitchButton
    {
    };

    // The pilot lamp or the small LED; level is written by the editor's timer.
    class Light : public LightComponent
    {
    public:
        using LightComponent::LightComponent;
    };

    explicit Editor (Processor& processor);
    ~Editor() override;

    // The textures the face of an editor of that pedal draws.
    static std::vector<tinderui::TextureSize> faceTextures (const PedalInfo& info);

    void paint (juce::Graphics&) override {}
    void resized() override;

    // Brings the preset box, the knob dimming and the lights in step with the processor. The
    // timer calls it every kTimerIntervalMs.
    void timerCallback() override;

    int getDesignWidth() const noexcept { return designWidth; }
    int getDesignHeight() const noexcept { return designHeight; }
    int getRightColumnX() const noexcept { return rightColumnX; }
    const PedalInfo& getInfo() const noexcept { return info; }

    // The knob bound to that parameter, or null.
    tinderui::Knob* findKnob (const juce::String& parameterId) const;

private:
    tinderui::Knob* createKnob (const KnobInfo& record);

    Processor& processor;
    const PedalInfo& info;
    int designWidth = 640;
    int designHeight = kDesignHeight;
    int rightColumnX = 640 - 220;
    tinderui::LookAndFeel lookAndFeel;
    Panel panel { *this };
    juce::OwnedArray<tinderui::Knob> knobs;
    juce::StringArray knobIds;
    juce::ComboBox comboBox;
    juce::ComboBox presetBox;
    juce::TextButton prevButton { "<" };
    juce::TextButton nextButton { ">" };
    juce::OwnedArray<juce::TextButton> toggleButtons;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> toggleAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> comboAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    Footswitch footswitch;
    Light bypassLight { true };
    Light levelLight { false };
    juce::TooltipWindow tooltipWindow { this };
    // Cached at construction; null only for a layout without "bypass" (a product error), which
    // then counts as always engaged.
    std::atomic<float>* bypassValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
} // namespace pedal
