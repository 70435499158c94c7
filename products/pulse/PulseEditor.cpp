/*
 * Builds the editor on one panel at fixed design coordinates, so a window resize only refits the
 * panel and never lays out a control again. Knobs bind themselves to parameters by ID, while the
 * three seed buttons go through the processor's setSeed. The clip length takes another path: the
 * selector writes it into a property of the drag area, which reads it when a drag starts. Nothing
 * tells the editor about a new pattern or step; the timer simply repaints the piano roll.
 */
#include "PulseEditor.h"

#include "PulseProcessor.h"

namespace
{
// Design pixels. The last column starts at 9 * 100 + 48 = 948 and ends at 1044, inside the 1100
// wide surface; the second row ends at 434 + 104 = 538 of 548. The first row ends at 404, just
// above the section label at 414.
constexpr int kKnobWidth = 96;
constexpr int kKnobHeight = 104;
constexpr int kKnobPitch = 100;
constexpr int kKnobLeft = 48;
constexpr int kFirstRowY = 300;
constexpr int kSecondRowY = 434;

// Bars of the clip for each item of the length selector; item 3 (4 bars) is the default.
constexpr int kDefaultBarsItem = 3;

// Item IDs are not bar counts: item 3 means 4 bars. The default branch serves item 4 and also 0,
// which a combo box reports when nothing is selected.
int barsForItem (int itemId) noexcept
{
    switch (itemId)
    {
        case 1: return 1;
        case 2: return 2;
        case 3: return 4;
        default: return 8;
    }
}
} // namespace

PulseEditor::PulseEditor (PulseProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      processor (processorToEdit),
      display (processorToEdit),
      dragMidi (processorToEdit)
{
    dragMidi.setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    setLookAndFeel (&lookAndFeel);
    panel.setOpaque (true); // the background covers it edge to edge
    // The panel keeps the face and every control as one device image; the piano roll's repaints
    // then redraw only its own rectangle, over a copy of the face, and a full repaint of the window
    // is one copy. The knobs keep no images of their own: nothing that repaints lies over them, so
    // only a knob's own turn redraws it.
    panel.setCachedComponentImage (new tinderui::DeviceImageCache (panel, panel));
    addAndMakeVisible (panel);
    panel.addAndMakeVisible (display);
    panel.addAndMakeVisible (dragMidi);

    using Style = tinderui::Knob::Style;
    // Choice labels go by index, so each list needs the order of its parameter's choices: here
    // index 9 is A, as in keyNames().
    addKnob ("key", "Key", Style::choices, { "C", "", "D", "", "E", "F", "", "G", "", "A", "", "B" }, 0, kFirstRowY);
    addKnob ("scale", "Scale", Style::choices, { "MIN", "HMN", "PHR", "DOR", "PNT", "PHD", "MAJ" }, 1, kFirstRowY);
    addKnob ("octave", "Octave", Style::minMax, {}, 2, kFirstRowY);
    addKnob ("range", "Range", Style::choices, { "1", "2", "3" }, 3, kFirstRowY);
    addKnob ("progression", "Chords", Style::choices, { "OFF", "1", "2", "3", "4", "5", "6" }, 4, kFirstRowY);
    addKnob ("steps", "Steps", Style::minMax, {}, 5, kFirstRowY);
    // "T" is the short label of the choice "1/16T".
    addKnob ("rate", "Rate", Style::choices, { "1/8", "1/16", "T", "1/32" }, 6, kFirstRowY);
    addKnob ("gate", "Gate", Style::numbered, {}, 7, kFirstRowY);
    addKnob ("swing", "Swing", Style::numbered, {}, 8, kFirstRowY);
    addKnob ("velocity", "Velocity", Style::minMax, {}, 9, kFirstRowY);
    addKnob ("density", "Density", Style::numbered, {}, 0, kSecondRowY);
    addKnob ("contour", "Contour", Style::numbered, {}, 1, kSecondRowY);
    addKnob ("repetition", "Repetition", Style::numbered, {}, 2, kSecondRowY);
    addKnob ("octaveJump", "Oct Jumps", Style::numbered, {}, 3, kSecondRowY);
    addKnob ("ties", "Ties", Style::numbered, {}, 4, kSecondRowY);
    addKnob ("slide", "Slide", Style::numbered, {}, 5, kSecondRowY);
    addKnob ("accent", "Accent", Style::numbered, {}, 6, kSecondRowY);
    addKnob ("mutate", "Mutate", Style::numbered, {}, 7, kSecondRowY);
    addKnob ("seed", "Seed", Style::minMax, {}, 8, kSecondRowY);
    // The order is that of pulse::Follow: off, transpose, hold to play.
    addKnob ("follow", "MIDI In", Style::choices, { "OFF", "TRNS", "HOLD" }, 9, kSecondRowY);

    // nextInt (9999) gives 0 to 9998, so adding 1 covers the whole seed range, both ends included.
    newMelodyButton.onClick = [this]
    { processor.setSeed (juce::Random::getSystemRandom().nextInt (kMaxSeed) + kMinSeed); };
    // The seed is read at the click, so a step starts from the present value even if the host or
    // the knob has moved it. From 1 this wraps to 9999.
    prevSeedButton.onClick = [this] { processor.setSeed (previousSeed (currentSeed())); };
    nextSeedButton.onClick = [this] { processor.setSeed (nextSeed (currentSeed())); };
    newMelodyButton.setTooltip ("Roll a new seed: a fresh melody with the same character settings");
    panel.addAndMakeVisible (prevSeedButton);
    panel.addAndMakeVisible (newMelodyButton);
    panel.addAndMakeVisible (nextSeedButton);

    barsBox.addItem ("1 bar", 1);
    barsBox.addItem ("2 bars", 2);
    barsBox.addItem ("4 bars", 3);
    barsBox.addItem ("8 bars", 4);
    barsBox.setSelectedId (kDefaultBarsItem, juce::dontSendNotification);
    tinderui::styleComboBox (barsBox);
    tinderui::setPopupMenuColours (lookAndFeel);
    barsBox.onChange = [this] { dragMidi.getProperties().set ("bars", barsForItem (barsBox.getSelectedId())); };
    // The selection above sends no notification, so the property is set by hand. The two defaults
    // must agree: item 3 and kDefaultBars both mean 4 bars.
    dragMidi.getProperties().set ("bars", DragMidi::kDefaultBars);
    panel.addAndMakeVisible (barsBox);

    display.setBounds (46, 76, 1008, 190);
    dragMidi.setBounds (904, 16, 150, 30);
    barsBox.setBounds (816, 19, 80, 24);
    // Placed from right to left, each position derived from its neighbour: 770, then 646, then
    // 612, which leaves gaps of 4 pixels.
    nextSeedButton.setBounds (770, 18, 30, 26);
    newMelodyButton.setBounds (nextSeedButton.getX() - 124, 18, 120, 26);
    prevSeedButton.setBounds (newMelodyButton.getX() - 34, 18, 30, 26);

    setResizable (true, true);
    setResizeLimits (kDesignWidth / 2, kDesignHeight / 2, kDesignWidth * 2, kDesignHeight * 2);
    getConstrainer()->setFixedAspectRatio (static_cast<double> (kDesignWidth) / static_cast<double> (kDesignHeight));
    // Setting the size calls resized(), which fits the panel to the window for the first time.
    setSize (kDesignWidth, kDesignHeight);
    startTimer (kTimerIntervalMs);
}

PulseEditor::~PulseEditor()
{
    // The base component outlives the lookAndFeel member, so it must let go of it before the
    // members are destroyed.
    setLookAndFeel (nullptr);
    stopTimer();
}

// The knobs array owns the knob; the panel only shows it as a child. Labels are moved into the
// knob, and the column counts from 0.
void PulseEditor::addKnob (const juce::String& parameterID, const juce::String& caption, int style,
                           juce::StringArray labels, int column, int y)
{
    auto* knob = knobs.add (new tinderui::Knob (processor.parameters, parameterID, caption, style, std::move (labels)));
    panel.addAndMakeVisible (knob);
    knob->setBounds (column * kKnobPitch + kKnobLeft, y, kKnobWidth, kKnobHeight);
}

// Falls back to the lowest seed if the parameter is not found, so the step buttons still get a
// seed in range.
int PulseEditor::currentSeed() const
{
    const auto* seed = processor.parameters.getRawParameterValue ("seed");
    return seed != nullptr ? static_cast<int> (seed->load()) : kMinSeed;
}

void PulseEditor::paint (juce::Graphics&)
{
    // The panel covers the editor and paints the face.
}

void PulseEditor::resized()
{
    tinderui::fitPanelToWindow (*this, panel, kDesignWidth, kDesignHeight);
}

void PulseEditor::timerCallback()
{
    display.repaint();
    tinderui::settlePanelImage (panel);
}
