// Pulse's editor, tested headless: controls are found in the component tree, the timer is driven
// by calling timerCallback, mouse gestures are handed to the drag area directly and the drag
// itself goes to a stand-in that records what the system's drag and drop would have been given.
#include "PulseEditor.h"
#include "PulseProcessor.h"

#include "Artefacts.h"
#include "EditorProbe.h"
#include "PianoRoll.h"
#include "kit/DeviceImage.h"
#include "kit/Knob.h"
#include "kit/Palette.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace
{
using tindertest::countDifferences;
using tindertest::findAll;
using tindertest::findOne;
using tindertest::paintWhole;

// A press at `from` that has moved to `to`.
juce::MouseEvent dragEvent (juce::Component& component, juce::Point<float> from, juce::Point<float> to)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), to,
             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, from, now, 1, from != to };
}

// Points the temporary folder, where clips are written, at a folder of this test's own, so tests
// running side by side never see each other's clips.
class PrivateTemporaryFolder
{
public:
    PrivateTemporaryFolder()
    {
        const char* previous = std::getenv ("TMPDIR");
        if (previous != nullptr)
            saved = previous;
        hadOne = previous != nullptr;
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("pulse-editor-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        folder.createDirectory();
        setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~PrivateTemporaryFolder()
    {
        if (hadOne)
            setenv ("TMPDIR", saved.toRawUTF8(), 1);
        else
            unsetenv ("TMPDIR");
        folder.deleteRecursively();
    }

    juce::File folder;

private:
    juce::String saved;
    bool hadOne = false;
};

// What the drag area handed to the system's drag and drop.
struct DragRecord
{
    int calls = 0;
    juce::StringArray files;
    std::function<void()> onFinished;
    bool accept = true; // whether the drag "starts"
};

class PulseEditorTest : public ::testing::Test
{
protected:
    PrivateTemporaryFolder temporary;
    PulseProcessor processor;
    std::unique_ptr<PulseEditor> editor = std::make_unique<PulseEditor> (processor);
    DragRecord drags;

    void SetUp() override
    {
        processor.prepareToPlay (48000.0, 512);
        dragArea().startDrag = [this] (const juce::StringArray& files, std::function<void()> onFinished)
        {
            ++drags.calls;
            drags.files = files;
            drags.onFinished = std::move (onFinished);
            return drags.accept;
        };
    }

    PulseEditor::Panel& panel() { return *findOne<PulseEditor::Panel> (*editor); }
    PulseEditor::Display& display() { return *findOne<PulseEditor::Display> (*editor); }
    PulseEditor::DragMidi& dragArea() { return *findOne<PulseEditor::DragMidi> (*editor); }
    juce::ComboBox& barsBox() { return *findOne<juce::ComboBox> (*editor); }

    juce::TextButton& button (const juce::String& text)
    {
        auto* found = tindertest::findButton (*editor, text);
        if (found == nullptr)
            throw std::runtime_error ("no button " + text.toStdString());
        return *found;
    }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameters.getParameter (id); }
    int seed() { return (int) processor.parameters.getRawParameterValue ("seed")->load(); }
    void setSeed (int value) { parameter ("seed").setValueNotifyingHost (parameter ("seed").convertTo0to1 ((float) value)); }

    void ticks (int count)
    {
        for (int i = 0; i < count; ++i)
            editor->timerCallback();
    }

    // One block without a host: the processor regenerates a changed pattern and publishes it.
    void processBlock()
    {
        juce::AudioBuffer<float> audio (2, 512);
        juce::MidiBuffer midi;
        processor.processBlock (audio, midi);
    }

    // A press in the drag area that travels `distance` pixels to the right, in steps of one.
    void dragBy (int distance, bool release = true)
    {
        auto& area = dragArea();
        const juce::Point<float> start (20.0f, 15.0f);
        for (int d = 1; d <= distance; ++d)
            area.mouseDrag (dragEvent (area, start, start + juce::Point<float> ((float) d, 0.0f)));
        if (release)
            area.mouseUp (dragEvent (area, start, start + juce::Point<float> ((float) distance, 0.0f)));
    }

    // The clip a drag offered, read back.
    std::unique_ptr<juce::MidiFile> draggedClip()
    {
        if (drags.files.size() != 1)
            return nullptr;
        const juce::URL url (drags.files[0]);
        if (! url.isLocalFile())
            return nullptr;
        juce::FileInputStream in (url.getLocalFile());
        auto clip = std::make_unique<juce::MidiFile>();
        if (! in.openedOk() || ! clip->readFrom (in))
            return nullptr;
        return clip;
    }

    juce::Image paintDisplay()
    {
        auto& d = display();
        juce::Image image (juce::Image::ARGB, d.getWidth(), d.getHeight(), true);
        juce::Graphics g (image);
        d.paint (g);
        return image;
    }

    // What the display should show: the processor's published state painted as a plain record.
    juce::Image paintPublishedState()
    {
        pulse::PianoRollFrame frame;
        frame.pattern = processor.displayPattern;
        frame.performance = processor.getPerformanceSnapshot();
        frame.seed = processor.getPatternSnapshot().seed;
        frame.playing = processor.playing.load();
        frame.currentStep = processor.currentStep.load();
        frame.currentChord = processor.currentChord.load();
        juce::Image image (juce::Image::ARGB, 1008, 190, true);
        juce::Graphics g (image);
        pulse::drawPianoRoll (g, 1008.0f, 190.0f, frame);
        return image;
    }

    std::vector<double> knobValues()
    {
        std::vector<double> values;
        for (auto* knob : findAll<tinderui::Knob> (*editor))
            values.push_back (knob->slider.getValue());
        return values;
    }
};
} // namespace

TEST_F (PulseEditorTest, TheProcessorCreatesThisEditor)
{
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    EXPECT_NE (dynamic_cast<PulseEditor*> (created.get()), nullptr);
}

TEST_F (PulseEditorTest, EveryKnobMovesExactlyItsOwnParameterAndSitsInItsCell)
{
    using Style = tinderui::Knob::Style;
    struct Case
    {
        const char* id;
        const char* caption;
        int style;
        juce::StringArray labels;
        int column;
        int y;
    };
    const Case cases[] = {
        // The key knob names only the natural notes.
        { "key", "Key", Style::choices, { "C", "", "D", "", "E", "F", "", "G", "", "A", "", "B" }, 0, 300 },
        { "scale", "Scale", Style::choices, { "MIN", "HMN", "PHR", "DOR", "PNT", "PHD", "MAJ" }, 1, 300 },
        { "octave", "Octave", Style::minMax, {}, 2, 300 },
        { "range", "Range", Style::choices, { "1", "2", "3" }, 3, 300 },
        { "progression", "Chords", Style::choices, { "OFF", "1", "2", "3", "4", "5", "6" }, 4, 300 },
        { "steps", "Steps", Style::minMax, {}, 5, 300 },
        { "rate", "Rate", Style::choices, { "1/8", "1/16", "T", "1/32" }, 6, 300 },
        { "gate", "Gate", Style::numbered, {}, 7, 300 },
        { "swing", "Swing", Style::numbered, {}, 8, 300 },
        { "velocity", "Velocity", Style::minMax, {}, 9, 300 },
        { "density", "Density", Style::numbered, {}, 0, 434 },
        { "contour", "Contour", Style::numbered, {}, 1, 434 },
        { "repetition", "Repetition", Style::numbered, {}, 2, 434 },
        { "octaveJump", "Oct Jumps", Style::numbered, {}, 3, 434 },
        { "ties", "Ties", Style::numbered, {}, 4, 434 },
        { "slide", "Slide", Style::numbered, {}, 5, 434 },
        { "accent", "Accent", Style::numbered, {}, 6, 434 },
        { "mutate", "Mutate", Style::numbered, {}, 7, 434 },
        { "seed", "Seed", Style::minMax, {}, 8, 434 },
        { "follow", "MIDI In", Style::choices, { "OFF", "TRNS", "HOLD" }, 9, 434 },
    };

    const auto knobs = findAll<tinderui::Knob> (*editor);
    ASSERT_EQ (knobs.size(), 20u);
    ASSERT_EQ (processor.getParameters().size(), 20);

    std::set<tinderui::Knob*> owners;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& p = parameter (c.id);
        const float original = p.getValue();
        const auto before = knobValues();
        p.setValueNotifyingHost (original < 0.5f ? 1.0f : 0.0f);
        const auto after = knobValues();
        p.setValueNotifyingHost (original);

        std::vector<size_t> moved;
        for (size_t i = 0; i < before.size(); ++i)
            if (before[i] != after[i])
                moved.push_back (i);
        ASSERT_EQ (moved.size(), 1u);

        auto* knob = knobs[moved.front()];
        EXPECT_TRUE (owners.insert (knob).second) << "two parameters drive one knob";
        EXPECT_EQ (knob->getCaption(), juce::String (c.caption));
        EXPECT_EQ (knob->getStyle(), c.style);
        EXPECT_EQ (knob->getChoiceLabels(), c.labels);
        EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (c.column * 100 + 48, c.y, 96, 104));
        EXPECT_EQ (knob->getParentComponent(), &panel());

        // And turning the knob moves that parameter, no other.
        std::map<juce::String, float> values;
        for (auto* other : processor.getParameters())
            values[dynamic_cast<juce::RangedAudioParameter*> (other)->getParameterID()] = other->getValue();
        knob->slider.setValue (knob->slider.getMaximum() == knob->slider.getValue() ? knob->slider.getMinimum()
                                                                                     : knob->slider.getMaximum(),
                               juce::sendNotificationSync);
        for (auto* other : processor.getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (other)->getParameterID();
            if (id == c.id)
                EXPECT_NE (other->getValue(), values[id]);
            else
                EXPECT_EQ (other->getValue(), values[id]) << id << " moved with the knob";
        }
        p.setValueNotifyingHost (original);
    }
}

TEST_F (PulseEditorTest, ControlsAndDisplaySitWhereTheFaceExpectsThem)
{
    EXPECT_EQ (display().getBounds(), juce::Rectangle<int> (46, 76, 1008, 190));
    EXPECT_EQ (dragArea().getBounds(), juce::Rectangle<int> (904, 16, 150, 30));
    EXPECT_EQ (barsBox().getBounds(), juce::Rectangle<int> (816, 19, 80, 24));
    EXPECT_EQ (button (">").getBounds(), juce::Rectangle<int> (770, 18, 30, 26));
    EXPECT_EQ (button ("NEW MELODY").getBounds(), juce::Rectangle<int> (646, 18, 120, 26));
    EXPECT_EQ (button ("<").getBounds(), juce::Rectangle<int> (612, 18, 30, 26));
    EXPECT_EQ (button ("NEW MELODY").getTooltip(), "Roll a new seed: a fresh melody with the same character settings");

    for (juce::Component* c : std::initializer_list<juce::Component*> { &display(), &dragArea(), &barsBox(), &button ("<"),
                                                                        &button ("NEW MELODY"), &button (">") })
        EXPECT_EQ (c->getParentComponent(), &panel());
    EXPECT_EQ (dragArea().getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
}

TEST_F (PulseEditorTest, SeedButtonsStepAndWrapRoundTheSeedRange)
{
    struct Case
    {
        const char* button;
        int from;
        int expected;
    };
    const Case cases[] = {
        { "<", 1, 9999 }, { "<", 2, 1 },    { "<", 5000, 4999 }, { "<", 9999, 9998 },
        { ">", 9999, 1 }, { ">", 9998, 9999 }, { ">", 1, 2 },    { ">", 41, 42 },
    };
    const auto otherValues = [this]
    {
        std::vector<float> values;
        for (auto* p : processor.getParameters())
            if (dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID() != "seed")
                values.push_back (p->getValue());
        return values;
    };
    const auto others = otherValues();

    for (const auto& c : cases)
    {
        setSeed (c.from);
        ASSERT_EQ (seed(), c.from);
        button (c.button).onClick();
        EXPECT_EQ (seed(), c.expected) << c.button << " at " << c.from;
    }
    EXPECT_EQ (otherValues(), others) << "the seed buttons move the seed alone";

    std::set<int> seeds;
    for (int i = 0; i < 300; ++i)
    {
        button ("NEW MELODY").onClick();
        ASSERT_GE (seed(), 1);
        ASSERT_LE (seed(), 9999);
        seeds.insert (seed());
    }
    EXPECT_GT (seeds.size(), 250u) << "a new melody is a fresh seed each time";
    EXPECT_EQ (otherValues(), others);
}

TEST_F (PulseEditorTest, BarsSelectorSetsTheLengthOfTheDraggedClip)
{
    EXPECT_EQ (barsBox().getSelectedId(), 3);
    EXPECT_EQ (barsBox().getText(), "4 bars");

    struct Case
    {
        int itemId; // 0: the selector untouched
        int bars;
    };
    for (const auto& c : { Case { 0, 4 }, Case { 1, 1 }, Case { 2, 2 }, Case { 4, 8 }, Case { 3, 4 } })
    {
        SCOPED_TRACE (c.itemId);
        if (c.itemId != 0)
            barsBox().setSelectedId (c.itemId, juce::sendNotificationSync);
        EXPECT_EQ ((int) dragArea().getProperties()["bars"], c.bars);

        drags = {};
        dragBy (10);
        ASSERT_EQ (drags.calls, 1);
        auto clip = draggedClip();
        ASSERT_NE (clip, nullptr);
        ASSERT_EQ (clip->getNumTracks(), 2);
        EXPECT_EQ (clip->getTrack (1)->getEndTime(), c.bars * 3840.0);
    }
}

TEST_F (PulseEditorTest, ADragWritesOneClipPerGestureOnceItPassesTheThreshold)
{
    // A click, or a travel of up to five pixels, writes nothing.
    dragBy (0);
    dragBy (5);
    EXPECT_EQ (drags.calls, 0);
    EXPECT_FALSE (dragArea().isDragging());
    EXPECT_EQ (temporary.folder.findChildFiles (juce::File::findFiles, true, "*.mid").size(), 0);

    // The sixth pixel starts the drag; the rest of the gesture writes nothing more.
    dragBy (30, false);
    EXPECT_EQ (drags.calls, 1);
    EXPECT_TRUE (dragArea().isDragging());
    const auto clips = temporary.folder.findChildFiles (juce::File::findFiles, true, "*.mid");
    ASSERT_EQ (clips.size(), 1);
    EXPECT_EQ (clips[0].getFileName(), "Pulse A Minor seed1.mid");
    EXPECT_TRUE (clips[0].deleteFile());

    // The file goes to the drag as a file URL, which keeps the spaces of its name safe.
    ASSERT_EQ (drags.files.size(), 1);
    EXPECT_TRUE (drags.files[0].startsWith ("file:///"));
    EXPECT_TRUE (drags.files[0].endsWith ("Pulse%20A%20Minor%20seed1.mid"));
    EXPECT_EQ (juce::URL (drags.files[0]).getLocalFile(), clips[0]);

    // The drag ending clears the dragging state, but the same press still writes nothing.
    drags.onFinished();
    EXPECT_FALSE (dragArea().isDragging());
    dragBy (40, false);
    EXPECT_EQ (drags.calls, 1);
    EXPECT_FALSE (clips[0].exists());

    // Releasing ends the gesture; the next one writes again.
    dragArea().mouseUp (dragEvent (dragArea(), {}, {}));
    dragBy (8);
    EXPECT_EQ (drags.calls, 2);
    EXPECT_TRUE (clips[0].existsAsFile());
}

TEST_F (PulseEditorTest, ADragThatCannotStartClearsTheDraggingStateAtOnce)
{
    drags.accept = false;
    dragBy (10, false);
    EXPECT_EQ (drags.calls, 1);
    EXPECT_FALSE (dragArea().isDragging());
    dragBy (20, false);
    EXPECT_EQ (drags.calls, 1) << "one try per gesture";
    dragArea().mouseUp (dragEvent (dragArea(), {}, {}));

    // Without a stand-in no drag starts either (a headless run has no window to drag from).
    dragArea().startDrag = nullptr;
    dragBy (10, false);
    EXPECT_FALSE (dragArea().isDragging());
}

TEST_F (PulseEditorTest, AClipThatCannotBeWrittenStartsNoDrag)
{
    // A plain file where the clip folder's parent should be: no folder can be made there.
    const auto blocked = temporary.folder.getChildFile ("not-a-folder");
    ASSERT_TRUE (blocked.replaceWithText ("x"));
    setenv ("TMPDIR", blocked.getFullPathName().toRawUTF8(), 1);

    dragBy (10, false);
    EXPECT_EQ (drags.calls, 0);
    EXPECT_FALSE (dragArea().isDragging());
}

TEST_F (PulseEditorTest, ClosingTheEditorDuringADragIsSafe)
{
    dragBy (10, false);
    ASSERT_EQ (drags.calls, 1);
    ASSERT_TRUE (dragArea().isDragging());

    auto onFinished = drags.onFinished;
    editor.reset();
    onFinished(); // the system's drag ends after the window has gone

    // A new window works as before.
    editor = std::make_unique<PulseEditor> (processor);
    EXPECT_FALSE (dragArea().isDragging());
}

TEST_F (PulseEditorTest, DragAreaLightsWhileDragging)
{
    auto& area = dragArea();
    const auto paintArea = [&]
    {
        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics g (image);
        area.paint (g);
        return image;
    };
    const auto idle = paintArea();
    dragBy (10, false);
    const auto lit = paintArea();

    // A corner of the body, clear of the outline and the text: dark at rest, amber while dragging.
    EXPECT_EQ (idle.getPixelAt (6, 6), juce::Colour (0xff2a2725));
    EXPECT_EQ (lit.getPixelAt (6, 6), tinderui::Palette::amber);
}

TEST_F (PulseEditorTest, DisplayShowsTheProcessorsDisplayPattern)
{
    // Before any block: the pattern the processor made in its constructor, no step, no bracket.
    EXPECT_EQ (countDifferences (paintDisplay(), paintPublishedState()), 0);

    // While the transport runs: the published step and chord.
    processor.playing = true;
    processor.currentStep = 6;
    processor.currentChord = 2;
    const auto running = paintDisplay();
    EXPECT_EQ (countDifferences (running, paintPublishedState()), 0);

    // Two paints of the same state are the same pixels.
    EXPECT_EQ (countDifferences (running, paintDisplay()), 0);
}

TEST_F (PulseEditorTest, HostChangesShowAfterOneTick)
{
    // The roll as the window shows it, at the window's scale of 1.
    const auto roll = [] (const juce::Image& window) { return window.getClippedImage ({ 46, 76, 1008, 190 }); };
    paintWhole (*editor); // the panel's image is made
    const auto before = paintWhole (*editor);

    setSeed (1234);
    processBlock(); // the processor regenerates and publishes the new pattern
    EXPECT_EQ (countDifferences (roll (paintWhole (*editor)), roll (before)), 0) << "the roll waits for the timer";

    ticks (1);
    const auto after = paintWhole (*editor);
    EXPECT_GT (countDifferences (roll (after), roll (before)), 1000);

    // And what it shows is the processor's new pattern, as a fresh window would show it.
    PulseEditor fresh (processor);
    EXPECT_EQ (countDifferences (after, paintWhole (fresh)), 0);

    // A playing setting needs no block: the roll reads the key, scale and chords when it paints.
    auto& key = parameter ("key");
    key.setValueNotifyingHost (key.convertTo0to1 (2.0f)); // D
    ticks (1);
    const auto inD = paintWhole (*editor);
    EXPECT_GT (countDifferences (roll (inD), roll (after)), 0);
    PulseEditor freshInD (processor);
    EXPECT_EQ (countDifferences (roll (inD), roll (paintWhole (freshInD))), 0);
}

TEST_F (PulseEditorTest, WindowKeepsItsLimitsAndAspect)
{
    EXPECT_EQ (editor->getWidth(), 1100);
    EXPECT_EQ (editor->getHeight(), 548);
    tindertest::expectResizeLimits (*editor, { 550, 274, 2200, 1096, 1100.0 / 548.0 });
}

TEST_F (PulseEditorTest, FaceScalesUniformlyFromTheTopLeft)
{
    struct Case
    {
        int width;
        int height;
        float scale;
    };
    const Case cases[] = {
        { 1100, 548, 1.0f }, { 550, 274, 0.5f }, { 2200, 1096, 2.0f },
        { 1100, 900, 1.0f }, // too tall: the width decides
        { 2000, 548, 1.0f }, // too wide: the height decides
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        editor->setSize (c.width, c.height);
        tindertest::expectUniformScale (panel(), { 0, 0, 1100, 548 }, c.scale);
    }
}

TEST_F (PulseEditorTest, PaintsAreDeterministic)
{
    processor.playing = true;
    processor.currentStep = 4;
    const auto first = paintWhole (*editor);
    EXPECT_EQ (countDifferences (first, paintWhole (*editor)), 0);

    PulseProcessor otherProcessor;
    otherProcessor.playing = true;
    otherProcessor.currentStep = 4;
    PulseEditor other (otherProcessor);
    EXPECT_EQ (countDifferences (first, paintWhole (other)), 0) << "a fresh window paints the same face";
}

TEST_F (PulseEditorTest, KeepingTheFaceAsImagesDoesNotChangeItsLook)
{
    PulseProcessor otherProcessor;
    PulseEditor direct (otherProcessor);
    ASSERT_NE (panel().getCachedComponentImage(), nullptr);
    findOne<PulseEditor::Panel> (direct)->setCachedComponentImage (nullptr);

    for (const auto& size : { juce::Point<int> (1100, 548), juce::Point<int> (700, 349), juce::Point<int> (2200, 1096) })
    {
        SCOPED_TRACE (size.toString());
        editor->setSize (size.x, size.y);
        direct.setSize (size.x, size.y);
        EXPECT_LT (countDifferences (paintWhole (*editor), paintWhole (direct), 8), size.x * size.y / 2000);
    }
}

TEST_F (PulseEditorTest, SnapshotsWithAPatternAndARunningStep)
{
    // A melody in the second bar of "i VI III VII", its first note past the first beat sounding.
    setSeed (7);
    processBlock();
    int sounding = 4;
    while (sounding < 15 && ! processor.displayPattern.steps[(size_t) sounding].on)
        ++sounding;
    processor.playing = true;
    processor.currentStep = sounding;
    processor.currentChord = 1;
    ticks (1);

    for (const int scale : { 1, 2 })
    {
        editor->setSize (1100 * scale, 548 * scale);
        const auto image = paintWhole (*editor);
        EXPECT_TRUE (tindertest::writePng (image, "pulse-editor-" + juce::String (scale) + "x"));
    }
}
