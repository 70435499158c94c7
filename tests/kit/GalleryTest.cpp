// Renders every piece of the kit onto one panel, at scales 1 and 2, as PNGs for a person to look
// at (build/artefacts/kit-gallery-1x.png and -2x.png).

#include "Artefacts.h"
#include "KitFixture.h"
#include "kit/Knob.h"
#include "kit/LookAndFeel.h"
#include "kit/Palette.h"
#include "kit/PanelDrawing.h"
#include "kit/Textures.h"
#include "kit/ToggleSwitch.h"
#include "kit/VUMeter.h"

#include <gtest/gtest.h>

namespace
{
// The literal positions below assume this size: the grooves end at 874, which is 900 less their
// left start of 26, and the lower screws sit at 550, 10 above the bottom edge. Changing either
// value means moving them too.
constexpr int kWidth = 900, kHeight = 560;

// The constructor creates and places the controls, paint() draws the static art beneath them, and
// paintOverChildren() lays a texture over both. Nothing reacts to a resize, so the layout holds
// only for the size set in the constructor.
class Gallery : public juce::Component
{
public:
    explicit Gallery (juce::AudioProcessorValueTreeState& state)
        : on (state, kittest::kEnabled, "Sync", "ON", "OFF"),
          off (state, kittest::kPair, "Mono", "MONO", "POLY")
    {
        // Set on the panel, so child controls without a look of their own find it through their
        // parent.
        setLookAndFeel (&lookAndFeel);

        const juce::StringArray waves { "TRI", "SAW", "SQR", "PLS" };
        addKnob (state, kittest::kFrequency, "Cutoff", tinderui::Knob::numbered, {});
        addKnob (state, kittest::kGain, "Gain", tinderui::Knob::bipolar, {});
        addKnob (state, kittest::kBias, "Bias", tinderui::Knob::bipolar, {});
        addKnob (state, kittest::kRatio, "Ratio", tinderui::Knob::minMax, {});
        addKnob (state, kittest::kWave, "Wave", tinderui::Knob::choices, waves);
        addKnob (state, kittest::kThree, "Shape", tinderui::Knob::choicesOrIcons, { "", "", "NOISE" });
        addKnob (state, kittest::kWide, "Range", tinderui::Knob::choices, { "A", "B", "C", "D", "E", "F", "G" });
        addKnob (state, kittest::kOctave, "Octave", tinderui::Knob::choices, { "-2", "-1", "0", "+1", "+2" });

        for (auto* sw : { &on, &off })
            addAndMakeVisible (*sw);
        on.setBounds (50, 215, 80, 104);
        off.setBounds (140, 215, 80, 104);

        const float needles[] = { -20.0f, -3.0f, 3.0f };
        // The meters start at x = 260, 375 and 490. The last ends at 590, short of the groove at
        // 610.
        for (int i = 0; i < 3; ++i)
        {
            meters[i].needle = needles[i];
            addAndMakeVisible (meters[i]);
            meters[i].setBounds (260 + i * 115, 222, 100, 80);
        }

        saveButton.setButtonText ("SAVE");
        holdButton.setButtonText ("HOLD");
        // Switched on without telling listeners, so the two buttons show the off and on states
        // side by side.
        holdButton.setToggleState (true, juce::dontSendNotification);
        for (auto* b : { &saveButton, &holdButton })
            addAndMakeVisible (*b);
        saveButton.setBounds (640, 230, 70, 26);
        holdButton.setBounds (730, 230, 70, 26);

        setSize (kWidth, kHeight);
    }

    ~Gallery() override
    {
        // The Component base outlives the members, so it must let go of lookAndFeel before that
        // member is destroyed.
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        // Goes first because everything after it is drawn on top.
        tinderui::drawPanelBackground (g, getLocalBounds(), 26);

        g.setColour (tinderui::Palette::cream);
        g.setFont (tinderui::makeFont (23.0f, true, 0.3f));
        g.drawText ("TINDERVALE KIT", juce::Rectangle<float> (52.0f, 8.0f, 400.0f, 28.0f), juce::Justification::centredLeft, false);
        g.setColour (tinderui::Palette::dimCream);
        g.setFont (tinderui::makeFont (10.0f, false, 0.18f));
        // The middle dots are UTF-8 bytes, which a plain char literal passed to juce::String may
        // not hold. The space after each \xb7 also matters: without it the D of DRAWING would be
        // read as another hex digit.
        g.drawText (juce::String (juce::CharPointer_UTF8 ("CONTROLS \xc2\xb7 DRAWING \xc2\xb7 TEXTURES")),
                    juce::Rectangle<float> (470.0f, 16.0f, 380.0f, 14.0f), juce::Justification::centredRight, false);

        tinderui::drawGroove (g, { 26.0f, 44.0f, 874.0f, 44.0f });
        tinderui::drawSectionLabel (g, { 44.0f, 52.0f, 812.0f, 14.0f }, "KNOBS");
        tinderui::drawGroove (g, { 26.0f, 182.0f, 874.0f, 182.0f });
        tinderui::drawSectionLabel (g, { 44.0f, 192.0f, 180.0f, 14.0f }, "SWITCHES");
        tinderui::drawSectionLabel (g, { 250.0f, 192.0f, 340.0f, 14.0f }, "VU METERS");
        tinderui::drawSectionLabel (g, { 630.0f, 192.0f, 226.0f, 14.0f }, "BUTTONS");
        tinderui::drawGroove (g, { 236.0f, 192.0f, 236.0f, 320.0f });
        tinderui::drawGroove (g, { 610.0f, 192.0f, 610.0f, 320.0f });
        // A heading too wide for its area: text only, no rules.
        tinderui::drawSectionLabel (g, { 650.0f, 290.0f, 60.0f, 14.0f }, "A HEADING TOO WIDE");

        tinderui::drawGroove (g, { 26.0f, 330.0f, 874.0f, 330.0f });
        tinderui::drawSectionLabel (g, { 44.0f, 340.0f, 300.0f, 14.0f }, "PILOT LAMPS");
        tinderui::drawSectionLabel (g, { 370.0f, 340.0f, 200.0f, 14.0f }, "SCREWS");
        tinderui::drawSectionLabel (g, { 600.0f, 340.0f, 256.0f, 14.0f }, "WAVE ICONS & BUBBLE");

        // Lamp centres fall at x = 90, 190 and 290, each captioned with its level to one decimal
        // place.
        const float lampLevels[] = { 0.0f, 0.5f, 1.0f };
        for (int i = 0; i < 3; ++i)
        {
            const juce::Point<float> centre (90.0f + 100.0f * (float) i, 410.0f);
            tinderui::drawPilotLamp (g, centre, lampLevels[i]);
            g.setColour (tinderui::Palette::dimCream);
            g.setFont (tinderui::makeFont (9.5f, true, 0.18f));
            g.drawText (juce::String (lampLevels[i], 1), juce::Rectangle<float> (centre.x - 20.0f, 432.0f, 40.0f, 12.0f),
                        juce::Justification::centred, false);
        }

        for (int i = 0; i < 4; ++i)
        {
            // Both rows step through the same values, 0, 0.8, 1.6 and 2.4, so the two screws of a
            // column differ only in height and in the last argument.
            tinderui::drawScrew (g, { 390.0f + 50.0f * (float) i, 395.0f }, 6.0f, 0.8f * (float) i, true);
            tinderui::drawScrew (g, { 390.0f + 50.0f * (float) i, 430.0f }, 6.0f, 0.8f * (float) i, false);
        }
        tinderui::drawWearArcs (g, { 470.0f, 500.0f }, 21.0f, 7);
        g.setColour (tinderui::Palette::dimCream);
        g.setFont (tinderui::makeFont (8.5f, true, 0.0f));
        g.drawText ("WEAR ARCS", juce::Rectangle<float> (430.0f, 494.0f, 80.0f, 12.0f), juce::Justification::centred, false);

        g.setColour (tinderui::Palette::cream.withAlpha (0.8f));
        for (int type = 0; type < 6; ++type)
            tinderui::drawWaveIcon (g, { 620.0f + 36.0f * (float) type, 385.0f, 20.0f, 12.0f }, type);

        // BubbleComponent is abstract, and drawBubble() needs an instance to be passed. This one
        // only fills that role: it is never added to a component, and the body rectangle is given
        // directly in the call.
        struct Bubble : juce::BubbleComponent
        {
            void getContentSize (int& w, int& h) override { w = 60; h = 20; }
            void paintContent (juce::Graphics&, int, int) override {}
        } bubble;
        lookAndFeel.drawBubble (g, bubble, {}, { 640.0f, 420.0f, 70.0f, 24.0f });
        g.setColour (tinderui::Palette::cream);
        // Needs a slider to ask about, so the constructor must have added at least one knob.
        g.setFont (lookAndFeel.getSliderPopupFont (knobs[0]->slider));
        g.drawText ("+3.0 dB", juce::Rectangle<float> (640.0f, 420.0f, 70.0f, 24.0f), juce::Justification::centred, false);

        // The third value depends on x alone: 0.76 for both left screws and 9.04 for both right
        // ones.
        for (const auto corner : { juce::Point<float> (36.0f, 10.0f), juce::Point<float> (864.0f, 10.0f),
                                   juce::Point<float> (36.0f, 550.0f), juce::Point<float> (864.0f, 550.0f) })
            tinderui::drawScrew (g, corner, 4.2f, 0.4f + corner.x * 0.01f, false);
    }

    void paintOverChildren (juce::Graphics& g) override
    {
        // Runs after the children have painted, so the specks cover the controls as well. The size
        // requested is the panel's own, whatever the render scale, so both scales use the same
        // texture size.
        if (const auto& speckle = tinderui::getTexture (tinderui::speckleTexture, getWidth(), getHeight()); speckle.isValid())
        {
            g.setOpacity (0.55f);
            g.drawImageAt (speckle, 0, 0);
            g.setOpacity (1.0f);
        }
    }

private:
    // Knobs line up in the order of the calls.
    void addKnob (juce::AudioProcessorValueTreeState& state, const char* id, const char* caption, int style, juce::StringArray labels)
    {
        auto* knob = knobs.add (std::make_unique<tinderui::Knob> (state, id, caption, style, std::move (labels)));
        addAndMakeVisible (*knob);
        // The knob is already in the array, so size() - 1 is its own index: the first lands at x =
        // 40, the second at 142, and the eighth spans 754 to 850.
        knob->setBounds (40 + 102 * (knobs.size() - 1), 70, 96, 104);
    }

    // Declared before the controls so that it is destroyed after them.
    tinderui::LookAndFeel lookAndFeel;
    juce::OwnedArray<tinderui::Knob> knobs;
    tinderui::ToggleSwitch on, off;
    tinderui::VUMeter meters[3];
    juce::TextButton saveButton, holdButton;
};

TEST (Gallery, RendersEveryPieceAtScalesOneAndTwo)
{
    // Declared before the gallery, whose controls are built on its state, so it is destroyed
    // later.
    kittest::FixtureProcessor processor;
    // Values are normalised to 0..1. For evenly spaced choices that is index / (count - 1): 2/3
    // picks the third of four, 0.5 the middle of seven, 0.75 the fourth of five.
    const std::pair<const char*, float> values[] = {
        { kittest::kFrequency, 0.62f }, { kittest::kGain, 0.3f }, { kittest::kBias, 0.5f }, { kittest::kRatio, 1.0f },
        { kittest::kWave, 2.0f / 3.0f }, { kittest::kThree, 0.0f }, { kittest::kWide, 0.5f }, { kittest::kOctave, 0.75f },
    };
    for (const auto& [id, normalised] : values)
        processor.state.getParameter (id)->setValueNotifyingHost (normalised);

    Gallery gallery (processor.state);

    for (const float scale : { 1.0f, 2.0f })
    {
        const auto image = kittest::renderComponent (gallery, scale);
        // A wrong size ends the whole test here, before anything is written for that scale.
        ASSERT_EQ (image.getWidth(), juce::roundToInt (kWidth * scale));
        EXPECT_EQ (kittest::countOpaquePixels (image, {}, 254), image.getWidth() * image.getHeight()) << "an opaque panel";
        // The cast makes the name "1x" rather than "1.0x". It also drops fractions, so a scale of
        // 1.5 would overwrite the image for scale 1.
        EXPECT_TRUE (tindertest::writePng (image, "kit-gallery-" + juce::String ((int) scale) + "x"));

        // Painting again gives the same pixels: every random decoration is seeded.
        EXPECT_TRUE (kittest::sameBytes (image, kittest::renderComponent (gallery, scale)));
    }
}
} // namespace
