// The drum machine's painted front panel. Everything here is in design coordinates (1200 x 600);
// the editor scales the panel, and with it the grid and every control, as a whole.
#include "DrumEditor.h"

#include "KitSettings.h"

#include "kit/Palette.h"
#include "kit/PanelDrawing.h"

namespace
{
using tinderui::makeFont;
namespace Palette = tinderui::Palette;

constexpr int kCheekWidth = 26;

// The note each voice answers to first, in voice order, named with note 36 as C1.
constexpr const char* kLegendNotes[] = { "C1", "D1", "D#1", "C#1", "F#1", "A#1", "A1", "A#3" };

juce::String midiLegend()
{
    juce::String text ("MIDI");
    for (int voice = 0; voice < kNumDrumVoices; ++voice)
        text << "   " << kDrumVoiceShortNames[(size_t) voice] << " " << kLegendNotes[voice];
    return text;
}
} // namespace

std::vector<tinderui::TextureSize> DrumEditor::faceTextures()
{
    return tinderui::panelBackgroundTextures ({ kDesignWidth, kDesignHeight });
}

DrumEditor::Panel::Panel (DrumEditor& ownerEditor) : owner (ownerEditor)
{
}

void DrumEditor::Panel::paint (juce::Graphics& g)
{
    g.setOpacity (1.0f); // the background is opaque, whatever the caller left
    face.draw (g, getWidth(), getHeight(), juce::Image::RGB,
               [this] (juce::Graphics& target, const tinderui::ImageCanvas& canvas) { paintStaticFace (target, canvas); });

    // The one text that changes: the selected voice's heading.
    const auto heading = juce::String ("VOICE  ") + kDrumVoiceShortNames[(size_t) owner.selectedVoice];
    tinderui::drawSectionLabel (g, voiceHeadingArea().toFloat(), heading);
}

void DrumEditor::Panel::paintStaticFace (juce::Graphics& g, const tinderui::ImageCanvas& canvas) const
{
    tinderui::drawPanelBackground (g, canvas, getLocalBounds(), kCheekWidth);

    juce::Random random (9);
    for (const auto centre : { juce::Point<float> (36.0f, 10.0f), juce::Point<float> (1164.0f, 10.0f),
                               juce::Point<float> (36.0f, 590.0f), juce::Point<float> (1164.0f, 590.0f) })
        tinderui::drawScrew (g, centre, 4.2f, random.nextFloat() * 3.14f, false);

    g.setColour (Palette::cream);
    g.setFont (makeFont (24.0f, true, 0.3f));
    g.drawText ("TINDERVALE DRUMS", juce::Rectangle<float> (44.0f, 12.0f, 460.0f, 30.0f), juce::Justification::centredLeft, false);

    g.setColour (Palette::dimCream);
    g.setFont (makeFont (10.5f, false, 0.18f));
    g.drawText ("EIGHT-VOICE ANALOG DRUM MACHINE", juce::Rectangle<float> (46.0f, 40.0f, 420.0f, 14.0f),
                juce::Justification::centredLeft, false);

    tinderui::drawGroove (g, { 26.0f, 61.0f, 1174.0f, 61.0f });
    tinderui::drawGroove (g, { 26.0f, 441.0f, 1174.0f, 441.0f });

    tinderui::drawSectionLabel (g, { 840.0f, 452.0f, 320.0f, 14.0f }, "MASTER");

    const auto smallPrint = makeFont (9.0f, true, 0.12f);
    g.setFont (smallPrint);
    g.setColour (Palette::dimCream);
    g.drawFittedText (midiLegend(), juce::Rectangle<int> (470, 490, 340, 60), juce::Justification::centred, 3);

    g.setColour (Palette::cream.withAlpha ((juce::uint8) 140));
    g.drawFittedText ("CLICK A STEP: ON, ACCENT, OFF.   CLICK A NAME TO HEAR AND EDIT IT.",
                      juce::Rectangle<int> (470, 540, 340, 20), juce::Justification::centred, 1);

    // The grid's cells never move, so their shadows are part of the face beneath it.
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::translation (owner.stepGrid.getPosition().toFloat()));
    Grid::paintShadows (g);
}
