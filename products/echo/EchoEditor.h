#pragma once
// The Echo's window: eight knobs, the Sync selector, TAP and HOLD, the preset row, the bypass
// footswitch with its pilot lamp and a small LED that blinks once per delay period. Everything
// sits on a painted panel laid out at 640 x 500 and scaled as one to the window; a 33 ms timer
// keeps the preset box, the time knob's dimming and the two lights in step with the processor.

#include "EchoProcessor.h"
#include "kit/DeviceImage.h"
#include "kit/Knob.h"
#include "kit/LookAndFeel.h"
#include "kit/Textures.h"
#include "pedal/EditorParts.h"
#include "pedal/Face.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class EchoEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    static constexpr int kDesignWidth = 640;
    static constexpr int kDesignHeight = 500;
    static constexpr int kTimerIntervalMs = 33;
    // The tempo LED fades by this factor per timer tick after each flash.
    static constexpr float kFlashDecay = 0.72f;
    // The time knob's opacity while Sync follows the host's tempo.
    static constexpr float kSyncedTimeAlpha = 0.5f;

    // The textures an editor's face draws.
    static std::vector<tinderui::TextureSize> faceTextures();

    // The painted face and the parent of every control.
    class Panel : public juce::Component
    {
    public:
        Panel();
        void paint (juce::Graphics& g) override;

        // What the face shows: the pedals' face with the Echo's texts, speck count and SYNC label.
        static pedal::FaceStyle faceStyle();

        // How often this panel has drawn the face itself (not copied it from the cache it shares
        // with every Echo editor of the process).
        int getFaceRenders() const noexcept { return faceRenders; }

    private:
        // The face rendered once per device scale and then only copied: the tempo LED repaints
        // up to 30 times a second and the host may repaint the window at will.
        tinderui::ScaledLayer face;
        int faceRenders = 0;
    };

    // The bypass switch; its toggle state is bound to "bypass" (on = bypassed).
    class Footswitch : public pedal::FootswitchButton
    {
    };

    // The pilot lamp or the small LED; level is written by the editor's timer.
    class Light : public pedal::LightComponent
    {
    public:
        using LightComponent::LightComponent;
    };

    explicit EchoEditor (EchoProcessor& processor);
    ~EchoEditor() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    // Brings the preset box, the time knob's dimming and the lights in step with the processor,
    // and fades the tempo flash. The timer calls it every kTimerIntervalMs.
    void timerCallback() override;

    // The knob bound to that parameter, or null.
    tinderui::Knob* findKnob (const juce::String& parameterId) const;

private:
    tinderui::Knob* addKnob (const char* parameterId, const char* caption, int style, juce::Rectangle<int> bounds,
                             juce::StringArray choiceLabels = {});

    EchoProcessor& processor;
    tinderui::LookAndFeel lookAndFeel;
    Panel panel;
    juce::OwnedArray<tinderui::Knob> knobs;
    juce::StringArray knobIds;
    tinderui::Knob* timeKnob = nullptr;
    juce::ComboBox syncBox;
    juce::ComboBox presetBox;
    juce::TextButton prevButton { "<" };
    juce::TextButton nextButton { ">" };
    juce::TextButton tapButton { "TAP" };
    juce::TextButton holdButton { "HOLD" };
    Footswitch footswitch;
    Light bypassLight { true };
    Light tempoLight { false };
    juce::TooltipWindow tooltipWindow { this };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> syncAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> holdAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    std::atomic<float>* syncValue = nullptr;
    std::atomic<float>* bypassValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EchoEditor)
};
