// The Drums editor, tested headless: controls are found in the component tree, the timer is
// driven by calling timerCallback and mouse gestures are handed to the grid directly.
#include "DrumEditor.h"
#include "DrumProcessor.h"

#include "Artefacts.h"
#include "EditorProbe.h"
#include "kit/Knob.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using tindertest::countDifferences;
using tindertest::findAll;
using tindertest::findOne;
using tindertest::paintWhole;

juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> at, bool right = false,
                          juce::Point<float> pressedAt = {}, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    const auto button = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
    return { juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys (button), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, dragged ? pressedAt : at, now, 1, dragged };
}

class DrumEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.loadPattern (7); // an empty grid to draw on
        editor = std::make_unique<DrumEditor> (processor);
        editor->stopTimer(); // the tests drive the ticks
        grid = findOne<DrumEditor::Grid> (*editor);
        ASSERT_NE (grid, nullptr);
    }

    // The centre of a step cell, in grid coordinates.
    static juce::Point<float> cell (int track, int step) { return DrumEditor::Grid::stepCellBounds (track, step).getCentre(); }

    void press (juce::Point<float> at, bool right = false) { grid->mouseDown (mouseAt (*grid, at, right)); }
    void drag (juce::Point<float> from, juce::Point<float> to) { grid->mouseDrag (mouseAt (*grid, to, false, from, true)); }
    int value (int track, int step) const { return processor.getStep (track, step); }

    std::vector<tinderui::Knob*> knobs() { return findAll<tinderui::Knob> (*editor); }
    juce::ComboBox& patternBox() { return *findOne<juce::ComboBox> (*editor); }

    DrumProcessor processor;
    std::unique_ptr<DrumEditor> editor;
    DrumEditor::Grid* grid = nullptr;
};
} // namespace

TEST_F (DrumEditorTest, PressesHitTheCellsTheyLandOn)
{
    struct Case
    {
        float x, y;
        int track, step; // -1: nothing
    };
    const Case cases[] {
        { 153.0f, 20.0f, 0, 0 },   // step 0's left edge
        { 205.0f, 20.0f, -1, -1 }, // its right edge belongs to the gap
        { 208.0f, 20.0f, -1, -1 },
        { 211.0f, 20.0f, 0, 1 },
        { 400.0f, 4.0f, -1, -1 },  // above row 0's cells
        { 400.0f, 85.0f, 2, 4 },   // 153 + 4 * 58 + 10 = 395 .. 447
        { 390.0f, 85.0f, -1, -1 }, // the gap after a group of four
        { 1100.0f, 300.0f, 7, 15 },
        { 145.0f, 20.0f, -1, -1 }, // between the name cell and step 0
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        processor.loadPattern (7);
        press ({ c.x, c.y });
        int hits = 0;
        for (int t = 0; t < 8; ++t)
            for (int s = 0; s < 16; ++s)
                if (value (t, s) != 0)
                {
                    ++hits;
                    EXPECT_EQ (t, c.track);
                    EXPECT_EQ (s, c.step);
                }
        EXPECT_EQ (hits, c.track < 0 ? 0 : 1);
    }
}

TEST_F (DrumEditorTest, ClicksCycleOffOnAccentAndARightClickClears)
{
    const auto at = cell (3, 6);
    for (const int expected : { 1, 2, 0, 1, 2 })
    {
        press (at);
        EXPECT_EQ (value (3, 6), expected);
    }
    press (at, true);
    EXPECT_EQ (value (3, 6), 0);
    press (at, true);
    EXPECT_EQ (value (3, 6), 0);
}

TEST_F (DrumEditorTest, DragsPaintTheValueChosenAtThePress)
{
    // Off pressed to on: the row is painted on.
    press (cell (1, 0));
    for (int s = 1; s < 16; ++s)
        drag (cell (1, 0), cell (1, s));
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (value (1, s), 1) << s;

    // On pressed to accent: accents along the path, across rows too.
    press (cell (1, 3));
    drag (cell (1, 3), cell (2, 3));
    drag (cell (1, 3), cell (2, 4));
    EXPECT_EQ (value (1, 3), 2);
    EXPECT_EQ (value (2, 3), 2);
    EXPECT_EQ (value (2, 4), 2);

    // A right press clears along its path.
    press (cell (1, 8), true);
    drag (cell (1, 8), cell (1, 9));
    EXPECT_EQ (value (1, 8), 0);
    EXPECT_EQ (value (1, 9), 0);

    // Staying in the cell just written does not cycle it again.
    press (cell (4, 4));
    drag (cell (4, 4), cell (4, 4) + juce::Point<float> (3.0f, 2.0f));
    EXPECT_EQ (value (4, 4), 1);

    // A press in a gap or on a name paints nothing on the drag that follows.
    press ({ 208.0f, 20.0f });
    drag ({ 208.0f, 20.0f }, cell (0, 5));
    EXPECT_EQ (value (0, 5), 0);
    press (DrumEditor::Grid::nameCellBounds (6).getCentre());
    drag (DrumEditor::Grid::nameCellBounds (6).getCentre(), cell (6, 0));
    EXPECT_EQ (value (6, 0), 0);
}

TEST_F (DrumEditorTest, ANameSelectsTheVoiceAndPlaysIt)
{
    EXPECT_EQ (editor->getSelectedVoice(), 0);
    EXPECT_EQ (editor->getVoiceHeading(), "VOICE  KICK");
    const auto mastersBefore = knobs();

    press (DrumEditor::Grid::nameCellBounds (4).getCentre());
    EXPECT_EQ (editor->getSelectedVoice(), 4);
    EXPECT_EQ (editor->getVoiceHeading(), "VOICE  C HAT");
    EXPECT_EQ (processor.pendingAuditions.load(), 1u << 4);

    // Five voice knobs bound to the closed hat's parameters, the four master knobs unchanged.
    const auto all = knobs();
    ASSERT_EQ (all.size(), 9u);
    const char* voiceIds[] { "v4Tune", "v4Decay", "v4Tone", "v4Level", "v4Pan" };
    const char* captions[] { "Tune", "Decay", "Tone", "Level", "Pan" };
    int found = 0;
    for (auto* knob : all)
        for (int k = 0; k < 5; ++k)
            if (knob->getCaption() == captions[k])
            {
                ++found;
                EXPECT_EQ (knob->getStyle(), k == 0 || k == 4 ? tinderui::Knob::bipolar : tinderui::Knob::numbered);
                // Turning it moves that voice's parameter and nothing else.
                knob->slider.setValue (knob->slider.getMinimum(), juce::sendNotificationSync);
                auto* p = processor.parameters.getParameter (voiceIds[k]);
                EXPECT_EQ (p->getValue(), 0.0f) << voiceIds[k];
                EXPECT_NE (processor.parameters.getParameter (juce::String ("v0") + captions[k])->getValue(), 0.0f);
            }
    EXPECT_EQ (found, 5);
    for (auto* master : mastersBefore)
    {
        if (master->getCaption() == "Swing" || master->getCaption() == "Volume")
        {
            EXPECT_NE (std::find (all.begin(), all.end(), master), all.end()) << "master knobs stay";
        }
    }

    // The audition plays in the next block whether or not the host plays.
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (processor.getEngine().getSlot (8).active);
    EXPECT_FLOAT_EQ (processor.getEngine().getSlot (8).velocity, 0.9f);
}

TEST_F (DrumEditorTest, PatternBoxLoadsClearEmptiesAndRestoresShowAfterOneTick)
{
    auto& box = patternBox();
    ASSERT_EQ (box.getNumItems(), 8);
    EXPECT_EQ (box.getItemText (0), "Melodic");
    EXPECT_EQ (box.getItemText (7), "Empty");
    EXPECT_EQ (box.getText(), "Empty");

    box.setSelectedId (5, juce::sendNotificationSync); // "House"
    EXPECT_EQ (processor.patternIndex.load(), 4);
    for (int i = 0; i < kNumCells; ++i)
        EXPECT_EQ (value (i / 16, i % 16), patternFromPreset (4)[static_cast<std::size_t> (i)]);

    auto* clear = tindertest::findButton (*editor, "CLEAR");
    ASSERT_NE (clear, nullptr);
    clear->onClick();
    for (int i = 0; i < kNumCells; ++i)
        ASSERT_EQ (value (i / 16, i % 16), 0);
    EXPECT_EQ (box.getText(), "Empty");
    EXPECT_EQ (processor.patternIndex.load(), 7);

    // A restored state names "Broken": the box follows at the next tick.
    DrumProcessor other;
    other.loadPattern (3);
    juce::MemoryBlock state;
    other.getStateInformation (state);
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    editor->timerCallback();
    EXPECT_EQ (box.getText(), "Broken");

    // An index past the table shows nothing, even one at the end of int's range.
    for (const int index : { 42, -5, std::numeric_limits<int>::max() })
    {
        processor.patternIndex = index;
        editor->timerCallback();
        EXPECT_EQ (box.getSelectedId(), 0) << index;
        EXPECT_TRUE (box.getText().isEmpty());
    }
}

TEST_F (DrumEditorTest, SequencerSwitchIsBoundAndExplainsItself)
{
    auto* button = tindertest::findButton (*editor, "SEQUENCER");
    ASSERT_NE (button, nullptr);
    EXPECT_TRUE (button->getToggleState());
    EXPECT_TRUE (button->getTooltip().startsWith ("On: plays the pattern"));
    button->setToggleState (false, juce::sendNotificationSync); // as a click does
    EXPECT_FALSE (processor.readKitSettings().sequencerOn);
    EXPECT_NE (findOne<juce::TooltipWindow> (*editor), nullptr);
}

TEST_F (DrumEditorTest, WindowKeepsTwoToOneWithinItsLimits)
{
    auto* panel = findOne<DrumEditor::Panel> (*editor);
    ASSERT_NE (panel, nullptr);
    editor->setSize (1800, 900);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 1200, 600));
    EXPECT_NEAR (panel->getTransform().mat00, 1.5f, 1e-6f);
    EXPECT_NEAR (panel->getTransform().mat11, 1.5f, 1e-6f);

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 2.0);
    EXPECT_EQ (constrainer->getMinimumWidth(), 600);
    EXPECT_EQ (constrainer->getMinimumHeight(), 300);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2400);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1200);
    EXPECT_TRUE (editor->isResizable());
}

TEST_F (DrumEditorTest, TimerRepaintsTheStepAndLampsAndTheImageMatchesADirectPaint)
{
    processor.loadPattern (1);
    processor.currentStep = 5;
    processor.activity[0] = 1.0f;
    editor->timerCallback();
    const auto cached = paintWhole (*editor);

    DrumProcessor otherProcessor;
    otherProcessor.loadPattern (1);
    otherProcessor.currentStep = 5;
    otherProcessor.activity[0] = 1.0f;
    DrumEditor direct (otherProcessor);
    direct.stopTimer();
    findOne<DrumEditor::Panel> (direct)->setCachedComponentImage (nullptr);
    EXPECT_LT (countDifferences (cached, paintWhole (direct), 8), 1200 * 600 / 2000);

    // The step moves on: the image, repainted only where the timer said, equals a full paint.
    processor.currentStep = 6;
    processor.activity[0] = 0.3f;
    editor->timerCallback();
    const auto moved = paintWhole (*editor);
    otherProcessor.currentStep = 6;
    otherProcessor.activity[0] = 0.3f;
    EXPECT_LT (countDifferences (moved, paintWhole (direct), 8), 1200 * 600 / 2000);
    EXPECT_GT (countDifferences (moved, cached), 0);
}

TEST_F (DrumEditorTest, CellsChangedBehindTheEditorShowAfterOneTick)
{
    paintWhole (*editor); // the panel's image is made
    // A host restores a state with another pattern while the window is open.
    DrumProcessor other;
    other.loadPattern (6);
    other.grid[3].store (2);
    juce::MemoryBlock state;
    other.getStateInformation (state);
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    editor->timerCallback();
    const auto shown = paintWhole (*editor);

    DrumEditor fresh (processor);
    fresh.stopTimer();
    // Equal but for the last bit of a few antialiased pixels at the repainted areas' edges.
    EXPECT_EQ (countDifferences (shown, paintWhole (fresh), 2), 0);
}

TEST_F (DrumEditorTest, SnapshotsWithARunningStepAndLitLamps)
{
    processor.loadPattern (1);
    processor.currentStep = 4;
    for (int v = 0; v < kNumDrumVoices; ++v)
        processor.activity[static_cast<std::size_t> (v)] = v % 3 == 0 ? 1.0f : 0.2f * static_cast<float> (v % 3);
    editor->selectVoice (2);
    editor->timerCallback();
    for (const float scale : { 0.5f, 1.0f, 2.0f })
    {
        editor->setSize (juce::roundToInt (1200.0f * scale), juce::roundToInt (600.0f * scale));
        const auto image = paintWhole (*editor);
        EXPECT_TRUE (tindertest::writePng (image, "drums-editor-" + juce::String (scale) + "x"));
    }
}
