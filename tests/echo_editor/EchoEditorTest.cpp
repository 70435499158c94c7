// The Echo's editor as a person sees and works it: layout, bindings, the time knob's dimming and
// drag rule, the lights and the tempo flash, the preset row, resizing, the cached face, and
// snapshots at two scales.
#include "Artefacts.h"
#include "DrawnFace.h"
#include "EditorProbe.h"
#include "EchoEditor.h"
#include "EchoParameters.h"
#include "pedal/Face.h"

#include "kit/DeviceImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
// The controls of the editor, found the way a person would: on its panel, by kind and text.
struct Controls
{
    // Collects the controls by walking the finished editor, so an editor must exist first and its
    // controls must not be rebuilt while this object is in use.
    explicit Controls (EchoEditor& e)
    {
        panel = tindertest::findOne<EchoEditor::Panel> (e);
        // The conditional picks which of the two pointers is assigned, so the order in which the
        // lights are found does not matter.
        for (auto* light : tindertest::findAll<EchoEditor::Light> (e))
            (light->pilotLamp ? pilotLamp : led) = light;
        footswitch = tindertest::findOne<EchoEditor::Footswitch> (e);
        for (auto* button : tindertest::findAll<juce::TextButton> (e))
            buttons[button->getButtonText()] = button;
        // The combo boxes have no text to tell them apart, so the preset box is known by its top
        // edge at y = 47. If the layout moves it, presetBox stays null and both boxes land in
        // syncBox.
        for (auto* box : tindertest::findAll<juce::ComboBox> (e))
            (box->getY() == 47 ? presetBox : syncBox) = box;
    }

    // at() throws for a text no button carries, so a renamed button fails the test instead of
    // giving a null reference.
    juce::TextButton& button (const char* text) { return *buttons.at (text); }

    // These pointers do not own anything; they are valid only as long as the editor, which is why
    // the tests declare the editor before the Controls.
    EchoEditor::Panel* panel = nullptr;
    EchoEditor::Light* pilotLamp = nullptr;
    EchoEditor::Light* led = nullptr;
    EchoEditor::Footswitch* footswitch = nullptr;
    std::map<juce::String, juce::TextButton*> buttons;
    juce::ComboBox* presetBox = nullptr;
    juce::ComboBox* syncBox = nullptr;
};

// Takes the value in the parameter's own units and normalises it, as setValueNotifyingHost expects
// 0 to 1. Notifying matters: it is how the attached controls learn of the change.
void setPlain (EchoProcessor& processor, const char* id, float plain)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// The raw value is already in plain units (9 for the tenth sync choice), so it needs no conversion
// back.
float plainValue (EchoProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

// At scale factor 1 an image pixel is one unit of the component, so the image is as large as the
// component is at that moment.
juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

constexpr float kAlphaStep = 1.0f / 255.0f; // components keep their alpha in eight bits
} // namespace

TEST (EchoEditorLayout, ControlsSitWhereTheLayoutPutsThem)
{
    EchoProcessor processor;
    EchoEditor editor (processor);
    Controls controls (editor);
    EXPECT_EQ (editor.getWidth(), 640);
    EXPECT_EQ (editor.getHeight(), 500);

    // The bounds are those in the panel's 640 x 500 design, before any transform; getBounds leaves
    // the enlargement out, so that is checked separately.
    struct KnobCase
    {
        const char* id;
        juce::Rectangle<int> bounds;
        bool enlarged;
    };
    const KnobCase knobs[] = {
        { "time", { 80, 113, 90, 110 }, true },     { "feedback", { 210, 113, 90, 110 }, true },
        { "tone", { 340, 113, 90, 110 }, true },    { "mix", { 470, 113, 90, 110 }, true },
        { "mode", { 40, 268, 104, 104 }, false },   { "wow", { 160, 268, 80, 104 }, false },
        { "width", { 250, 268, 80, 104 }, false },  { "output", { 340, 268, 80, 104 }, false },
    };
    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.id);
        auto* knob = editor.findKnob (k.id);
        ASSERT_NE (knob, nullptr);
        EXPECT_EQ (knob->getParentComponent(), controls.panel);
        EXPECT_EQ (knob->getBounds(), k.bounds);
        if (k.enlarged)
        {
            // 35 % larger about the knob's centre, which stays put.
            const auto centre = k.bounds.getCentre().toFloat();
            // For "time" the centre is (125, 168). Scaling about the origin would send its y to
            // 226.8, so the transform must also shift the knob back. Enlarged, it is 121.5 x 148.5
            // and spans y 93.75 to 242.25, clear of the lower row at 268 and of its neighbour 130
            // away.
            const auto t = knob->getTransform();
            EXPECT_FLOAT_EQ (t.mat00, 1.35f);
            EXPECT_FLOAT_EQ (t.mat11, 1.35f);
            auto moved = centre;
            t.transformPoint (moved.x, moved.y);
            EXPECT_NEAR (moved.x, centre.x, 1.0e-3f);
            // The four large knobs share one centre line: 113 + 110 / 2 = 168.
            EXPECT_NEAR (moved.y, 168.0f, 1.0e-3f);
        }
        else
        {
            EXPECT_TRUE (knob->getTransform().isIdentity());
        }
    }

    EXPECT_EQ (controls.syncBox->getBounds(), juce::Rectangle<int> (432, 290, 158, 26));
    EXPECT_EQ (controls.presetBox->getBounds(), juce::Rectangle<int> (430, 47, 132, 26));
    EXPECT_EQ (controls.button ("TAP").getBounds(), juce::Rectangle<int> (432, 328, 76, 30));
    EXPECT_EQ (controls.button ("HOLD").getBounds(), juce::Rectangle<int> (514, 328, 76, 30));
    EXPECT_EQ (controls.button ("<").getBounds(), juce::Rectangle<int> (398, 46, 28, 28));
    EXPECT_EQ (controls.button (">").getBounds(), juce::Rectangle<int> (566, 46, 28, 28));
    EXPECT_EQ (controls.footswitch->getBounds(), juce::Rectangle<int> (286, 394, 68, 68));
    EXPECT_EQ (controls.pilotLamp->getBounds(), juce::Rectangle<int> (150, 378, 100, 100));
    EXPECT_EQ (controls.led->getBounds(), juce::Rectangle<int> (572, 262, 20, 20));
    for (auto* light : { controls.pilotLamp, controls.led })
    {
        // Both flags start as true so that the call has to clear them for the test to pass.
        bool self = true, children = true;
        light->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children) << "lights let clicks through";
    }

    // A wrong count stops the test here, before the loop reads items and choices by index.
    ASSERT_EQ (controls.syncBox->getNumItems(), 14);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ (controls.syncBox->getItemText (i), echo::getSyncChoices()[i]);
    // Item ids are the choice index plus one, because a ComboBox uses id 0 for "nothing selected".
    EXPECT_EQ (controls.syncBox->getItemId (0), 1);
    ASSERT_EQ (controls.presetBox->getNumItems(), 8);
    EXPECT_EQ (controls.presetBox->getText(), "Slapback");

    EXPECT_EQ (editor.findKnob ("time")->slider.getTooltip(),
               "Delay time in ms. Dimmed while Sync follows the song tempo; turning it switches Sync to Free.");
    EXPECT_EQ (editor.findKnob ("feedback")->slider.getTooltip(),
               "Feedback. Past 10 the echoes grow on their own: turn Time for siren sweeps.");
    EXPECT_EQ (controls.syncBox->getTooltip(), "Free: Time knob sets the delay. A note value: the delay follows the song tempo.");
    EXPECT_EQ (controls.button ("TAP").getTooltip(), "Tap twice or more in time to set the delay.");
    EXPECT_EQ (controls.button ("HOLD").getTooltip(), "Loops the echoes you hear now, forever. New input is not recorded.");
    EXPECT_EQ (controls.footswitch->getTooltip(), "Bypass. Echoes already playing ring out.");
}

TEST (EchoEditorBindings, EveryControlMovesExactlyItsOwnParameter)
{
    EchoProcessor processor;
    EchoEditor editor (processor);
    Controls controls (editor);

    // Binds the processor once, so each use below names just the parameter that may move and the
    // gesture that moves it.
    const auto expectMovesOnly = [&processor] (const juce::String& id, const std::function<void()>& gesture) {
        tindertest::expectGestureMovesOnly (processor, id, gesture);
    };

    // Sync is Free in Slapback, so the time knob's drag rule has nothing to switch.
    for (const char* id : { "time", "feedback", "tone", "mix", "mode", "wow", "width", "output" })
    {
        auto& slider = editor.findKnob (id)->slider;
        expectMovesOnly (id, [&]
        {
            // Jumps to the end farther from the current value, so the gesture makes a real change
            // wherever the default lies. A slider already at its maximum would not move if sent
            // there. The synchronous notification has the parameter updated before the check.
            const bool nearTop = slider.getValue() > 0.5 * (slider.getMinimum() + slider.getMaximum());
            slider.setValue (nearTop ? slider.getMinimum() : slider.getMaximum(), juce::sendNotificationSync);
        });
        auto* parameter = processor.parameters.getParameter (id);
        // The other direction: the parameter moves and the slider has to follow. The tolerance is
        // a thousandth of the slider's range, which suits milliseconds as well as small ranges.
        parameter->setValueNotifyingHost (0.25f);
        EXPECT_NEAR (slider.getValue(), parameter->convertFrom0to1 (0.25f), 1.0e-3 * (slider.getMaximum() - slider.getMinimum()))
            << id;
    }

    auto& sync = *controls.syncBox;
    // Id 10 is the choice with index 9, since ids start at 1.
    expectMovesOnly ("sync", [&] { sync.setSelectedId (10, juce::sendNotificationSync); });
    EXPECT_FLOAT_EQ (plainValue (processor, "sync"), 9.0f) << "item 10 is 1/4";
    setPlain (processor, "sync", 12.0f);
    EXPECT_EQ (sync.getText(), "1 bar");

    auto& hold = controls.button ("HOLD");
    expectMovesOnly ("hold", [&] { hold.setToggleState (! hold.getToggleState(), juce::sendNotificationSync); });
    EXPECT_TRUE (hold.getToggleState());
    auto& footswitch = *controls.footswitch;
    expectMovesOnly ("bypass", [&] { footswitch.setToggleState (! footswitch.getToggleState(), juce::sendNotificationSync); });
    // Both values are sent so that a button which merely stays on, or stays off, cannot pass.
    for (const float value : { 1.0f, 0.0f })
    {
        processor.parameters.getParameter ("hold")->setValueNotifyingHost (value);
        processor.parameters.getParameter ("bypass")->setValueNotifyingHost (value);
        EXPECT_EQ (hold.getToggleState(), value > 0.5f);
        EXPECT_EQ (footswitch.getToggleState(), value > 0.5f);
    }

    // Two quick taps: Sync to Free and the time to their interval (a few ms, held at 5).
    setPlain (processor, "sync", 9.0f);
    // Starting at 700 ms makes the last check below meaningful: a time under 100 can only come
    // from the taps.
    setPlain (processor, "time", 700.0f);
    // Calling the handler directly needs no mouse events or message loop. The tap interval is then
    // the real time between the two calls, so the test sets only an upper limit and not an exact
    // value.
    controls.button ("TAP").onClick();
    EXPECT_FLOAT_EQ (plainValue (processor, "sync"), 9.0f) << "one tap changes nothing";
    controls.button ("TAP").onClick();
    EXPECT_FLOAT_EQ (plainValue (processor, "sync"), 0.0f);
    EXPECT_LT (plainValue (processor, "time"), 100.0f);
}

TEST (EchoEditorTimer, TheTimeKnobDimsWhileSyncedAndADragReturnsToFree)
{
    EchoProcessor processor;
    EchoEditor editor (processor);
    auto* time = editor.findKnob ("time");
    EXPECT_FLOAT_EQ (time->getAlpha(), 1.0f);

    setPlain (processor, "sync", 9.0f); // 1/4
    // The test calls the timer's callback itself, so one call is one tick and nothing has to wait
    // for real time.
    editor.timerCallback();
    // Half of 255 is 127.5, which eight bits cannot hold. The stored alpha is off by about 0.002,
    // within the step of about 0.0039.
    EXPECT_NEAR (time->getAlpha(), 0.5f, kAlphaStep);
    for (const char* other : { "feedback", "tone", "mix", "mode", "wow", "width", "output" })
        EXPECT_FLOAT_EQ (editor.findKnob (other)->getAlpha(), 1.0f) << other;

    // The drag starts: Sync goes to Free at once, and the knob's value takes over.
    time->slider.onDragStart();
    EXPECT_FLOAT_EQ (plainValue (processor, "sync"), 0.0f);
    editor.timerCallback();
    EXPECT_FLOAT_EQ (time->getAlpha(), 1.0f);

    // A drag while Free leaves Sync alone.
    time->slider.onDragStart();
    EXPECT_FLOAT_EQ (plainValue (processor, "sync"), 0.0f);
}

TEST (EchoEditorTimer, LightsAndTheTempoFlash)
{
    EchoProcessor processor;
    EchoEditor editor (processor);
    Controls controls (editor);
    // Before any tick the lamp already shows that the effect is on, while the LED waits for a
    // flash.
    EXPECT_FLOAT_EQ (controls.pilotLamp->level, 1.0f);
    EXPECT_FLOAT_EQ (controls.led->level, 0.0f);

    // A flash fades by 0.72 per tick, and the editor writes the faded value back.
    processor.tempoFlash = 1.0f;
    // The values are powers of 0.72: 0.72 squared is 0.5184 and cubed 0.373248. The first is 1
    // because a tick shows the flash as it finds it and fades it only afterwards, so a new flash
    // is seen at full strength.
    const float expected[] = { 1.0f, 0.72f, 0.5184f, 0.373248f };
    for (const float level : expected)
    {
        editor.timerCallback();
        EXPECT_NEAR (controls.led->level, level, 1.0e-6f);
        // tempoFlash is shared: the processor raises it and the editor lowers it. After the first
        // tick it holds 0.72, which the second tick then shows.
        EXPECT_NEAR (processor.tempoFlash.load(), 0.72f * level, 1.0e-6f);
    }

    // Bypassed, both lights go dark although the processor keeps flashing.
    setPlain (processor, "bypass", 1.0f);
    processor.tempoFlash = 1.0f;
    editor.timerCallback();
    EXPECT_FLOAT_EQ (controls.pilotLamp->level, 0.0f);
    EXPECT_FLOAT_EQ (controls.led->level, 0.0f);
    EXPECT_TRUE (controls.footswitch->getToggleState());

    setPlain (processor, "bypass", 0.0f);
    // Raised again so that the result does not depend on what the bypassed tick did to the
    // previous flash.
    processor.tempoFlash = 1.0f;
    editor.timerCallback();
    EXPECT_FLOAT_EQ (controls.pilotLamp->level, 1.0f);
    EXPECT_FLOAT_EQ (controls.led->level, 1.0f);

    // A broken value must not stick in the light.
    processor.tempoFlash = std::numeric_limits<float>::quiet_NaN();
    // NaN times 0.72 is still NaN, so fading alone would never bring the light back to zero.
    editor.timerCallback();
    EXPECT_FLOAT_EQ (controls.led->level, 0.0f);
}

TEST (EchoEditorPrograms, HostProgramChangesShowAfterOneTickWithoutASecondRecall)
{
    EchoProcessor processor;
    EchoEditor editor (processor);
    Controls controls (editor);
    EXPECT_EQ (controls.presetBox->getSelectedId(), 1);

    // The change comes through the processor, as from a host, so the box learns of it only from
    // the editor. Program 3 is item id 4.
    processor.setCurrentProgram (3);
    setPlain (processor, "feedback", 0.1f); // a recall would undo this
    editor.timerCallback();
    EXPECT_EQ (controls.presetBox->getSelectedId(), 4);
    EXPECT_EQ (controls.presetBox->getText(), "Ping-Pong Eighths");
    // The box has to be updated without running its own change handler, which would recall the
    // program and overwrite the 0.1. The second tick shows that a later refresh does not recall
    // either.
    editor.timerCallback();
    EXPECT_NEAR (plainValue (processor, "feedback"), 0.1f, 1.0e-4f);

    // Choosing in the box recalls.
    controls.presetBox->setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    // The feedback was 0.1 until now, so 0.85 shows that the preset's values were loaded and not
    // just its number.
    EXPECT_NEAR (plainValue (processor, "feedback"), 0.85f, 1.0e-4f);
}

TEST (EchoEditorPrograms, StepButtonsWrapAroundThePresets)
{
    struct Case
    {
        int start;
        const char* button;
        int expected;
    };
    // The first two cases wrap at the ends of the eight programs, from 0 back to 7 and from 7 on
    // to 0; the others are plain steps.
    const Case cases[] = { { 0, "<", 7 }, { 7, ">", 0 }, { 3, ">", 4 }, { 3, "<", 2 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.start) + " " + c.button);
        EchoProcessor processor;
        EchoEditor editor (processor);
        Controls controls (editor);
        processor.setCurrentProgram (c.start);
        // No tick comes between setting the program and the click, so the step must start from the
        // processor's program and not from what the box last showed. With 3 set, ">" has to give
        // 4.
        controls.button (c.button).onClick();
        EXPECT_EQ (processor.getCurrentProgram(), c.expected);
        editor.timerCallback();
        EXPECT_EQ (controls.presetBox->getText(), processor.getProgramName (c.expected));
    }

    // A restored program outside the list counts as program 0, so the steps start from there.
    EchoProcessor processor;
    EchoEditor editor (processor);
    Controls controls (editor);
    juce::MemoryBlock blob;
    // Packs the XML into the binary form JUCE uses for saved state. It holds the program number
    // alone, without parameter values.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (R"(<ECHO program="2147483647"/>)"), blob);
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    editor.timerCallback();
    EXPECT_EQ (controls.presetBox->getSelectedId(), 1);
    // From program 0 a step forward gives 1. Had the stored number been kept, adding one to it
    // would overflow an int.
    controls.button (">").onClick();
    EXPECT_EQ (processor.getCurrentProgram(), 1);
}

TEST (EchoEditorLayout, ResizingScalesThePanelWithinItsLimits)
{
    EchoProcessor processor;
    EchoEditor editor (processor);
    Controls controls (editor);
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_TRUE (editor.isResizable());
    // The limits are half and twice the 640 x 500 design, and both have its ratio of 640 / 500 =
    // 1.28, so the size limits and the fixed ratio never contradict each other.
    EXPECT_EQ (constrainer->getMinimumWidth(), 320);
    EXPECT_EQ (constrainer->getMinimumHeight(), 250);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1280);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1000);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1.28);

    struct Case
    {
        int width, height;
        float scale;
    };
    // The scale is the smaller of width / 640 and height / 500. The last case breaks the ratio on
    // purpose, which setSize allows because it does not consult the constrainer: 1280 x 750 gives
    // 2 and 1.5, so 1.5 is used and the panel still fits.
    for (const auto& c : { Case { 1280, 1000, 2.0f }, Case { 320, 250, 0.5f }, Case { 960, 750, 1.5f }, Case { 1280, 750, 1.5f } })
    {
        editor.setSize (c.width, c.height);
        // The panel keeps its design bounds and only its transform changes, so the control
        // positions hold at any editor size.
        EXPECT_EQ (controls.panel->getBounds(), juce::Rectangle<int> (0, 0, 640, 500));
        EXPECT_FLOAT_EQ (controls.panel->getTransform().mat00, c.scale) << c.width << " x " << c.height;
        EXPECT_FLOAT_EQ (controls.panel->getTransform().mat11, c.scale) << c.width << " x " << c.height;
    }
}

TEST (EchoFace, ThePedalFaceWithTheEchosTextsAndProportions)
{
    const auto style = EchoEditor::Panel::faceStyle();
    EXPECT_EQ (style.designWidth, 640);
    EXPECT_EQ (style.designHeight, 500);
    EXPECT_EQ (style.numSpecks, 900);
    EXPECT_EQ (style.title, "TINDERVALE ECHO");
    EXPECT_EQ (style.titleWidth, 340.0f);
    EXPECT_EQ (style.subtitle, "ANALOG  /  TAPE  /  CLEAN  /  PING-PONG DELAY");
    EXPECT_EQ (style.subtitleWidth, 340.0f);
    EXPECT_EQ (style.sectionLabel, "SYNC");
    EXPECT_EQ (style.sectionLabelArea, juce::Rectangle<float> (432.0f, 266.0f, 132.0f, 14.0f));

    // The SYNC label is printed above the selector: its engraved letters show against the plate.
    const auto face = tindertest::drawnFace (style);
    auto unlabelled = style;
    // An empty area leaves the label out while the rest of the style is unchanged, so any pixel
    // that differs belongs to the label. This relies on the face, with its specks, being drawn the
    // same way each time.
    unlabelled.sectionLabelArea = {};
    const auto without = tindertest::drawnFace (unlabelled);
    int changed = 0, outside = 0;
    // The rectangle is the label's area grown by 2 pixels on each side, which leaves room for soft
    // letter edges. Differences are counted inside and outside it separately.
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 640; ++x)
            if (face.getPixelAt (x, y) != without.getPixelAt (x, y))
                ++(juce::Rectangle<int> (430, 264, 136, 18).contains (x, y) ? changed : outside);
    // More than 40 changed pixels means that letters were really drawn; none may fall outside the
    // area.
    EXPECT_GT (changed, 40);
    EXPECT_EQ (outside, 0);
}

TEST (EchoFace, CachedSoTheLightsRepaintWithoutRedrawingTheFace)
{
    tinderui::releaseSharedLayers(); // so that this editor is the one that renders the shared face
    EchoProcessor processor;
    EchoEditor editor (processor);
    Controls controls (editor);
    auto image = tindertest::paintWhole (editor);
    EXPECT_EQ (controls.panel->getFaceRenders(), 1);

    // The LED flashes and fades, the lamp goes out and on: each repaint is a copy of the face.
    const auto ledArea = editor.getLocalArea (controls.led, controls.led->getLocalBounds());
    for (int tick = 0; tick < 10; ++tick)
    {
        // Ticks 0, 3, 6 and 9 start a new flash. On the others the stored value is written back
        // unchanged, so the fade from the last tick goes on.
        processor.tempoFlash = tick % 3 == 0 ? 1.0f : processor.tempoFlash.load();
        setPlain (processor, "bypass", tick == 5 ? 1.0f : 0.0f);
        editor.timerCallback();
        juce::Graphics g (image);
        // Limits the painting to the LED, as a repaint of that light alone would. The lamp lies
        // outside this region and is covered by the full repaint after the loop.
        g.reduceClipRegion (ledArea);
        editor.paintEntireComponent (g, true);
    }
    tindertest::paintWhole (editor);
    EXPECT_EQ (controls.panel->getFaceRenders(), 1);

    // The cached copy is the face itself.
    const auto direct = tindertest::drawnFace (EchoEditor::Panel::faceStyle());
    // Same size as the design, so the two faces can be compared pixel by pixel without resampling.
    juce::Image cached (juce::Image::RGB, 640, 500, true);
    {
        juce::Graphics g (cached);
        // Calling paint directly draws the panel without its child components, so no knob or light
        // covers the face. The enclosing block ends the Graphics before the image is read.
        controls.panel->paint (g);
    }
    EXPECT_EQ (tindertest::countDifferences (direct, cached), 0);
}

TEST (EchoEditorSnapshots, AtScalesOneAndTwoAndBypassed)
{
    EchoProcessor processor;
    EchoEditor editor (processor);
    // A full flash followed by one tick leaves the LED at level 1, so it is lit in the first two
    // snapshots and can be compared with the dark one later.
    processor.tempoFlash = 1.0f;
    editor.timerCallback();

    const auto one = snapshot (editor);
    EXPECT_EQ (one.getWidth(), 640);
    EXPECT_TRUE (tindertest::writePng (one, "echo_editor_scale1"));

    editor.setSize (1280, 1000);
    const auto two = snapshot (editor);
    EXPECT_EQ (two.getWidth(), 1280);
    EXPECT_TRUE (tindertest::writePng (two, "echo_editor_scale2"));

    // Scale 2 is the same face, twice as fine: its average over 2 x 2 blocks is close to scale 1.
    const auto halved = two.rescaled (640, 500, juce::Graphics::mediumResamplingQuality);
    long long differing = 0;
    // Only clear differences count, above 0.25 in brightness, since finer edges differ a little
    // anyway. Up to 6400 pixels, 2 % of the face, may do so.
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 640; ++x)
            differing += std::abs (one.getPixelAt (x, y).getBrightness() - halved.getPixelAt (x, y).getBrightness()) > 0.25f;
    EXPECT_LT (differing, 640 * 500 / 50);

    // Back to the design size, so the areas compared below cover the same spots in both images.
    editor.setSize (640, 500);
    setPlain (processor, "bypass", 1.0f);
    // The lights change level on a tick, so one is needed between the bypass and the snapshot.
    editor.timerCallback();
    const auto bypassed = snapshot (editor);
    EXPECT_TRUE (tindertest::writePng (bypassed, "echo_editor_bypassed"));
    // Averages over an area so that single pixels, such as specks or edges, do not decide the
    // result. The area must not be empty, as its size is the divisor.
    auto brightness = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        float sum = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                sum += image.getPixelAt (x, y).getBrightness();
        return sum / static_cast<float> (area.getWidth() * area.getHeight());
    };
    // Each area is centred on its light: the lamp's bounds have their centre at (200, 428) and the
    // LED's at (582, 272).
    EXPECT_LT (brightness (bypassed, { 190, 418, 20, 20 }), brightness (one, { 190, 418, 20, 20 }) - 0.1f) << "the lamp";
    EXPECT_LT (brightness (bypassed, { 578, 268, 8, 8 }), brightness (one, { 578, 268, 8, 8 }) - 0.1f) << "the LED";
    // The top 250 rows contain neither light, as the LED starts at y = 262 and the lamp at 378.
    // Bypassing must not make that part brighter on average by 0.01 or more.
    EXPECT_LT (brightness (bypassed, { 0, 0, 640, 250 }) - brightness (one, { 0, 0, 640, 250 }), 0.01f);
}
