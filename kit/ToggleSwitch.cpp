/*
 * Paints and runs a two-position lever switch on top of juce::Button. The button's toggle state
 * alone decides where the lever stands: a click flips it, the attachment ties it to the parameter
 * if there is one, and each paint reads it afresh. All the metalwork is placed at fixed offsets
 * from one pivot point and painted back to front, so the order of the drawing calls is the order
 * of depth.
 */
#include "kit/ToggleSwitch.h"
#include "kit/Palette.h"
#include "kit/PanelDrawing.h"
#include "kit/PathFill.h"

#include <cmath>

namespace tinderui
{
namespace
{
constexpr int kCaptionHeight = 16;
constexpr float kLeverThrow = 19.0f; // from the pivot to the ball's centre
// From the pivot to a label's centre. The ball ends 19 + 4.4 = 23.4 out and a label's box begins
// at 36 - 5.5 = 30.5, so the two never meet.
constexpr float kLabelDistance = 36.0f;
} // namespace

ToggleSwitch::ToggleSwitch (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                            const juce::String& name, const juce::String& onText, const juce::String& offText)
    : juce::Button (name), caption (name), onLabel (onText), offLabel (offText)
{
    setClickingTogglesState (true);

    // Without a parameter of that ID the switch simply toggles itself.
    if (state.getParameter (parameterID) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, parameterID, *this);
}

ToggleSwitch::~ToggleSwitch() = default;

void ToggleSwitch::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const bool on = getToggleState();
    const float cx = static_cast<float> (getWidth()) * 0.5f;
    // Centred in what the caption leaves, then 3 lower: a height of 116 gives 50 + 3 = 53. Nothing
    // scales with the size, so the lower label stays clear of the caption only from a height of
    // 105 up.
    const float cy = static_cast<float> (getHeight() - kCaptionHeight) * 0.5f + 3.0f;

    // The label the lever points at is the bright one.
    g.setFont (makeFont (8.5f, true, 0.0f));
    g.setColour (Palette::cream.withAlpha (on ? 0.95f : 0.55f));
    g.drawText (onLabel, juce::Rectangle<float> (cx - 30.0f, cy - kLabelDistance - 5.5f, 60.0f, 11.0f),
                juce::Justification::centred, false);
    g.setColour (Palette::cream.withAlpha (on ? 0.55f : 0.95f));
    g.drawText (offLabel, juce::Rectangle<float> (cx - 30.0f, cy + kLabelDistance - 5.5f, 60.0f, 11.0f),
                juce::Justification::centred, false);

    juce::Path well;
    well.addEllipse (cx - 12.0f, cy - 12.0f, 24.0f, 24.0f);
    drawDropShadow (g, well, juce::DropShadow (juce::Colours::black.withAlpha (0.7f), 6, { 2, 3 }));
    g.setColour (juce::Colour (0xff101011));
    fillPath (g, well);

    juce::Path nut;
    for (int i = 0; i < 6; ++i)
    {
        // Corners lie 60 degrees apart, turned by 0.26 radians (about 15 degrees) so that no side
        // of the nut is level or upright.
        const float phi = static_cast<float> (i) * juce::MathConstants<float>::pi / 3.0f + 0.26f;
        const juce::Point<float> corner (cx + 9.5f * std::cos (phi), cy + 9.5f * std::sin (phi));
        if (i == 0)
            nut.startNewSubPath (corner);
        else
            nut.lineTo (corner);
    }
    // Without closing, the stroke below would leave out the sixth side.
    nut.closeSubPath();
    {
        juce::ColourGradient steel (juce::Colour (0xfff2f4f6), cx - 8.0f, cy - 8.0f,
                                    juce::Colour (0xff4b4f55), cx + 8.0f, cy + 8.0f, false);
        steel.addColour (0.5, juce::Colour (0xff9da2a8));
        g.setGradientFill (steel);
        fillPath (g, nut);
    }
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    strokePath (g, nut, juce::PathStrokeType (0.7f));

    g.setColour (juce::Colour (0xff1b1c1e));
    fillEllipse (g, cx - 4.5f, cy - 4.5f, 9.0f, 9.0f);

    // The lever leans 2 to the right and widens from 4.4 at the pivot to 7.2 at the tip.
    const float ty = on ? cy - kLeverThrow : cy + kLeverThrow;
    const float tx = cx + 2.0f;
    juce::Path lever;
    lever.startNewSubPath (cx - 2.2f, cy);
    lever.lineTo (tx - 3.6f, ty);
    lever.lineTo (tx + 3.6f, ty);
    lever.lineTo (cx + 2.2f, cy);
    lever.closeSubPath();

    g.setColour (juce::Colours::black.withAlpha (0.45f));
    fillPath (g, lever, juce::AffineTransform::translation (3.0f, 4.0f));
    {
        // Runs across the lever, brightest at cx - 4 + 0.3 * 8 = cx - 1.6; right of cx + 4, where
        // the leaning tip reaches, the end colour simply continues.
        juce::ColourGradient chrome (juce::Colour (0xff5a5e64), cx - 4.0f, cy, juce::Colour (0xff3a3d42), cx + 4.0f, cy, false);
        chrome.addColour (0.3, juce::Colour (0xfff7f8fa));
        g.setGradientFill (chrome);
        fillPath (g, lever);
    }

    // Painted after the lever, so the ball's shadow falls on it too.
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    fillEllipse (g, tx - 4.4f + 2.5f, ty - 4.4f + 3.5f, 8.8f, 8.8f);
    // Radial, centred up and left of the ball's middle, which puts the highlight there.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white, tx - 1.8f, ty - 1.8f,
                                             juce::Colour (0xff4b4f55), tx + 4.4f, ty + 4.4f, true));
    fillEllipse (g, tx - 4.4f, ty - 4.4f, 8.8f, 8.8f);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    drawEllipse (g, tx - 4.4f, ty - 4.4f, 8.8f, 8.8f, 0.6f);

    if (shouldDrawButtonAsHighlighted)
    {
        g.setColour (Palette::amber.withAlpha (0.08f));
        fillEllipse (g, cx - 22.0f, cy - 30.0f, 44.0f, 60.0f);
    }

    // Under 16 pixels high the caption takes the whole height instead of starting above the top
    // edge.
    const int captionHeight = juce::jmin (getHeight(), kCaptionHeight);
    g.setColour (Palette::cream);
    g.setFont (makeFont (10.0f, true, 0.06f));
    g.drawText (caption.toUpperCase(), 0, getHeight() - captionHeight, getWidth(), captionHeight,
                juce::Justification::centred, false);
}
} // namespace tinderui
