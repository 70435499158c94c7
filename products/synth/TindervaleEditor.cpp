#include "TindervaleEditor.h"

#include "SynthPresets.h"
#include "TindervaleProcessor.h"

#include "kit/DeviceImage.h"

#include <cmath>

namespace
{
constexpr int kCellWidth = 80;
constexpr int kCellHeight = 104;
constexpr int kGridColumns = 14;
constexpr int kRowTops[] = { 98, 228, 358 };
constexpr int kBottomRowY = 494;
constexpr int kBottomRowStartX = 40;
// Mix to Spring steps 112 instead of 80: the echo and spring groups are split by a divider.
constexpr int kSpringGroupGap = 32;

// The ACTIVE lamp moves 35 % of the remaining way per tick and stops repainting once a step is
// too small to see, so an idle editor does not repaint the lamp at 30 Hz for ever.
constexpr float kLampStep = 0.35f;
constexpr float kLampRepaintThreshold = 0.003f;
const juce::Rectangle<int> kLampRegion { 1094, 308, 180, 204 };

// Both meter stages settle with a time constant of 1.95 ticks (about 64 ms at 33 ms a tick).
const float kMeterCoefficient = 1.0f - std::exp (-1.0f / 1.95f);
constexpr float kMeterFloorDb = -60.0f;
// 0 VU stands for -18 dB full scale.
constexpr float kVuOffsetDb = 18.0f;
// Where the meter's stages start, as after construction: the needle rests at its bottom stop.
constexpr float kMeterRestVu = -40.0f;

const char* const kCategories[] = { "Init", "Bass", "Lead", "Pluck & Keys", "Pad & Brass", "FX" };
} // namespace

int TindervaleEditor::sectionOfColumn (int column) noexcept
{
    if (column <= 2) return 0;  // controllers
    if (column <= 5) return 1;  // oscillator bank
    if (column <= 7) return 2;  // mixer
    if (column <= 11) return 3; // modifiers
    return 4;                   // output
}

int TindervaleEditor::columnX (int column) noexcept
{
    // Each section starts 16 further right, leaving room for the engraved divider between them.
    return kCellWidth * column + 40 + 16 * sectionOfColumn (column);
}

int TindervaleEditor::rowY (int row) noexcept
{
    return kRowTops[juce::jlimit (0, 2, row)];
}

juce::Rectangle<int> TindervaleEditor::gridBounds (int column, int row) noexcept
{
    return { columnX (column), rowY (row), kCellWidth, kCellHeight };
}

TindervaleEditor::TindervaleEditor (TindervaleProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit), processor (processorToEdit), panel (*this)
{
    setLookAndFeel (&lookAndFeel);
    panel.setOpaque (true); // the background covers it edge to edge
    // The panel keeps the whole face, controls included, as a device image, so a full paint of the
    // window is one copy at any size and a repaint touches only what asked for it.
    {
        auto* cache = new tinderui::DeviceImageCache (panel, panel);
        // Another synthesizer editor showing the same settings at a size already painted takes
        // that image: the panel's own paint adds only the lamp to what its children show.
        cache->shareAs ("synthesizer panel", [this] { return tinderui::describeValue (lampLevel); });
        panel.setCachedComponentImage (cache);
    }
    addAndMakeVisible (panel);

    using Style = tinderui::Knob::Style;

    // Controllers.
    placeInGrid (addKnob ("tune", "Tune", Style::bipolar), 0, 0);
    placeInGrid (addKnob ("glide", "Glide", Style::numbered), 1, 0);
    placeInGrid (addKnob ("drift", "Drift", Style::numbered), 2, 0);
    placeInGrid (addKnob ("lfoRate", "LFO Rate", Style::numbered), 0, 1);
    {
        auto* lfoWave = addKnob ("lfoWave", "LFO Wave", Style::choicesOrIcons, { "", "", "S/H" });
        // The second LFO choice is a square: show the square icon there, not the ramp that the
        // icon numbering (which follows the oscillator waveforms) puts in that slot.
        lfoWave->setIconMap ({ 0, 3 });
        placeInGrid (lfoWave, 1, 1);
    }
    placeInGrid (addKnob ("modAmount", "Mod Amt", Style::numbered), 2, 1);
    placeInGrid (addKnob ("modPitch", "Mod > Pitch", Style::numbered), 0, 2);
    placeInGrid (addKnob ("modFilter", "Mod > Filter", Style::numbered), 1, 2);
    placeInGrid (addKnob ("bendRange", "Bend", Style::choices,
                          { "1", "", "", "", "", "6", "", "", "", "", "", "12" }),
                 2, 2);

    // Oscillator bank. Oscillator 1 is the pitch reference and has no Frequency knob.
    for (int n = 1; n <= 3; ++n)
        placeInGrid (addKnob ("osc" + juce::String (n) + "Range", "Range", Style::choices,
                              { "32", "16", "8", "4", "2" }),
                     3, n - 1);
    for (int n = 2; n <= 3; ++n)
        placeInGrid (addKnob ("osc" + juce::String (n) + "Tune", "Frequency", Style::bipolar), 4, n - 1);
    for (int n = 1; n <= 3; ++n)
        placeInGrid (addKnob ("osc" + juce::String (n) + "Wave", "Waveform", Style::choicesOrIcons,
                              { "", "", "", "", "", "" }),
                     5, n - 1);

    // Mixer.
    placeInGrid (addKnob ("osc1Level", "Osc 1", Style::numbered), 6, 0);
    placeInGrid (addKnob ("osc2Level", "Osc 2", Style::numbered), 6, 1);
    placeInGrid (addKnob ("osc3Level", "Osc 3", Style::numbered), 6, 2);
    placeInGrid (addKnob ("drive", "Drive", Style::numbered), 7, 0);
    placeInGrid (addKnob ("noise", "Noise", Style::numbered), 7, 1);
    placeInGrid (addSwitch ("noiseColor", "Color", "PINK", "WHITE"), 7, 2);

    // Modifiers: the filter, then its contour and the loudness contour column by column.
    cutoffKnob = addKnob ("cutoff", "Cutoff", Style::numbered);
    placeInGrid (cutoffKnob, 8, 0);
    placeInGrid (addKnob ("emphasis", "Emphasis", Style::numbered), 9, 0);
    placeInGrid (addKnob ("contour", "Contour", Style::numbered), 10, 0);
    placeInGrid (addKnob ("keyTrack", "Key Track", Style::numbered), 11, 0);
    {
        const char* const filterIds[] = { "fAttack", "fDecay", "fSustain", "fRelease" };
        const char* const loudnessIds[] = { "aAttack", "aDecay", "aSustain", "aRelease" };
        const char* const captions[] = { "Attack", "Decay", "Sustain", "Release" };
        for (int k = 0; k < 4; ++k)
        {
            placeInGrid (addKnob (filterIds[k], captions[k], Style::numbered), 8 + k, 1);
            placeInGrid (addKnob (loudnessIds[k], captions[k], Style::numbered), 8 + k, 2);
        }
    }

    // Output.
    volumeKnob = addKnob ("volume", "Volume", Style::numbered);
    placeInGrid (volumeKnob, 12, 0);
    placeInGrid (addKnob ("velocity", "Velocity", Style::numbered), 13, 0);
    placeInGrid (addSwitch ("voiceMode", "Voices", "POLY", "MONO"), 12, 1);
    placeInGrid (addSwitch ("legato", "Legato", "ON", "OFF"), 13, 1);
    panel.addAndMakeVisible (vuMeter);

    // Echo and spring row.
    bottomRowX = kBottomRowStartX;
    placeInBottomRow (addSwitch ("dlyOn", "Echo", "ON", "OFF"));
    placeInBottomRow (addKnob ("dlySync", "Sync", Style::choices, { "FREE", "", "", "1/8", "", "", "1/4", "", "1/2" }));
    placeInBottomRow (addKnob ("dlyTime", "Time", Style::numbered));
    placeInBottomRow (addKnob ("dlyFeedback", "Repeats", Style::numbered));
    placeInBottomRow (addKnob ("dlyTone", "Tone", Style::numbered));
    placeInBottomRow (addKnob ("dlyWow", "Wow", Style::numbered));
    placeInBottomRow (addKnob ("dlyMix", "Mix", Style::numbered));
    skipInBottomRow (kSpringGroupGap);
    placeInBottomRow (addSwitch ("rvbOn", "Spring", "ON", "OFF"));
    placeInBottomRow (addKnob ("rvbDecay", "Decay", Style::numbered));
    placeInBottomRow (addKnob ("rvbTone", "Tone", Style::numbered));
    placeInBottomRow (addKnob ("rvbMix", "Mix", Style::numbered));

    tinderui::styleComboBox (presetBox);
    tinderui::setPopupMenuColours (lookAndFeel);

    fillPresetBox();
    presetBox.setSelectedId (presetItemIdForCurrentProgram(), juce::dontSendNotification);
    presetBox.setTextWhenNothingSelected ("Presets");
    presetBox.onChange = [this]
    {
        const int id = presetBox.getSelectedId();
        if (id >= 1)
            processor.setCurrentProgram (id - 1);
    };
    panel.addAndMakeVisible (presetBox);

    layoutControls();

    setResizable (true, true);
    setResizeLimits (kDesignWidth / 2, kDesignHeight / 2, kDesignWidth * 2, kDesignHeight * 2);
    getConstrainer()->setFixedAspectRatio (2.0);
    setSize (kDefaultWidth, kDefaultHeight);
    startTimer (kTimerIntervalMs);
}

TindervaleEditor::~TindervaleEditor()
{
    setLookAndFeel (nullptr);
    stopTimer();
}

tinderui::Knob* TindervaleEditor::addKnob (const juce::String& parameterID, const juce::String& caption, int style,
                                           juce::StringArray labels)
{
    auto* knob = knobs.add (new tinderui::Knob (processor.parameters, parameterID, caption, style, std::move (labels)));
    panel.addAndMakeVisible (knob);
    return knob;
}

tinderui::ToggleSwitch* TindervaleEditor::addSwitch (const juce::String& parameterID, const juce::String& caption,
                                                     const juce::String& onLabel, const juce::String& offLabel)
{
    auto* toggle = switches.add (new tinderui::ToggleSwitch (processor.parameters, parameterID, caption, onLabel, offLabel));
    panel.addAndMakeVisible (toggle);
    return toggle;
}

void TindervaleEditor::placeInGrid (juce::Component* component, int column, int row)
{
    jassert (column >= 0 && column < kGridColumns && row >= 0 && row < 3);
    gridPlacements.push_back ({ row, column, component });
}

void TindervaleEditor::placeInBottomRow (juce::Component* component)
{
    bottomRow.push_back ({ component, bottomRowX });
    bottomRowX += kCellWidth;
}

void TindervaleEditor::skipInBottomRow (int gap)
{
    bottomRowX += gap;
}

void TindervaleEditor::fillPresetBox()
{
    const int numPrograms = processor.getNumPrograms();

    for (const auto* category : kCategories)
    {
        const juce::String name (category);
        if (name != "Init")
            presetBox.addSectionHeading (name);

        for (int i = 0; i < numPrograms; ++i)
        {
            const auto programName = processor.getProgramName (i);
            if (programName.isNotEmpty() && synth::getPresetCategory (i) == name)
                presetBox.addItem (programName, i + 1);
        }
    }
}

void TindervaleEditor::layoutControls()
{
    for (const auto& placement : gridPlacements)
        placement.component->setBounds (gridBounds (placement.column, placement.row));

    for (const auto& placement : bottomRow)
        placement.component->setBounds (placement.x, kBottomRowY, kCellWidth, kCellHeight);

    presetBox.setBounds (1008, 18, 210, 24);
    vuMeter.setBounds (1066, 362, 108, 84);
}

void TindervaleEditor::paint (juce::Graphics&)
{
    // The panel covers the editor and paints the face.
}

void TindervaleEditor::resized()
{
    tinderui::fitPanelToWindow (*this, panel, kDesignWidth, kDesignHeight);
}

int TindervaleEditor::presetItemIdForCurrentProgram()
{
    // The index comes from the host or from saved state unchecked; compare before adding one so a
    // huge index cannot overflow.
    const int program = processor.getCurrentProgram();
    if (program < 0 || program >= processor.getNumPrograms())
        return 0;

    const int id = program + 1;
    return presetBox.indexOfItemId (id) >= 0 ? id : 0;
}

void TindervaleEditor::timerCallback()
{
    updateLamp();
    updateMeter();
    updatePresetBox();
    tinderui::settlePanelImage (panel);
}

void TindervaleEditor::updateLamp()
{
    const float target = processor.activeVoices.load (std::memory_order_relaxed) > 0 ? 1.0f : 0.0f;
    const float next = lampLevel + (target - lampLevel) * kLampStep;

    if (std::abs (next - lampLevel) > kLampRepaintThreshold)
    {
        lampLevel = next;
        panel.repaint (kLampRegion);
    }
}

void TindervaleEditor::updateMeter()
{
    const float rms = processor.outputLevel.load (std::memory_order_relaxed);

    // The level crosses from the audio thread; whatever it holds, the meter's state must stay
    // finite, or one bad block would freeze the needle for the life of the editor.
    float decibels = kMeterFloorDb;
    if (std::isfinite (rms) && rms > 0.0f)
        decibels = juce::jmax (20.0f * std::log10 (rms), kMeterFloorDb);

    if (! std::isfinite (vuMeter.level))
        vuMeter.level = kMeterRestVu;
    if (! std::isfinite (vuMeter.needle))
        vuMeter.needle = kMeterRestVu;

    vuMeter.level += (decibels + kVuOffsetDb - vuMeter.level) * kMeterCoefficient;
    vuMeter.needle += (vuMeter.level - vuMeter.needle) * kMeterCoefficient;
    vuMeter.repaint();
}

void TindervaleEditor::updatePresetBox()
{
    // Program changes made by the host or by restored state are shown without recalling the
    // preset again: the selection changes without notification.
    const int id = presetItemIdForCurrentProgram();
    if (presetBox.getSelectedId() != id)
        presetBox.setSelectedId (id, juce::dontSendNotification);
}
