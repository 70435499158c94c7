// The editor's painted pieces: the face, the piano roll and the drag area. Everything here is in
// design coordinates (1100 x 548); the editor scales the panel, and with it every child, as a whole.
#include "PulseEditor.h"

#include "PianoRoll.h"
#include "PulseProcessor.h"

#include "kit/Palette.h"
#include "kit/PanelDrawing.h"
#include "kit/PathFill.h"

namespace
{
using tinderui::makeFont;
namespace Palette = tinderui::Palette;

constexpr int kCheekWidth = 26;
constexpr float kScrewRadius = 4.2f;
const juce::Colour kDragAreaIdle { 0xff2a2725 };
} // namespace

std::vector<tinderui::TextureSize> PulseEditor::faceTextures()
{
    return tinderui::panelBackgroundTextures ({ kDesignWidth, kDesignHeight });
}

PulseEditor::Panel::Panel (PulseEditor& ownerEditor) : owner (ownerEditor)
{
    // Every Pulse editor of the process shows the same face: each size and scale is rendered once.
    face.shareAs ("pulse face");
}

void PulseEditor::Panel::paint (juce::Graphics& g)
{
    g.setOpacity (1.0f); // the face is opaque, whatever the caller left
    face.draw (g, getWidth(), getHeight(), juce::Image::RGB,
               [this] (juce::Graphics& target, const tinderui::ImageCanvas& canvas) { paintStaticFace (target, canvas); },
               tinderui::panelBackgroundArea (getLocalBounds()));
}

void PulseEditor::Panel::paintStaticFace (juce::Graphics& g, const tinderui::ImageCanvas& canvas) const
{
    tinderui::drawPanelBackground (g, canvas, getLocalBounds(), kCheekWidth);

    // Fixed seed: every panel, and every paint of it, gets the same slot angles.
    {
        juce::Random random (4);
        const juce::Point<float> screws[] = { { 36.0f, 10.0f }, { 1064.0f, 10.0f }, { 36.0f, 538.0f }, { 1064.0f, 538.0f } };
        for (const auto centre : screws)
            tinderui::drawScrew (g, centre, kScrewRadius, random.nextFloat() * 3.14f, false);
    }

    g.setColour (Palette::cream);
    g.setFont (makeFont (24.0f, true, 0.3f));
    g.drawText ("TINDERVALE PULSE", juce::Rectangle<float> (50.0f, 12.0f, 420.0f, 30.0f), juce::Justification::centredLeft, false);

    g.setColour (Palette::dimCream);
    g.setFont (makeFont (10.5f, false, 0.18f));
    g.drawText ("GENERATIVE MELODY SEQUENCER", juce::Rectangle<float> (52.0f, 40.0f, 420.0f, 14.0f),
                juce::Justification::centredLeft, false);

    tinderui::drawGroove (g, { 26.0f, 61.0f, 1074.0f, 61.0f });
    tinderui::drawSectionLabel (g, { 46.0f, 280.0f, 1000.0f, 14.0f }, "HARMONY & TIME");
    tinderui::drawSectionLabel (g, { 46.0f, 414.0f, 1000.0f, 14.0f }, "MELODY");
}

PulseEditor::Display::Display (PulseProcessor& processorToShow) : processor (processorToShow)
{
}

void PulseEditor::Display::paint (juce::Graphics& g)
{
    pulse::PianoRollFrame frame;
    {
        // The audio thread only tries this lock, so holding it for the copy never makes it wait.
        const juce::SpinLock::ScopedLockType lock (processor.displayLock);
        frame.pattern = processor.displayPattern;
    }
    frame.performance = processor.getPerformanceSnapshot();
    frame.seed = processor.getPatternSnapshot().seed;
    frame.currentChord = processor.currentChord.load();
    frame.playing = processor.playing.load();
    frame.currentStep = processor.currentStep.load();

    pulse::drawPianoRoll (g, static_cast<float> (getWidth()), static_cast<float> (getHeight()), frame);
}

PulseEditor::DragMidi::DragMidi (PulseProcessor& processorToUse) : processor (processorToUse)
{
    startDrag = [] (const juce::StringArray& files, std::function<void()> onFinished)
    { return juce::DragAndDropContainer::performExternalDragDropOfFiles (files, false, nullptr, std::move (onFinished)); };
}

juce::String PulseEditor::DragMidi::dragItemFor (const juce::File& clip)
{
   #if JUCE_LINUX || JUCE_BSD
    return juce::URL (clip).toString (false);
   #else
    return clip.getFullPathName();
   #endif
}

void PulseEditor::DragMidi::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging || gestureUsed)
        return;
    if (e.getDistanceFromDragStart() <= kDragThreshold)
        return;

    gestureUsed = true;
    dragging = true;
    repaint();

    const int bars = static_cast<int> (getProperties().getWithDefault ("bars", kDefaultBars));
    const auto clip = processor.writeMidiClip (bars);

    // A clip that could not be written would offer the drop target a file that is not there.
    if (! clip.existsAsFile())
    {
        endDrag();
        return;
    }

    // The drag may end after this editor has closed (the window shut mid-drag): the completion
    // then finds no component and does nothing.
    juce::Component::SafePointer<DragMidi> safeThis (this);
    const bool started = startDrag != nullptr
                      && startDrag (juce::StringArray (dragItemFor (clip)), [safeThis]
                                    {
                                        if (auto* area = safeThis.getComponent())
                                            area->endDrag();
                                    });
    if (! started)
        endDrag();
}

void PulseEditor::DragMidi::mouseUp (const juce::MouseEvent&)
{
    gestureUsed = false;
    endDrag();
}

void PulseEditor::DragMidi::endDrag()
{
    dragging = false;
    repaint();
}

void PulseEditor::DragMidi::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    const juce::Rectangle<float> area (1.0f, 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f));

    g.setColour (dragging ? Palette::amber : kDragAreaIdle);
    g.fillRoundedRectangle (area, 3.0f);

    juce::Path outline;
    outline.addRoundedRectangle (area, 3.0f);
    juce::Path dashed;
    const float dashes[] = { 4.0f, 3.0f };
    juce::PathStrokeType (1.2f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (Palette::amber.withAlpha (static_cast<juce::uint8> (178)));
    tinderui::fillPath (g, dashed);

    // "⇢ DRAG MIDI CLIP", the arrow from its UTF-8 bytes.
    static const juce::String text = juce::String::fromUTF8 ("\xe2\x87\xa2") + " DRAG MIDI CLIP";
    g.setColour (dragging ? juce::Colours::black : Palette::cream);
    g.setFont (makeFont (11.5f, true, 0.08f));
    g.drawText (text, juce::Rectangle<float> (0.0f, 0.0f, w, h), juce::Justification::centred, true);
}
