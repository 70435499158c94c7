// The synthesizer's painted front panel. Everything here is in design coordinates (1260 x 630);
// the editor scales the panel, and with it every control, as a whole.
#include "TindervaleEditor.h"

#include "kit/DeviceImage.h"
#include "kit/Palette.h"
#include "kit/PanelDrawing.h"
#include "kit/Textures.h"
#include "kit/PathFill.h"

#include <cmath>

namespace
{
using tinderui::makeFont;
namespace Palette = tinderui::Palette;

constexpr int kCheekWidth = 26;
constexpr float kSpeckleOpacity = 0.55f;
const juce::Point<float> kLampCentre { 1202.0f, 396.0f };

// The five sections of the grid: heading, first and last column.
struct Section
{
    const char* heading;
    int firstColumn;
    int lastColumn;
};

constexpr Section kSections[] = {
    { "CONTROLLERS", 0, 2 },
    { "OSCILLATOR BANK", 3, 5 },
    { "MIXER", 6, 7 },
    { "MODIFIERS", 8, 11 },
    { "OUTPUT", 12, 13 },
};

// Where a knob of the family draws its dial, the same convention the knob itself uses: the
// bottom 16 pixels hold the caption.
juce::Point<float> dialCentre (juce::Rectangle<int> bounds)
{
    const auto b = bounds.toFloat();
    return { b.getX() + b.getWidth() * 0.5f, b.getY() + (b.getHeight() - 16.0f) * 0.5f + 3.0f };
}

void drawNamePlate (juce::Graphics& g)
{
    const juce::Rectangle<float> plate { 992.0f, 508.0f, 222.0f, 72.0f };
    constexpr float corner = 3.0f;

    juce::Path path;
    path.addRoundedRectangle (plate, corner);

    tinderui::drawDropShadow (g, path, juce::DropShadow (juce::Colours::black.withAlpha (0.8f), 7, { 2, 4 }));

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffdcdad6), plate.getX(), plate.getY(),
                                             juce::Colour (0xff8e8c88), plate.getRight(), plate.getBottom(), false));
    tinderui::fillPath (g, path);

    // Brushed metal: one faint streak every 0.75 units, each a whole pixel row of the design.
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (path);
        juce::Random random (21);
        constexpr int numStreaks = 96; // 72 / 0.75
        for (int i = 0; i < numStreaks; ++i)
        {
            const float y = plate.getY() + 0.75f * (float) i;
            const auto colour = random.nextBool() ? juce::Colours::white : juce::Colours::black;
            g.setColour (colour.withAlpha (0.03f + 0.05f * random.nextFloat()));
            g.fillRect (juce::Rectangle<float> (plate.getX(), (float) (int) y, plate.getWidth(), 1.0f));
        }
    }

    g.setColour (juce::Colours::white.withAlpha (0.65f));
    tinderui::drawLine (g, 995.0f, 508.7f, 1211.0f, 508.7f, 1.0f);

    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (plate, corner, 1.0f);

    tinderui::drawScrew (g, { 1003.0f, 544.0f }, 3.6f, 0.5f, false);
    tinderui::drawScrew (g, { 1203.0f, 544.0f }, 3.6f, 2.1f, false);

    // Embossed: a light copy a little right and below, the dark text over it.
    g.setFont (makeFont (20.0f, true, 0.35f));
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.drawText ("TINDERVALE", juce::Rectangle<float> (992.8f, 521.0f, 222.0f, 34.0f), juce::Justification::centred, false);
    g.setColour (juce::Colour (0xff23211e));
    g.drawText ("TINDERVALE", juce::Rectangle<float> (992.0f, 520.0f, 222.0f, 34.0f), juce::Justification::centred, false);

    g.setFont (makeFont (9.0f, true, 0.3f));
    const juce::String modelLine ("MODEL T3    SERIAL 0001");
    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.drawText (modelLine, juce::Rectangle<float> (992.8f, 551.0f, 222.0f, 18.0f), juce::Justification::centred, false);
    g.setColour (juce::Colour (0xff2b2925));
    g.drawText (modelLine, juce::Rectangle<float> (992.0f, 550.0f, 222.0f, 18.0f), juce::Justification::centred, false);
}
} // namespace

std::vector<tinderui::TextureSize> TindervaleEditor::faceTextures()
{
    auto textures = tinderui::panelBackgroundTextures ({ kDesignWidth, kDesignHeight });
    textures.push_back ({ tinderui::speckleTexture, kDesignWidth, kDesignHeight });
    return textures;
}

TindervaleEditor::Panel::Panel (TindervaleEditor& ownerEditor) : owner (ownerEditor)
{
    // Every synthesizer editor of the process shows the same face and the same speckle, so each
    // size and scale is rendered once and shared.
    face.shareAs ("synthesizer face");
    speckle.shareAs ("speckle texture");
}

void TindervaleEditor::Panel::paint (juce::Graphics& g)
{
    g.setOpacity (1.0f); // the background is opaque, whatever the caller left
    face.draw (g, getWidth(), getHeight(), juce::Image::RGB,
               [this] (juce::Graphics& target, const tinderui::ImageCanvas& canvas) { paintStaticFace (target, canvas); },
               tinderui::panelBackgroundArea (getLocalBounds()));

    // The lamp changes with every tick of the editor's timer, so it stays out of the cache. No
    // other element of the face reaches into its glow except its caption, drawn over it.
    tinderui::drawPilotLamp (g, kLampCentre, owner.lampLevel);
    g.setColour (Palette::dimCream);
    g.setFont (makeFont (9.0f, true, 0.18f));
    g.drawText ("ACTIVE", juce::Rectangle<float> (1180.0f, 414.0f, 44.0f, 12.0f), juce::Justification::centred, true);
}

void TindervaleEditor::Panel::paintStaticFace (juce::Graphics& g, const tinderui::ImageCanvas& canvas) const
{
    tinderui::drawPanelBackground (g, canvas, getLocalBounds(), kCheekWidth);

    g.setColour (Palette::cream);
    g.setFont (makeFont (26.0f, true, 0.32f));
    g.drawText ("TINDERVALE", juce::Rectangle<float> (44.0f, 12.0f, 400.0f, 32.0f), juce::Justification::centredLeft, false);

    g.setColour (Palette::dimCream);
    g.setFont (makeFont (10.5f, false, 0.18f));
    g.drawText ("THREE-OSCILLATOR LADDER SYNTHESIZER", juce::Rectangle<float> (46.0f, 40.0f, 420.0f, 14.0f),
                juce::Justification::centredLeft, false);

    tinderui::drawGroove (g, { 26.0f, 61.0f, 1234.0f, 61.0f });

    bool firstSection = true;
    for (const auto& section : kSections)
    {
        const float left = (float) columnX (section.firstColumn) + 4.0f;
        const float right = (float) columnX (section.lastColumn) + 76.0f;
        tinderui::drawSectionLabel (g, { left, 66.0f, right - left, 14.0f }, section.heading);

        if (! firstSection)
        {
            const float x = (float) columnX (section.firstColumn) - 8.0f;
            tinderui::drawGroove (g, { x, 70.0f, x, 452.0f });
        }
        firstSection = false;
    }

    // The small captions below may be cut short with an ellipsis; nothing else is.
    const auto smallCaption = makeFont (9.0f, true, 0.18f);

    g.setColour (Palette::dimCream);
    g.setFont (smallCaption);
    const char* const modifierRows[] = { "FILTER", "FILTER CONTOUR", "LOUDNESS CONTOUR" };
    for (int row = 0; row < 3; ++row)
        g.drawText (modifierRows[row], juce::Rectangle<float> (728.0f, (float) rowY (row) - 14.0f, 320.0f, 11.0f),
                    juce::Justification::centred, true);

    g.setColour (Palette::amber.withAlpha (0.85f));
    g.setFont (makeFont (13.0f, true, 0.0f));
    for (int n = 1; n <= 3; ++n)
        g.drawText (juce::String (n), juce::Rectangle<float> (281.0f, (float) rowY (n - 1) + 39.0f, 14.0f, 16.0f),
                    juce::Justification::centred, true);

    // Oscillator 1 is the pitch reference: its Frequency cell is empty and says so.
    g.setColour (Palette::dimCream);
    g.setFont (smallCaption);
    g.drawText ("OSC 1 IS THE", juce::Rectangle<float> (376.0f, 132.0f, 80.0f, 11.0f), juce::Justification::centred, true);
    g.drawText ("REFERENCE", juce::Rectangle<float> (376.0f, 144.0f, 80.0f, 11.0f), juce::Justification::centred, true);

    if (owner.cutoffKnob != nullptr)
        tinderui::drawWearArcs (g, dialCentre (owner.cutoffKnob->getBounds()), owner.cutoffKnob->getRadius(), 3);
    if (owner.volumeKnob != nullptr)
        tinderui::drawWearArcs (g, dialCentre (owner.volumeKnob->getBounds()), owner.volumeKnob->getRadius(), 7);

    tinderui::drawGroove (g, { 26.0f, 458.0f, 1234.0f, 458.0f });
    tinderui::drawSectionLabel (g, { 44.0f, 468.0f, 552.0f, 14.0f }, "ANALOG ECHO");
    tinderui::drawSectionLabel (g, { 636.0f, 468.0f, 312.0f, 14.0f }, "SPRING REVERB");
    tinderui::drawGroove (g, { 616.0f, 468.0f, 616.0f, 616.0f });

    // Fixed seed: every panel, and every paint of it, gets the same slot angles.
    {
        juce::Random random (5);
        const juce::Point<float> screws[] = { { 36.0f, 10.0f },  { 1224.0f, 10.0f },  { 36.0f, 446.0f },
                                              { 1224.0f, 446.0f }, { 36.0f, 470.0f },  { 1224.0f, 470.0f },
                                              { 36.0f, 620.0f },  { 1224.0f, 620.0f } };
        for (const auto centre : screws)
            tinderui::drawScrew (g, centre, 4.2f, random.nextFloat() * 3.14f, true);
    }

    drawNamePlate (g);
}

void TindervaleEditor::Panel::paintOverChildren (juce::Graphics& g)
{
    // The speckle lies over the controls too, as if they were printed on the same worn metal.
    speckle.drawSparseImage (g, getWidth(), getHeight(), kSpeckleOpacity,
                             tinderui::getTexture (tinderui::speckleTexture, getWidth(), getHeight()));
    g.setOpacity (1.0f);
}
