// The drum machine's editor, tested headless: the grid is pressed and dragged with synthetic mouse
// events, the timer is driven by calling timerCallback, and the face is painted into images.
#include "DrumEditor.h"
#include "DrumProcessor.h"

#include "Artefacts.h"
#include "EditorProbe.h"
#include "kit/DeviceImage.h"
#include "kit/Knob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>

namespace
{
using tindertest::countDifferences;
using tindertest::findAll;
using tindertest::findButton;
using tindertest::findOne;
using tindertest::paintWhole;

juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position, bool rightButton = false)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::ModifierKeys buttons (rightButton ? juce::ModifierKeys::rightButtonModifier
                                                  : juce::ModifierKeys::leftButtonModifier);
    return { juce::Desktop::getInstance().getMainMouseSource(), position, buttons, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, position, now, 1, false };
}

using Cells = std::array<std::atomic<std::uint8_t>, kNumCells>;

int cellOf (int track, int step)
{
    return track * kNumSteps + step;
}

// The centre of a step cell, in grid coordinates.
juce::Point<float> centreOf (int track, int step)
{
    return DrumEditor::Grid::stepCellBounds (track, step).getCentre();
}

class DrumEditorTest : public ::testing::Test
{
protected:
    DrumProcessor processor;
    std::unique_ptr<DrumEditor> editor = std::make_unique<DrumEditor> (processor);

    DrumEditor::Grid& grid() { return editor->getGrid(); }
    juce::ComboBox& patternBox() { return *findOne<juce::ComboBox> (*editor); }

    void press (juce::Point<float> at, bool right = false) { grid().mouseDown (mouseEventOn (grid(), at, right)); }
    void dragTo (juce::Point<float> at) { grid().mouseDrag (mouseEventOn (grid(), at)); }

    int cell (int track, int step) { return processor.grid[(size_t) cellOf (track, step)].load(); }

    void clearGrid()
    {
        for (auto& c : processor.grid)
            c.store (0);
        grid().refresh();
    }

    void ticks (int count)
    {
        for (int i = 0; i < count; ++i)
            editor->timerCallback();
    }

    // What every control shows: each knob's value, then the switch's state.
    std::vector<double> controlValues()
    {
        std::vector<double> values;
        for (auto* knob : findAll<tinderui::Knob> (*editor))
            values.push_back (knob->slider.getValue());
        values.push_back (findButton (*editor, "SEQUENCER")->getToggleState() ? 1.0 : 0.0);
        return values;
    }

    std::vector<juce::Component*> controls()
    {
        std::vector<juce::Component*> all;
        for (auto* knob : findAll<tinderui::Knob> (*editor))
            all.push_back (knob);
        all.push_back (findButton (*editor, "SEQUENCER"));
        return all;
    }

    // The indices (into controls()) of the controls that follow the parameter.
    std::vector<size_t> controlsMovedBy (juce::RangedAudioParameter& parameter)
    {
        return tindertest::valuesMovedBy (parameter, [this] { return controlValues(); });
    }

    void restoreState (const std::function<void (juce::XmlElement&)>& edit)
    {
        tindertest::restoreEditedState (processor, edit);
    }
};

TEST_F (DrumEditorTest, TheProcessorCreatesThisEditor)
{
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    EXPECT_NE (dynamic_cast<DrumEditor*> (created.get()), nullptr);
}

TEST (DrumGridGeometry, PointsHitTheCellsTheyLieIn)
{
    struct Case
    {
        float x, y;
        int name;  // track of the name cell hit, or -1
        int track; // step cell hit, or -1
        int step;
    };
    const Case cases[] = {
        { 205.0f, 20.0f, -1, -1, -1 },    // the right edge of step 0 belongs to the gap
        { 204.9f, 20.0f, -1, 0, 0 },
        { 211.0f, 20.0f, -1, 0, 1 },      // the left edge of step 1 belongs to it
        { 153.0f, 5.0f, -1, 0, 0 },       // top-left corner of the first cell
        { 153.0f, 35.0f, -1, -1, -1 },    // its bottom edge is the gap between rows
        { 152.9f, 20.0f, -1, -1, -1 },    // the 15-unit gap after the name cells
        { 138.0f, 20.0f, -1, -1, -1 },
        { 137.9f, 20.0f, 0, -1, -1 },
        { 0.0f, 3.0f, 0, -1, -1 },
        { 0.0f, 2.9f, -1, -1, -1 },
        { 70.0f, 40.0f, -1, -1, -1 },     // between the first two name cells
        { 70.0f, 43.0f, 1, -1, -1 },
        { 70.0f, 300.0f, 7, -1, -1 },
        { 378.9f, 20.0f, -1, 0, 3 },      // step 3 spans 327 .. 379
        { 379.0f, 20.0f, -1, -1, -1 },
        { 395.0f, 20.0f, -1, 0, 4 },      // 16 on to step 4: the extra 10 after each group of four
        { 394.9f, 20.0f, -1, -1, -1 },
        { 1083.0f, 300.0f, -1, 7, 15 },
        { 1118.9f, 334.9f, -1, -1, -1 },  // the step numbers are not cells
        { 1000.0f, 330.0f, -1, -1, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        EXPECT_EQ (DrumEditor::Grid::nameCellAt ({ c.x, c.y }), c.name);
        const auto [track, step] = DrumEditor::Grid::stepCellAt ({ c.x, c.y });
        EXPECT_EQ (track, c.track);
        EXPECT_EQ (step, c.step);
    }

    EXPECT_EQ (DrumEditor::Grid::stepCellBounds (7, 15), juce::Rectangle<float> (153 + 58 * 15 + 30, 285, 52, 30));
    EXPECT_EQ (DrumEditor::Grid::stepNumberBounds (4), juce::Rectangle<float> (153 + 58 * 4 + 10, 324, 52, 14));
    EXPECT_EQ (DrumEditor::Grid::nameCellBounds (7), juce::Rectangle<float> (0, 283, 138, 34));
}

TEST (DrumCellPainter, PressesCycleAndDragsPaintTheValueOfThePress)
{
    Cells cells {};
    DrumEditor::CellPainter painter;

    // off -> on -> accent -> off
    for (const int expected : { 1, 2, 0, 1 })
    {
        EXPECT_TRUE (painter.press (cells.data(), 2, 5, false));
        EXPECT_EQ (cells[(size_t) cellOf (2, 5)].load(), expected);
        EXPECT_EQ (painter.getPaintValue(), expected);
    }

    // A right press clears whatever the cell holds, and its drag clears along the way.
    cells[(size_t) cellOf (3, 0)].store (2);
    cells[(size_t) cellOf (3, 1)].store (1);
    EXPECT_TRUE (painter.press (cells.data(), 3, 0, true));
    EXPECT_EQ (cells[(size_t) cellOf (3, 0)].load(), 0);
    EXPECT_TRUE (painter.drag (cells.data(), 3, 1));
    EXPECT_EQ (cells[(size_t) cellOf (3, 1)].load(), 0);

    struct DragCase
    {
        int startValue; // of the pressed cell
        int painted;    // what the drag writes
    };
    for (const auto& c : { DragCase { 0, 1 }, DragCase { 2, 0 }, DragCase { 1, 2 } })
    {
        SCOPED_TRACE (c.startValue);
        Cells row {};
        for (int s = 0; s < kNumSteps; ++s)
            row[(size_t) s].store ((std::uint8_t) ((s * 7) % 3)); // a mixed row the drag overwrites
        row[0].store ((std::uint8_t) c.startValue);
        ASSERT_TRUE (painter.press (row.data(), 0, 0, false));
        for (int s = 1; s < kNumSteps; ++s)
            EXPECT_TRUE (painter.drag (row.data(), 0, s));
        for (int s = 0; s < kNumSteps; ++s)
            EXPECT_EQ (row[(size_t) s].load(), c.painted) << "step " << s;
    }

    // A cell is written again only after another one was written in between.
    Cells fresh {};
    ASSERT_TRUE (painter.press (fresh.data(), 1, 1, false));
    fresh[(size_t) cellOf (1, 1)].store (0);
    EXPECT_FALSE (painter.drag (fresh.data(), 1, 1));
    EXPECT_EQ (fresh[(size_t) cellOf (1, 1)].load(), 0);
    EXPECT_FALSE (painter.drag (fresh.data(), -1, -1)) << "over a gap nothing is written";
    EXPECT_TRUE (painter.drag (fresh.data(), 1, 2));
    EXPECT_TRUE (painter.drag (fresh.data(), 1, 1));
    EXPECT_EQ (fresh[(size_t) cellOf (1, 1)].load(), 1);

    // A press on no cell disables the drag that follows.
    EXPECT_FALSE (painter.press (fresh.data(), -1, -1, false));
    EXPECT_EQ (painter.getPaintValue(), -1);
    for (int s = 0; s < kNumSteps; ++s)
        EXPECT_FALSE (painter.drag (fresh.data(), 4, s));
    for (int s = 0; s < kNumSteps; ++s)
        EXPECT_EQ (fresh[(size_t) cellOf (4, s)].load(), 0);
}

TEST_F (DrumEditorTest, PressingAndDraggingOnTheGridEditsTheProcessorsCells)
{
    clearGrid();

    // x = 205 is the right edge of step 0: nothing; x = 211 the left edge of step 1.
    press ({ 205.0f, 20.0f });
    EXPECT_EQ (cell (0, 0), 0);
    EXPECT_EQ (cell (0, 1), 0);
    press ({ 211.0f, 20.0f });
    EXPECT_EQ (cell (0, 1), 1);
    EXPECT_EQ (grid().getView().cells[(size_t) cellOf (0, 1)], 1) << "the grid shows the edit at once";
    press ({ 211.0f, 20.0f });
    EXPECT_EQ (cell (0, 1), 2);
    press ({ 211.0f, 20.0f });
    EXPECT_EQ (cell (0, 1), 0);

    // A drag from an off cell paints its row on, leaving the other rows alone.
    press (centreOf (5, 0));
    for (int s = 1; s < kNumSteps; ++s)
        dragTo (centreOf (5, s));
    for (int s = 0; s < kNumSteps; ++s)
    {
        EXPECT_EQ (cell (5, s), 1) << s;
        EXPECT_EQ (cell (4, s), 0) << s;
        EXPECT_EQ (cell (6, s), 0) << s;
    }

    // A right press and its drag clear.
    press (centreOf (5, 3), true);
    dragTo (centreOf (5, 4));
    dragTo (centreOf (6, 4)); // down into the next row: cleared too, it was off already
    EXPECT_EQ (cell (5, 3), 0);
    EXPECT_EQ (cell (5, 4), 0);
    EXPECT_EQ (cell (5, 5), 1);

    // A press in the gap between two cells, or between the name cells and step 0, paints nothing.
    for (const auto gap : { juce::Point<float> (208.0f, 220.0f), juce::Point<float> (145.0f, 220.0f) })
    {
        press (gap);
        for (int s = 0; s < kNumSteps; ++s)
            dragTo (centreOf (5, s));
        EXPECT_EQ (cell (5, 3), 0);
        EXPECT_EQ (cell (5, 0), 1);
    }

    // Nor does a press on a name.
    press (DrumEditor::Grid::nameCellBounds (2).getCentre());
    dragTo (centreOf (2, 0));
    dragTo (centreOf (2, 1));
    EXPECT_EQ (cell (2, 0), 0);
    EXPECT_EQ (cell (2, 1), 0);
    processor.pendingAuditions.store (0);

    // The grid changed only the processor's cells and never its pattern index.
    EXPECT_EQ (processor.patternIndex.load(), 0);
    EXPECT_EQ (processor.pendingAuditions.load(), 0u);
}

TEST_F (DrumEditorTest, ClickingANameSelectsTheVoiceAndAuditionsIt)
{
    const auto headingBefore = paintWhole (*editor).getClippedImage (DrumEditor::Panel::voiceHeadingArea());

    press (DrumEditor::Grid::nameCellBounds (4).getCentre()); // Closed Hat
    EXPECT_EQ (editor->getSelectedVoice(), 4);
    EXPECT_EQ (grid().getView().selectedVoice, 4);
    EXPECT_EQ (processor.pendingAuditions.load(), 1u << 4);

    press (DrumEditor::Grid::nameCellBounds (6).getCentre());
    EXPECT_EQ (processor.pendingAuditions.load(), (1u << 4) | (1u << 6)) << "requests add up until a block takes them";
    press (DrumEditor::Grid::nameCellBounds (6).getCentre());
    EXPECT_EQ (processor.pendingAuditions.load(), (1u << 4) | (1u << 6));
    EXPECT_EQ (editor->getSelectedVoice(), 6);

    // The five voice knobs are the Tom's, in order, and follow its parameters.
    const char* const suffixes[] = { "Tune", "Decay", "Tone", "Level", "Pan" };
    const char* const captions[] = { "Tune", "Decay", "Tone", "Level", "Pan" };
    auto knobs = findAll<tinderui::Knob> (*editor);
    ASSERT_EQ (knobs.size(), 9u);
    std::vector<tinderui::Knob*> voiceKnobs;
    for (auto* knob : knobs)
        if (knob->getY() == 470 && knob->getX() < 800)
            voiceKnobs.push_back (knob);
    ASSERT_EQ (voiceKnobs.size(), 5u);
    std::sort (voiceKnobs.begin(), voiceKnobs.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });
    for (int k = 0; k < 5; ++k)
    {
        SCOPED_TRACE (k);
        auto* knob = voiceKnobs[(size_t) k];
        EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (40 + 80 * k, 470, 80, 104));
        EXPECT_EQ (knob->getCaption(), juce::String (captions[k]));
        EXPECT_EQ (knob->getStyle(), k == 0 || k == 4 ? tinderui::Knob::bipolar : tinderui::Knob::numbered);
        auto* parameter = processor.parameters.getParameter (juce::String ("v6") + suffixes[k]);
        ASSERT_NE (parameter, nullptr);
        parameter->setValueNotifyingHost (0.9f);
        EXPECT_DOUBLE_EQ (knob->slider.getValue(), parameter->convertFrom0to1 (0.9f));
        auto* kickParameter = processor.parameters.getParameter (juce::String ("v0") + suffixes[k]);
        const double shown = knob->slider.getValue();
        kickParameter->setValueNotifyingHost (0.1f);
        EXPECT_DOUBLE_EQ (knob->slider.getValue(), shown) << "the kick's knob is gone";
    }

    // The heading names the Tom now, as a panel opened on the Tom would show it.
    const auto headingAfter = paintWhole (*editor).getClippedImage (DrumEditor::Panel::voiceHeadingArea());
    EXPECT_GT (countDifferences (headingBefore, headingAfter), 0);
    DrumProcessor otherProcessor;
    DrumEditor other (otherProcessor);
    other.selectVoice (6);
    EXPECT_EQ (countDifferences (headingAfter, paintWhole (other).getClippedImage (DrumEditor::Panel::voiceHeadingArea())), 0);

    // The next block plays each requested voice once and takes the requests.
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.pendingAuditions.load(), 0u);
    EXPECT_GT (buffer.getMagnitude (0, 256), 0.0f);
    EXPECT_TRUE (processor.getEngine().getSlot (8).active) << "the closed hat's first slot";
    EXPECT_FLOAT_EQ (processor.getEngine().getSlot (8).velocity, 0.9f);
}

TEST_F (DrumEditorTest, EveryControlMovesExactlyItsOwnParameter)
{
    for (int voice = 0; voice < kNumDrumVoices; ++voice)
    {
        SCOPED_TRACE (voice);
        press (DrumEditor::Grid::nameCellBounds (voice).getCentre());
        const auto prefix = "v" + juce::String (voice);
        std::map<size_t, juce::String> owners;

        for (auto* base : processor.getParameters())
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
            ASSERT_NE (parameter, nullptr);
            const auto id = parameter->getParameterID();
            const bool ofAVoice = id.length() > 1 && id[0] == 'v' && juce::CharacterFunctions::isDigit (id[1]);
            const bool shown = ! ofAVoice || id.startsWith (prefix);

            const auto moved = controlsMovedBy (*parameter);
            ASSERT_EQ (moved.size(), shown ? 1u : 0u) << id;
            if (shown)
            {
                const auto [it, isNew] = owners.emplace (moved.front(), id);
                EXPECT_TRUE (isNew) << id << " drives the control of " << it->second;
            }
        }
        EXPECT_EQ (owners.size(), controls().size()) << "every control is bound to a parameter";
        EXPECT_EQ (controls().size(), 10u);
    }

    // The master knobs sit in their places with their captions.
    const std::pair<const char*, const char*> masters[] = {
        { "swing", "Swing" }, { "accent", "Accent" }, { "drive", "Drive" }, { "volume", "Volume" }
    };
    for (int k = 0; k < 4; ++k)
    {
        auto* parameter = processor.parameters.getParameter (masters[k].first);
        const auto moved = controlsMovedBy (*parameter);
        ASSERT_EQ (moved.size(), 1u);
        auto* knob = controls()[moved.front()];
        EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (840 + 80 * k, 470, 80, 104));
        EXPECT_EQ (dynamic_cast<tinderui::Knob*> (knob)->getCaption(), juce::String (masters[k].second));
        EXPECT_EQ (dynamic_cast<tinderui::Knob*> (knob)->getStyle(), tinderui::Knob::numbered);
        EXPECT_EQ (knob->getParentComponent(), &editor->getPanel());
    }
}

TEST_F (DrumEditorTest, SequencerButtonTogglesItsParameterAndShowsItsTooltip)
{
    auto* button = findButton (*editor, "SEQUENCER");
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (784, 18, 110, 26));
    EXPECT_TRUE (button->getToggleState()) << "the sequencer starts on";

    auto* parameter = processor.parameters.getParameter ("sequencer");
    button->setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (parameter->getValue(), 0.0f);
    button->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (parameter->getValue(), 1.0f);

    // Tooltips show only where a tooltip window exists: the editor has its own.
    auto* tooltips = findOne<juce::TooltipWindow> (*editor);
    ASSERT_NE (tooltips, nullptr);
    EXPECT_EQ (tooltips->getParentComponent(), editor.get());
    EXPECT_EQ (button->getTooltip(), "On: plays the pattern in time with the host. Off: plays only from MIDI notes.");
}

TEST_F (DrumEditorTest, PatternBoxAndClearLoadPatternsAtOnce)
{
    auto& box = patternBox();
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (984, 18, 170, 26));
    ASSERT_EQ (box.getNumItems(), 8);
    const char* const names[] = { "Melodic", "Techno", "Deep", "Broken", "House", "Minimal", "Electro", "Empty" };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (box.getItemText (i), juce::String (names[i]));
        EXPECT_EQ (box.getItemId (i), i + 1);
    }
    EXPECT_EQ (box.getText(), "Melodic");

    const auto before = paintWhole (*editor);
    box.setSelectedId (5, juce::sendNotificationSync); // "House"
    EXPECT_EQ (processor.patternIndex.load(), 4);
    const auto house = patternFromPreset (4);
    for (int i = 0; i < kNumCells; ++i)
    {
        EXPECT_EQ (processor.grid[(size_t) i].load(), house[(size_t) i]) << i;
        EXPECT_EQ (grid().getView().cells[(size_t) i], house[(size_t) i]) << "shown at once: " << i;
    }
    EXPECT_GT (countDifferences (before, paintWhole (*editor)), 0);

    auto* clear = findButton (*editor, "CLEAR");
    ASSERT_NE (clear, nullptr);
    EXPECT_EQ (clear->getBounds(), juce::Rectangle<int> (904, 18, 70, 26));
    ASSERT_TRUE (clear->onClick != nullptr);
    clear->onClick();
    for (int i = 0; i < kNumCells; ++i)
    {
        EXPECT_EQ (processor.grid[(size_t) i].load(), 0) << i;
        EXPECT_EQ (grid().getView().cells[(size_t) i], 0) << i;
    }
    EXPECT_EQ (processor.patternIndex.load(), 7);
    EXPECT_EQ (box.getText(), "Empty");

    // Editing cells leaves the box on the pattern the edits started from.
    press (centreOf (0, 0));
    ticks (2);
    EXPECT_EQ (box.getText(), "Empty");
}

TEST_F (DrumEditorTest, ARestoredPatternIndexShowsAfterOneTick)
{
    int changes = 0;
    auto original = patternBox().onChange;
    patternBox().onChange = [&] { ++changes; original(); };

    restoreState ([] (juce::XmlElement& xml) { xml.setAttribute ("patternIndex", 3); });
    ticks (1);
    EXPECT_EQ (patternBox().getText(), "Broken");
    EXPECT_EQ (changes, 0) << "following the processor loads nothing";

    // A restored pattern, changed behind the editor, shows on the grid with the same tick.
    const auto techno = patternFromPreset (1);
    juce::String text;
    for (auto value : techno)
        text << juce::String ((int) value);
    paintWhole (*editor); // the panel's image is made before the restore
    restoreState ([&] (juce::XmlElement& xml) { xml.setAttribute ("pattern", text); });
    ticks (1);
    for (int i = 0; i < kNumCells; ++i)
        EXPECT_EQ (grid().getView().cells[(size_t) i], techno[(size_t) i]) << i;
    DrumEditor fresh (processor);
    EXPECT_EQ (countDifferences (paintWhole (*editor), paintWhole (fresh)), 0) << "the window shows it as a new one would";
}

TEST_F (DrumEditorTest, ARestoredIndexOutsideTheTableSelectsNothing)
{
    for (const int index : { 8, -1, 1000, INT_MAX, INT_MIN })
    {
        SCOPED_TRACE (index);
        restoreState ([] (juce::XmlElement& xml) { xml.setAttribute ("patternIndex", 2); });
        ticks (1);
        ASSERT_EQ (patternBox().getSelectedId(), 3);

        restoreState ([&] (juce::XmlElement& xml) { xml.setAttribute ("patternIndex", index); });
        ASSERT_EQ (processor.patternIndex.load(), index);
        ticks (1);
        EXPECT_EQ (patternBox().getSelectedId(), 0);
        EXPECT_TRUE (patternBox().getText().isEmpty());

        DrumEditor another (processor);
        EXPECT_EQ (findOne<juce::ComboBox> (another)->getSelectedId(), 0) << "a window opened on that state";
    }

    for (const int index : { -1, 0, 7, 8, INT_MAX, INT_MIN })
        EXPECT_EQ (DrumEditor::patternItemId (index), juce::isPositiveAndBelow (index, 8) ? index + 1 : 0) << index;
}

TEST_F (DrumEditorTest, WindowScalesTheFaceAndKeepsItsLimitsAndAspect)
{
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 600);
    tindertest::expectResizeLimits (*editor, { 600, 300, 2400, 1200, 2.0 });

    struct Case
    {
        int width, height;
        float scale;
    };
    for (const auto& c : { Case { 1800, 900, 1.5f }, Case { 600, 300, 0.5f }, Case { 2400, 1200, 2.0f },
                           Case { 1200, 1000, 1.0f }, Case { 2000, 600, 1.0f } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        editor->setSize (c.width, c.height);
        tindertest::expectUniformScale (editor->getPanel(), { 0, 0, 1200, 600 }, c.scale);
    }

    // Grid and controls are the panel's children, so its transform scales them all.
    EXPECT_EQ (grid().getParentComponent(), &editor->getPanel());
    EXPECT_EQ (grid().getBounds(), juce::Rectangle<int> (40, 82, 1120, 342));
    for (auto* control : controls())
        EXPECT_EQ (control->getParentComponent(), &editor->getPanel());
    EXPECT_EQ (patternBox().getParentComponent(), &editor->getPanel());
}

TEST_F (DrumEditorTest, TimerFollowsTheStepAndTheLampsAndRepaintsOnlyWhatChanged)
{
    EXPECT_EQ (grid().getView().currentStep, -1) << "a stopped host highlights no step";

    processor.currentStep.store (5);
    processor.activity[2].store (0.7f);
    ticks (1);
    EXPECT_EQ (grid().getView().currentStep, 5);
    EXPECT_FLOAT_EQ (grid().getView().lamps[2], 0.7f);

    // Whatever the audio thread publishes, the view holds something drawable.
    processor.currentStep.store (99);
    processor.activity[0].store (std::numeric_limits<float>::quiet_NaN());
    processor.activity[1].store (std::numeric_limits<float>::infinity());
    processor.activity[3].store (-4.0f);
    ticks (1);
    EXPECT_EQ (grid().getView().currentStep, -1);
    EXPECT_EQ (grid().getView().lamps[0], 0.0f);
    EXPECT_EQ (grid().getView().lamps[1], 1.0f);
    EXPECT_EQ (grid().getView().lamps[3], 0.0f);

    // A lamp change too small to change its colour is not taken, and an idle tick repaints nothing.
    processor.activity[2].store (0.7f + 1.0e-5f);
    ticks (1);
    EXPECT_FLOAT_EQ (grid().getView().lamps[2], 0.7f);
    EXPECT_TRUE (grid().getRepaintedArea().isEmpty());

    // The step moving on repaints the column it left and the one it entered, cells and numbers,
    // and nothing of the other columns or the name cells.
    processor.currentStep.store (3);
    ticks (1);
    processor.currentStep.store (4);
    ticks (1);
    const auto& area = grid().getRepaintedArea();
    for (int t = 0; t < kNumDrumVoices; ++t)
    {
        for (const int s : { 3, 4 })
            EXPECT_TRUE (area.containsRectangle (DrumEditor::Grid::stepCellBounds (t, s).expanded (3.0f).getSmallestIntegerContainer()));
        for (const int s : { 2, 5 })
            EXPECT_FALSE (area.intersects (DrumEditor::Grid::stepCellBounds (t, s).getSmallestIntegerContainer()));
        EXPECT_FALSE (area.intersects (DrumEditor::Grid::nameCellBounds (t).getSmallestIntegerContainer()));
    }
    for (const int s : { 3, 4 })
        EXPECT_TRUE (area.containsRectangle (DrumEditor::Grid::stepNumberBounds (s).getSmallestIntegerContainer()));

    // A lamp repaints its own name cell only.
    processor.activity[6].store (0.5f);
    ticks (1);
    EXPECT_EQ (grid().getRepaintedArea().getBounds(),
               DrumEditor::Grid::nameCellBounds (6).expanded (1.0f).getSmallestIntegerContainer());
}

TEST_F (DrumEditorTest, RepaintingWhatChangedMatchesAFreshPaint)
{
    // The panel keeps the face as an image and the timer repaints only the columns and lamps
    // that moved. After steps, lamps, edits and a voice change with paints in between, the face
    // must come out as a new editor's first paint of the same state.
    paintWhole (*editor);
    for (int step = 0; step < 6; ++step)
    {
        processor.currentStep.store (step);
        processor.activity[(size_t) (step % kNumDrumVoices)].store (1.0f - 0.15f * (float) step);
        ticks (1);
        paintWhole (*editor);
    }
    press (centreOf (1, 9));
    paintWhole (*editor);
    press (DrumEditor::Grid::nameCellBounds (3).getCentre());
    ticks (1);
    const auto repainted = paintWhole (*editor);

    DrumProcessor otherProcessor;
    for (int i = 0; i < kNumCells; ++i)
        otherProcessor.grid[(size_t) i].store (processor.grid[(size_t) i].load());
    otherProcessor.currentStep.store (processor.currentStep.load());
    for (int t = 0; t < kNumDrumVoices; ++t)
        otherProcessor.activity[(size_t) t].store (processor.activity[(size_t) t].load());
    DrumEditor other (otherProcessor);
    other.selectVoice (3);
    other.timerCallback();

    EXPECT_EQ (countDifferences (repainted, paintWhole (other)), 0);
}

TEST_F (DrumEditorTest, PaintsAreDeterministicAndCoverTheWindow)
{
    const auto first = paintWhole (*editor);
    EXPECT_EQ (countDifferences (first, paintWhole (*editor)), 0);
    DrumProcessor otherProcessor;
    DrumEditor other (otherProcessor);
    EXPECT_EQ (countDifferences (first, paintWhole (other)), 0) << "a fresh panel paints the same face";
}

TEST_F (DrumEditorTest, WritesSnapshotsAtThreeScales)
{
    processor.currentStep.store (6);
    const float levels[] = { 1.0f, 0.0f, 0.6f, 0.0f, 0.35f, 0.0f, 0.0f, 0.8f };
    for (int t = 0; t < kNumDrumVoices; ++t)
        processor.activity[(size_t) t].store (levels[t]);
    ticks (1);

    struct Case
    {
        int width, height;
        const char* name;
    };
    for (const auto& c : { Case { 600, 300, "drums_editor_half" }, Case { 1200, 600, "drums_editor_default" },
                           Case { 2400, 1200, "drums_editor_double" } })
    {
        editor->setSize (c.width, c.height);
        const auto image = paintWhole (*editor);
        EXPECT_EQ (tindertest::countTransparentPixels (image), 0) << c.name;

        // The playing step's lit cell glows near white; a stopped one shows amber.
        const float s = (float) c.width / 1200.0f;
        const auto at = [&] (juce::Point<float> gridPoint)
        {
            const auto p = (gridPoint + juce::Point<float> (40.0f, 82.0f)) * s;
            return image.getPixelAt ((int) p.x, (int) p.y);
        };
        const auto playing = at (DrumEditor::Grid::stepCellBounds (7, 6).getCentre().translated (-12.0f, 0.0f)); // beside the accent dot
        const auto resting = at (DrumEditor::Grid::stepCellBounds (7, 2).getCentre().translated (-12.0f, 0.0f)); // an accent too
        EXPECT_GT (playing.getBrightness(), 0.8f) << c.name;
        EXPECT_LT (playing.getSaturation(), 0.3f) << c.name;
        EXPECT_GT (resting.getSaturation(), 0.5f) << c.name;

        // A sounding voice's lamp is lit, a silent one's dim.
        const auto lamp = [&] (int track) { return at (juce::Point<float> (14.0f, 40.0f * (float) track + 20.0f)); };
        EXPECT_GT (lamp (0).getBrightness(), lamp (1).getBrightness() + 0.3f) << c.name;
        EXPECT_TRUE (tindertest::writePng (image, c.name)) << c.name;
    }
}

TEST_F (DrumEditorTest, AGridEditSurvivesARoundTripThroughTheHostedPlugIn)
{
    clearGrid();
    press (centreOf (2, 7));
    press (centreOf (2, 7)); // accent
    press (centreOf (6, 15));
    ASSERT_EQ (cell (2, 7), 2);
    ASSERT_EQ (cell (6, 15), 1);

    juce::MemoryBlock productState;
    processor.getStateInformation (productState);

    // The host keeps the plug-in's state inside its own wrapper.
    juce::XmlElement wrapper ("VST3PluginState");
    wrapper.createNewChildElement ("IComponent")->addTextElement (productState.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (wrapper, hostState);

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    const auto bundle = juce::File (TINDER_VST3_DIR).getChildFile ("Tindervale Drums.vst3");
    ASSERT_TRUE (bundle.exists()) << bundle.getFullPathName();
    format.findAllTypesForFile (found, bundle.getFullPathName());
    ASSERT_EQ (found.size(), 1);
    juce::String error;
    auto hosted = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
    ASSERT_NE (hosted, nullptr) << error;
    hosted->setStateInformation (hostState.getData(), (int) hostState.getSize());

    juce::MemoryBlock savedByHost;
    hosted->getStateInformation (savedByHost);
    auto saved = juce::AudioProcessor::getXmlFromBinary (savedByHost.getData(), (int) savedByHost.getSize());
    ASSERT_NE (saved, nullptr);
    auto* component = saved->getChildByName ("IComponent");
    ASSERT_NE (component, nullptr);
    juce::MemoryBlock back;
    ASSERT_TRUE (back.fromBase64Encoding (component->getAllSubText()));

    DrumProcessor restored;
    restored.setStateInformation (back.getData(), (int) back.getSize());
    for (int i = 0; i < kNumCells; ++i)
        EXPECT_EQ (restored.grid[(size_t) i].load(), processor.grid[(size_t) i].load()) << i;

    DrumEditor reopened (restored);
    EXPECT_EQ (reopened.getGrid().getView().cells[(size_t) cellOf (2, 7)], 2);
    EXPECT_EQ (findOne<juce::ComboBox> (reopened)->getText(), "Melodic") << "edits keep the pattern's name";
}
} // namespace
