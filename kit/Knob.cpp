/*
 * Builds a rotary control from a child slider and draws the scale and caption that surround it.
 * The constructor binds the slider to its parameter first, because the tick count and the rotary
 * arc are then worked out from the range the binding has set. resized() and paint() both start
 * from knobCentre(), which keeps dial and scale together. paint() reads the arc back from the
 * slider, so ticks and labels follow whatever angles the constructor chose.
 */
#include "kit/Knob.h"
#include "kit/Palette.h"
#include "kit/PanelDrawing.h"
#include "kit/PathFill.h"
#include "kit/TextArrangements.h"

#include <cmath>

namespace tinderui
{
namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;
constexpr int kScaleTicks = 11;
constexpr int kDragPixelsForFullSweep = 220;
constexpr int kHoverPopupMilliseconds = 900;
constexpr int kCaptionHeight = 16;
constexpr float kMaxChoiceHalfSpanDegrees = 135.0f;
// Added to half the arc for each choice after the first, so it widens the arc on both sides of
// twelve o'clock.
constexpr float kDegreesPerChoice = 30.0f;

bool isChoiceStyle (int style) noexcept
{
    return style == Knob::choices || style == Knob::choicesOrIcons;
}

// The centre shared by the slider's layout and the printed scale, above the caption band.
juce::Point<float> knobCentre (const juce::Component& c) noexcept
{
    return { static_cast<float> (c.getWidth()) * 0.5f,
             static_cast<float> (c.getHeight() - kCaptionHeight) * 0.5f + 3.0f };
}

// Angles run clockwise from twelve o'clock, as the slider's rotary angles do. The cosine is
// subtracted because y grows downwards: angle 0 gives a point straight above the centre.
juce::Point<float> onRay (juce::Point<float> centre, float angle, float distance) noexcept
{
    return { centre.x + std::sin (angle) * distance, centre.y - std::cos (angle) * distance };
}
} // namespace

Knob::Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, const juce::String& captionText,
            int labelStyle, juce::StringArray labels)
    : caption (captionText), style (labelStyle), choiceLabels (std::move (labels))
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setMouseDragSensitivity (kDragPixelsForFullSweep);
    // Shows the value while dragging and while hovering. With no parent component given, JUCE puts
    // the popup in a window of its own, so the knob's bounds do not cut it off.
    slider.setPopupDisplayEnabled (true, true, nullptr, kHoverPopupMilliseconds);
    addAndMakeVisible (slider);

    // An ID the tree does not hold leaves the knob unbound rather than tripping the attachment's
    // assertion: the knob then works as a plain slider over its default range.
    if (auto* parameter = state.getParameter (parameterID))
    {
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, slider);
        // The tree stores the default normalised to 0..1, while the slider works in the
        // parameter's own units, hence the conversion.
        slider.setDoubleClickReturnValue (true, static_cast<double> (parameter->convertFrom0to1 (parameter->getDefaultValue())));
    }

    // Must come after the attachment, which gives the slider the parameter's range. A choice
    // parameter with indices 0 to 3 gives 4 ticks; an unbound slider keeps JUCE's 0 to 10 and
    // gives 11. The count is fixed here, so a later change of range does not alter it.
    numTicks = static_cast<int> (std::lround (slider.getMaximum() - slider.getMinimum())) + 1;

    if (isChoiceStyle (style))
    {
        // Centred on twelve o'clock, 30 degrees apart, never wider than the other styles' arc.
        const float halfSpan = juce::degreesToRadians (
            juce::jmin (kDegreesPerChoice * static_cast<float> (numTicks - 1), kMaxChoiceHalfSpanDegrees));
        // The arc is centred on a full turn rather than on zero because JUCE expects rotary angles
        // that are not negative. Three choices give a half span of 60 degrees and ticks at 300,
        // 360 and 420 degrees; from six choices on, the 135 degree limit holds.
        slider.setRotaryParameters (2.0f * kPi - halfSpan, 2.0f * kPi + halfSpan, true);
    }
    else
    {
        // From 225 to 495 degrees: 270 degrees of travel with the gap at the bottom.
        slider.setRotaryParameters (1.25f * kPi, 2.75f * kPi, true);
    }
}

Knob::~Knob() = default;

void Knob::setIconMap (juce::Array<int> iconForChoice)
{
    iconMap = std::move (iconForChoice);
    // The map is read while painting, so a new one shows after a repaint.
    repaint();
}

void Knob::resized()
{
    // The 22 extra pixels are the 11 pixel margin that LookAndFeel::drawRotarySlider takes off on
    // each side. A radius of 21 gives a side of 64, and 64 / 2 - 11 is 21 again; change one number
    // and the drawn body no longer fits the scale.
    const int side = static_cast<int> (2.0f * radius + 22.0f);
    const auto centre = knobCentre (*this);
    slider.setBounds (static_cast<int> (centre.x) - side / 2, static_cast<int> (centre.y) - side / 2, side, side);
}

void Knob::paint (juce::Graphics& g)
{
    const auto centre = knobCentre (*this);
    const auto rotary = slider.getRotaryParameters();
    const float start = rotary.startAngleRadians;
    const float span = rotary.endAngleRadians - rotary.startAngleRadians;
    const bool choiceStyle = isChoiceStyle (style);

    const int count = choiceStyle ? numTicks : kScaleTicks;
    // The jmax keeps a single choice from dividing by zero; its one tick then sits at the start
    // angle.
    const auto tickAngle = [&] (int i) { return start + span * static_cast<float> (i) / static_cast<float> (juce::jmax (count - 1, 1)); };

    g.setColour (Palette::dimCream);
    for (int i = 0; i < count; ++i)
    {
        // The ends and the middle of an 11-tick scale are longer.
        const float length = (! choiceStyle && i % 5 == 0) ? 4.5f : 3.0f;
        const float angle = tickAngle (i);
        const juce::Line<float> tick (onRay (centre, angle, radius + 4.0f), onRay (centre, angle, radius + 4.0f + length));
        drawLine (g, tick, 1.0f);
    }

    g.setColour (Palette::cream.withAlpha (0.8f));
    g.setFont (makeFont (8.5f, true, 0.0f));

    // Labels sit a little further out sideways than vertically, which suits short wide texts.
    const float labelDistance = radius + 12.5f;
    // Here t is the position along the arc, 0 at its start and 1 at its end. The text is centred
    // in a 34 by 11 box around that point.
    const auto drawLabel = [&] (const juce::String& text, float t)
    {
        const float angle = start + t * span;
        drawText (g, text,
                  juce::Rectangle<float> (centre.x + std::sin (angle) * (labelDistance + 2.0f) - 17.0f,
                                          centre.y - std::cos (angle) * labelDistance - 5.5f, 34.0f, 11.0f),
                  juce::Justification::centred);
    };

    switch (style)
    {
        // Six labels on eleven ticks: label k stands at tick 2k, so the even numbers are printed.
        case numbered:
            for (int k = 0; k <= 5; ++k)
                drawLabel (juce::String (2 * k), static_cast<float> (k) / 5.0f);
            break;

        case bipolar:
        {
            // Both end labels come from the maximum, so the style presumes a range symmetric about
            // zero: a maximum of 12 prints "-12", "0" and "+12".
            const auto maximum = formatKnobValue (slider.getMaximum());
            drawLabel ("-" + maximum, 0.0f);
            drawLabel ("0", 0.5f);
            drawLabel ("+" + maximum, 1.0f);
            break;
        }

        case minMax:
            // The casts cut towards zero, so a maximum of 2.7 prints as "2".
            drawLabel (juce::String (static_cast<int> (slider.getMinimum())), 0.0f);
            drawLabel (juce::String (static_cast<int> (slider.getMaximum())), 1.0f);
            break;

        case choices:
            // Stops at the shorter of the two counts; ticks beyond the last label stay bare.
            for (int i = 0; i < numTicks && i < choiceLabels.size(); ++i)
                drawLabel (choiceLabels[i], static_cast<float> (i) / static_cast<float> (juce::jmax (numTicks - 1, 1)));
            break;

        case choicesOrIcons:
            for (int i = 0; i < numTicks; ++i)
            {
                const float angle = tickAngle (i);
                const float px = centre.x + std::sin (angle) * (labelDistance + 1.0f);
                const float py = centre.y - std::cos (angle) * (labelDistance - 1.0f);

                // StringArray returns an empty string for an index past its end, so a short label
                // list falls through to icons.
                if (const auto& label = choiceLabels[i]; label.isNotEmpty())
                    drawText (g, label, juce::Rectangle<float> (px - 13.0f, py - 5.5f, 26.0f, 11.0f), juce::Justification::centred);
                else
                    drawWaveIcon (g, { px - 5.0f, py - 3.0f, 10.0f, 6.0f },
                                  i < iconMap.size() ? iconMap.getUnchecked (i) : i);
            }
            break;

        // The style is a plain int, so an unknown value can arrive here: it gets the 11-tick scale
        // without labels.
        default:
            break;
    }

    const int captionHeight = juce::jmin (getHeight(), kCaptionHeight);
    g.setColour (Palette::cream);
    g.setFont (makeFont (10.0f, true, 0.06f));
    drawText (g, caption.toUpperCase(),
              juce::Rectangle<int> (0, getHeight() - captionHeight, getWidth(), captionHeight).toFloat(), juce::Justification::centred);
}

juce::String formatKnobValue (double value)
{
    // Whole numbers print without a decimal even when the range end carries float noise.
    const double nearest = std::round (value);
    // Going through an integer also drops the sign of a negative zero: -0.004 prints "0", not
    // "-0".
    if (std::abs (value - nearest) < 0.01)
        return juce::String (static_cast<juce::int64> (nearest));

    return juce::String (value, 1);
}
} // namespace tinderui
