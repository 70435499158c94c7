// The synthesizer's editor, tested headless: controls are found in the component tree, the timer
// is driven by calling timerCallback, and the face is painted into images.
#include "TindervaleEditor.h"
#include "TindervaleProcessor.h"

#include "Artefacts.h"
#include "EditorProbe.h"
#include "kit/DeviceImage.h"
#include "kit/Knob.h"
#include "kit/Palette.h"
#include "kit/PanelDrawing.h"
#include "kit/ToggleSwitch.h"
#include "kit/VUMeter.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace
{
using tindertest::countDifferences;
using tindertest::findAll;
using tindertest::findOne;
using tindertest::paintWhole;

float meterCoefficient()
{
    return 1.0f - std::exp (-1.0f / 1.95f);
}

class SynthEditorTest : public ::testing::Test
{
protected:
    TindervaleProcessor processor;
    std::unique_ptr<TindervaleEditor> editor = std::make_unique<TindervaleEditor> (processor);

    TindervaleEditor::Panel& panel() { return *findOne<TindervaleEditor::Panel> (*editor); }
    juce::ComboBox& presetBox() { return *findOne<juce::ComboBox> (*editor); }
    tinderui::VUMeter& meter() { return *findOne<tinderui::VUMeter> (*editor); }

    // What every control of the face shows: knob values, then switch states.
    std::vector<double> controlValues()
    {
        std::vector<double> values;
        for (auto* knob : findAll<tinderui::Knob> (*editor))
            values.push_back (knob->slider.getValue());
        for (auto* toggle : findAll<tinderui::ToggleSwitch> (*editor))
            values.push_back (toggle->getToggleState() ? 1.0 : 0.0);
        return values;
    }

    std::vector<juce::Component*> controls()
    {
        std::vector<juce::Component*> all;
        for (auto* knob : findAll<tinderui::Knob> (*editor))
            all.push_back (knob);
        for (auto* toggle : findAll<tinderui::ToggleSwitch> (*editor))
            all.push_back (toggle);
        return all;
    }

    // The indices (into controls()) of the controls that follow the parameter.
    std::vector<size_t> controlsMovedBy (juce::RangedAudioParameter& parameter)
    {
        return tindertest::valuesMovedBy (parameter, [this] { return controlValues(); });
    }

    juce::Component* controlFor (const juce::String& parameterID)
    {
        auto* parameter = processor.parameters.getParameter (parameterID);
        if (parameter == nullptr)
            return nullptr;
        const auto moved = controlsMovedBy (*parameter);
        return moved.size() == 1 ? controls()[moved.front()] : nullptr;
    }

    void ticks (int count)
    {
        for (int i = 0; i < count; ++i)
            editor->timerCallback();
    }

    void restoreStateWithProgram (int program)
    {
        tindertest::restoreEditedState (processor, [program] (juce::XmlElement& xml) { xml.setAttribute ("program", program); });
    }
};

TEST_F (SynthEditorTest, TheProcessorCreatesThisEditor)
{
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    EXPECT_NE (dynamic_cast<TindervaleEditor*> (created.get()), nullptr);
}

TEST_F (SynthEditorTest, EveryParameterMovesExactlyOneControlOfItsOwn)
{
    const auto all = controls();
    std::map<size_t, juce::String> owners;

    for (auto* base : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
        ASSERT_NE (parameter, nullptr);
        const auto id = parameter->getParameterID();

        const auto moved = controlsMovedBy (*parameter);
        ASSERT_EQ (moved.size(), 1u) << id << " moved " << moved.size() << " controls";

        const auto [it, isNew] = owners.emplace (moved.front(), id);
        EXPECT_TRUE (isNew) << id << " drives the control of " << it->second;
    }

    EXPECT_EQ (owners.size(), all.size()) << "every control is bound to some parameter";
    EXPECT_EQ (all.size(), 50u);
}

TEST_F (SynthEditorTest, ControlsSitInTheirCells)
{
    struct GridCase
    {
        const char* id;
        int column;
        int row;
    };
    const GridCase grid[] = {
        { "tune", 0, 0 },       { "glide", 1, 0 },      { "drift", 2, 0 },     { "lfoRate", 0, 1 },
        { "lfoWave", 1, 1 },    { "modAmount", 2, 1 },  { "modPitch", 0, 2 },  { "modFilter", 1, 2 },
        { "bendRange", 2, 2 },  { "osc1Range", 3, 0 },  { "osc2Range", 3, 1 }, { "osc3Range", 3, 2 },
        { "osc2Tune", 4, 1 },   { "osc3Tune", 4, 2 },   { "osc1Wave", 5, 0 },  { "osc2Wave", 5, 1 },
        { "osc3Wave", 5, 2 },   { "osc1Level", 6, 0 },  { "osc2Level", 6, 1 }, { "osc3Level", 6, 2 },
        { "drive", 7, 0 },      { "noise", 7, 1 },      { "noiseColor", 7, 2 }, { "cutoff", 8, 0 },
        { "emphasis", 9, 0 },   { "contour", 10, 0 },   { "keyTrack", 11, 0 }, { "fAttack", 8, 1 },
        { "fDecay", 9, 1 },     { "fSustain", 10, 1 },  { "fRelease", 11, 1 }, { "aAttack", 8, 2 },
        { "aDecay", 9, 2 },     { "aSustain", 10, 2 },  { "aRelease", 11, 2 }, { "volume", 12, 0 },
        { "velocity", 13, 0 },  { "voiceMode", 12, 1 }, { "legato", 13, 1 },
    };
    // The sections start 16 apart from the plain 80 pitch, leaving room for their dividers.
    const int columnXs[] = { 40, 120, 200, 296, 376, 456, 552, 632, 728, 808, 888, 968, 1064, 1144 };
    const int rowYs[] = { 98, 228, 358 };

    for (const auto& c : grid)
    {
        auto* control = controlFor (c.id);
        ASSERT_NE (control, nullptr) << c.id;
        EXPECT_EQ (control->getBounds(), juce::Rectangle<int> (columnXs[c.column], rowYs[c.row], 80, 104)) << c.id;
    }

    struct RowCase
    {
        const char* id;
        int x;
    };
    const RowCase bottomRow[] = {
        { "dlyOn", 40 },   { "dlySync", 120 }, { "dlyTime", 200 },  { "dlyFeedback", 280 },
        { "dlyTone", 360 }, { "dlyWow", 440 },  { "dlyMix", 520 },   { "rvbOn", 632 },
        { "rvbDecay", 712 }, { "rvbTone", 792 }, { "rvbMix", 872 },
    };
    for (const auto& c : bottomRow)
    {
        auto* control = controlFor (c.id);
        ASSERT_NE (control, nullptr) << c.id;
        EXPECT_EQ (control->getBounds(), juce::Rectangle<int> (c.x, 494, 80, 104)) << c.id;
    }

    EXPECT_EQ (presetBox().getBounds(), juce::Rectangle<int> (1008, 18, 210, 24));
    EXPECT_EQ (meter().getBounds(), juce::Rectangle<int> (1066, 362, 108, 84));

    // Every control is a child of the panel, so the panel's one transform scales them all.
    for (auto* control : controls())
        EXPECT_EQ (control->getParentComponent(), &panel());
    EXPECT_EQ (presetBox().getParentComponent(), &panel());
    EXPECT_EQ (meter().getParentComponent(), &panel());
}

TEST_F (SynthEditorTest, SwitchesCarryTheirCaptions)
{
    const std::pair<const char*, const char*> cases[] = {
        { "noiseColor", "Color" }, { "voiceMode", "Voices" }, { "legato", "Legato" },
        { "dlyOn", "Echo" },       { "rvbOn", "Spring" },
    };
    for (const auto& [id, caption] : cases)
    {
        auto* toggle = dynamic_cast<tinderui::ToggleSwitch*> (controlFor (id));
        ASSERT_NE (toggle, nullptr) << id;
        EXPECT_EQ (toggle->getName(), juce::String (caption)) << id;
    }
}

// What every control prints: a knob's caption, scale style and choice labels, a switch's caption
// and the labels at the ends of its throw. "|" separates choice labels; empty ones show icons.
TEST_F (SynthEditorTest, EveryControlShowsItsCaptionStyleAndLabels)
{
    struct KnobCase
    {
        const char* id;
        const char* caption;
        int style;
        const char* labels;
    };
    const KnobCase knobs[] = {
        { "tune", "Tune", 1, nullptr },           { "glide", "Glide", 0, nullptr },
        { "drift", "Drift", 0, nullptr },         { "lfoRate", "LFO Rate", 0, nullptr },
        { "lfoWave", "LFO Wave", 3, "||S/H" },    { "modAmount", "Mod Amt", 0, nullptr },
        { "modPitch", "Mod > Pitch", 0, nullptr }, { "modFilter", "Mod > Filter", 0, nullptr },
        { "bendRange", "Bend", 2, "1|||||6||||||12" },
        { "osc1Range", "Range", 2, "32|16|8|4|2" }, { "osc2Range", "Range", 2, "32|16|8|4|2" },
        { "osc3Range", "Range", 2, "32|16|8|4|2" }, { "osc2Tune", "Frequency", 1, nullptr },
        { "osc3Tune", "Frequency", 1, nullptr },  { "osc1Wave", "Waveform", 3, "|||||" },
        { "osc2Wave", "Waveform", 3, "|||||" },   { "osc3Wave", "Waveform", 3, "|||||" },
        { "osc1Level", "Osc 1", 0, nullptr },     { "osc2Level", "Osc 2", 0, nullptr },
        { "osc3Level", "Osc 3", 0, nullptr },     { "drive", "Drive", 0, nullptr },
        { "noise", "Noise", 0, nullptr },         { "cutoff", "Cutoff", 0, nullptr },
        { "emphasis", "Emphasis", 0, nullptr },   { "contour", "Contour", 0, nullptr },
        { "keyTrack", "Key Track", 0, nullptr },  { "fAttack", "Attack", 0, nullptr },
        { "fDecay", "Decay", 0, nullptr },        { "fSustain", "Sustain", 0, nullptr },
        { "fRelease", "Release", 0, nullptr },    { "aAttack", "Attack", 0, nullptr },
        { "aDecay", "Decay", 0, nullptr },        { "aSustain", "Sustain", 0, nullptr },
        { "aRelease", "Release", 0, nullptr },    { "volume", "Volume", 0, nullptr },
        { "velocity", "Velocity", 0, nullptr },
        { "dlySync", "Sync", 2, "FREE|||1/8|||1/4||1/2" },
        { "dlyTime", "Time", 0, nullptr },        { "dlyFeedback", "Repeats", 0, nullptr },
        { "dlyTone", "Tone", 0, nullptr },        { "dlyWow", "Wow", 0, nullptr },
        { "dlyMix", "Mix", 0, nullptr },          { "rvbDecay", "Decay", 0, nullptr },
        { "rvbTone", "Tone", 0, nullptr },        { "rvbMix", "Mix", 0, nullptr },
    };
    for (const auto& c : knobs)
    {
        auto* knob = dynamic_cast<tinderui::Knob*> (controlFor (c.id));
        ASSERT_NE (knob, nullptr) << c.id;
        EXPECT_EQ (knob->getCaption(), juce::String (c.caption)) << c.id;
        EXPECT_EQ (knob->getStyle(), c.style) << c.id;
        juce::StringArray labels;
        if (c.labels != nullptr)
            labels.addTokens (c.labels, "|", "");
        EXPECT_EQ (knob->getChoiceLabels(), labels) << c.id;
    }

    struct SwitchCase
    {
        const char* id;
        const char* caption;
        const char* on;
        const char* off;
    };
    const SwitchCase switches[] = {
        { "noiseColor", "Color", "PINK", "WHITE" }, { "voiceMode", "Voices", "POLY", "MONO" },
        { "legato", "Legato", "ON", "OFF" },        { "dlyOn", "Echo", "ON", "OFF" },
        { "rvbOn", "Spring", "ON", "OFF" },
    };
    for (const auto& c : switches)
    {
        auto* toggle = dynamic_cast<tinderui::ToggleSwitch*> (controlFor (c.id));
        ASSERT_NE (toggle, nullptr) << c.id;
        EXPECT_EQ (toggle->getCaption(), juce::String (c.caption)) << c.id;
        EXPECT_EQ (toggle->getOnLabel(), juce::String (c.on)) << c.id;
        EXPECT_EQ (toggle->getOffLabel(), juce::String (c.off)) << c.id;
    }
}

TEST_F (SynthEditorTest, PresetBoxListsThePresetsUnderTheirCategories)
{
    // A heading is written as its name; an item as its program index.
    struct Entry
    {
        const char* heading;
        int program;
    };
    const std::vector<Entry> expected = {
        { nullptr, 0 },
        { "Bass", -1 },         { nullptr, 1 },  { nullptr, 5 },  { nullptr, 6 },  { nullptr, 10 }, { nullptr, 11 },
        { nullptr, 12 },        { nullptr, 13 }, { nullptr, 14 },
        { "Lead", -1 },         { nullptr, 2 },  { nullptr, 9 },  { nullptr, 15 }, { nullptr, 16 }, { nullptr, 17 },
        { nullptr, 18 },        { nullptr, 19 },
        { "Pluck & Keys", -1 }, { nullptr, 4 },  { nullptr, 8 },  { nullptr, 20 }, { nullptr, 21 }, { nullptr, 22 },
        { nullptr, 23 },        { nullptr, 24 },
        { "Pad & Brass", -1 },  { nullptr, 3 },  { nullptr, 7 },  { nullptr, 25 },
        { "FX", -1 },           { nullptr, 26 }, { nullptr, 27 },
    };

    std::vector<Entry> actual;
    std::vector<juce::String> texts;
    for (juce::PopupMenu::MenuItemIterator it (*presetBox().getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
        {
            texts.push_back (item.text);
            actual.push_back ({ "", -1 });
        }
        else
        {
            texts.push_back (item.text);
            actual.push_back ({ nullptr, item.itemID - 1 });
        }
    }

    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        if (expected[i].heading != nullptr)
        {
            EXPECT_EQ (actual[i].program, -1) << "entry " << i << " should be a heading";
            EXPECT_EQ (texts[i], juce::String (expected[i].heading)) << "entry " << i;
        }
        else
        {
            EXPECT_EQ (actual[i].program, expected[i].program) << "entry " << i;
            EXPECT_EQ (texts[i], processor.getProgramName (expected[i].program)) << "entry " << i;
        }
    }

    EXPECT_EQ (presetBox().getSelectedId(), 1) << "a new processor is on Init";
    EXPECT_EQ (presetBox().getTextWhenNothingSelected(), "Presets");
}

TEST_F (SynthEditorTest, ChoosingAPresetInTheBoxRecallsIt)
{
    int changes = 0;
    auto original = presetBox().onChange;
    presetBox().onChange = [&] { ++changes; original(); };

    presetBox().setSelectedId (6, juce::sendNotificationSync); // "Sub"

    EXPECT_EQ (changes, 1);
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    EXPECT_FLOAT_EQ (processor.getParameterValue ("cutoff"), 600.0f);
    EXPECT_FLOAT_EQ (processor.getParameterValue ("osc1Range"), 1.0f);

    // The timer agrees with what was chosen and leaves it alone.
    ticks (3);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (presetBox().getSelectedId(), 6);
}

TEST_F (SynthEditorTest, ProgramChangesFromOutsideShowAfterOneTickWithoutARecall)
{
    int changes = 0;
    auto original = presetBox().onChange;
    presetBox().onChange = [&] { ++changes; original(); };

    processor.setCurrentProgram (7); // the host
    // A knob turned after the recall must survive the editor catching up.
    processor.parameters.getParameter ("cutoff")->setValueNotifyingHost (0.1f);
    const float cutoff = processor.getParameterValue ("cutoff");

    ticks (1);
    EXPECT_EQ (presetBox().getSelectedId(), 8);
    EXPECT_EQ (changes, 0) << "the selection follows without notifying";
    EXPECT_EQ (processor.getParameterValue ("cutoff"), cutoff);

    restoreStateWithProgram (3);
    ticks (1);
    EXPECT_EQ (presetBox().getSelectedId(), 4);
    EXPECT_EQ (changes, 0);
}

TEST_F (SynthEditorTest, ARestoredProgramOutsideTheListNeverSelectsAStrayItem)
{
    // Whatever the processor makes of a saved program index it has no preset for, the box shows
    // that program's item when it has one and nothing ("Presets") otherwise.
    const auto expectedId = [this]
    {
        const int program = processor.getCurrentProgram();
        return juce::isPositiveAndBelow (program, processor.getNumPrograms()) ? program + 1 : 0;
    };

    for (const int program : { 28, -1, 1000, INT_MAX, INT_MIN })
    {
        SCOPED_TRACE (program);
        processor.setCurrentProgram (2);
        ticks (1);
        ASSERT_EQ (presetBox().getSelectedId(), 3);

        restoreStateWithProgram (program);
        ticks (1);
        EXPECT_EQ (presetBox().getSelectedId(), expectedId());
        if (expectedId() == 0)
        {
            EXPECT_TRUE (presetBox().getText().isEmpty()) << "the box shows its \"Presets\" text";
        }

        // A window opened on that state shows the same.
        TindervaleEditor another (processor);
        auto* box = findOne<juce::ComboBox> (another);
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getSelectedId(), expectedId());

        processor.setCurrentProgram (4);
        ticks (1);
        EXPECT_EQ (presetBox().getSelectedId(), 5) << "a valid program is shown again afterwards";
    }
}

TEST_F (SynthEditorTest, LampFollowsTheSoundingVoices)
{
    EXPECT_EQ (editor->getLampLevel(), 0.0f);

    processor.activeVoices.store (3);
    ticks (1);
    EXPECT_NEAR (editor->getLampLevel(), 0.35f, 1.0e-6f);
    ticks (1);
    EXPECT_NEAR (editor->getLampLevel(), 0.35f + 0.65f * 0.35f, 1.0e-6f);

    ticks (40);
    const float lit = editor->getLampLevel();
    EXPECT_GE (lit, 0.9914f);
    EXPECT_LE (lit, 1.0f);
    ticks (1);
    EXPECT_EQ (editor->getLampLevel(), lit) << "at rest the lamp stops changing";

    // The panel draws the lamp as it is now, not as it was when the face was first painted.
    const auto litImage = paintWhole (*editor);

    processor.activeVoices.store (0);
    ticks (40);
    const float dark = editor->getLampLevel();
    EXPECT_GE (dark, 0.0f);
    EXPECT_LE (dark, 0.0086f);

    const auto darkImage = paintWhole (*editor);
    const auto lens = juce::Point<float> (1205.0f, 399.0f) * 0.9f;
    const auto litLens = litImage.getPixelAt ((int) lens.x, (int) lens.y);
    const auto darkLens = darkImage.getPixelAt ((int) lens.x, (int) lens.y);
    EXPECT_GT (litLens.getBrightness(), darkLens.getBrightness() + 0.3f);
}

TEST_F (SynthEditorTest, MeterSettlesAtTheLevelOfTheOutput)
{
    struct Case
    {
        float rms;
        float settledVu;
    };
    const Case cases[] = {
        { 0.0f, -42.0f },                                         // silence: the -60 dB floor
        { 0.70710678f, 20.0f * std::log10 (0.70710678f) + 18.0f }, // full-scale sine: about +15 VU
        { 0.12589254f, 0.0f },                                    // -18 dBFS is 0 VU
        { 1.0e-9f, -42.0f },                                      // below the floor
        { -0.5f, -42.0f },
        { std::numeric_limits<float>::quiet_NaN(), -42.0f },
        { std::numeric_limits<float>::infinity(), -42.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rms);
        processor.outputLevel.store (c.rms);
        ticks (200);
        EXPECT_TRUE (std::isfinite (meter().level));
        EXPECT_TRUE (std::isfinite (meter().needle));
        EXPECT_NEAR (meter().level, c.settledVu, 1.0e-3f);
        EXPECT_NEAR (meter().needle, c.settledVu, 1.0e-3f);
    }
}

TEST_F (SynthEditorTest, MeterStagesSmoothOneAfterTheOther)
{
    const float k = meterCoefficient();
    EXPECT_EQ (meter().level, -40.0f);
    EXPECT_EQ (meter().needle, -40.0f);

    processor.outputLevel.store (0.5f);
    ticks (1);
    const float target = 20.0f * std::log10 (0.5f) + 18.0f;
    const float level = -40.0f + (target + 40.0f) * k;
    EXPECT_NEAR (meter().level, level, 1.0e-4f);
    EXPECT_NEAR (meter().needle, -40.0f + (level + 40.0f) * k, 1.0e-4f);

    // A stage that was left non-finite starts again from rest instead of staying poisoned.
    meter().level = std::numeric_limits<float>::quiet_NaN();
    meter().needle = std::numeric_limits<float>::infinity();
    processor.outputLevel.store (0.0f);
    ticks (1);
    const float restarted = -40.0f + (-42.0f + 40.0f) * k;
    EXPECT_NEAR (meter().level, restarted, 1.0e-4f);
    EXPECT_NEAR (meter().needle, -40.0f + (restarted + 40.0f) * k, 1.0e-4f);
}

TEST_F (SynthEditorTest, WindowKeepsItsLimitsAndAspect)
{
    EXPECT_EQ (editor->getWidth(), 1134);
    EXPECT_EQ (editor->getHeight(), 567);
    tindertest::expectResizeLimits (*editor, { 630, 315, 2520, 1260, 2.0 });
}

TEST_F (SynthEditorTest, FaceScalesUniformlyFromTheTopLeft)
{
    struct Case
    {
        int width;
        int height;
        float scale;
    };
    const Case cases[] = {
        { 1134, 567, 0.9f }, { 630, 315, 0.5f }, { 2520, 1260, 2.0f },
        { 1260, 1000, 1.0f }, // too tall: the width decides, the face stays at the top
        { 2000, 630, 1.0f },  // too wide: the height decides, the face stays at the left
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        editor->setSize (c.width, c.height);
        tindertest::expectUniformScale (panel(), { 0, 0, 1260, 630 }, c.scale);
    }

    // A window with no area must not leave the panel with a transform that has no inverse.
    for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (0, 400), juce::Point<int> (800, 0) })
    {
        editor->setSize (size.x, size.y);
        EXPECT_FALSE (panel().getTransform().isSingularity());
    }
    editor->setSize (1134, 567);
    EXPECT_NEAR (panel().getTransform().mat00, 0.9f, 1.0e-6f);
}

TEST_F (SynthEditorTest, PaintsAreDeterministic)
{
    const auto first = paintWhole (*editor);
    const auto second = paintWhole (*editor);
    EXPECT_EQ (countDifferences (first, second), 0);

    TindervaleProcessor otherProcessor;
    TindervaleEditor other (otherProcessor);
    EXPECT_EQ (countDifferences (first, paintWhole (other)), 0) << "a fresh panel paints the same face";
}

TEST_F (SynthEditorTest, RepaintingWhatChangedMatchesAFreshPaint)
{
    // The editor keeps the face as images and repaints only what changed. After the lamp, the
    // meter, a knob and a switch have moved, with paints in between, the face must come out as a
    // new editor's first paint of the same state.
    const auto setUp = [] (TindervaleProcessor& p)
    {
        p.activeVoices.store (1);
        p.outputLevel.store (0.3f);
        p.parameters.getParameter ("cutoff")->setValueNotifyingHost (0.8f);
        p.parameters.getParameter ("legato")->setValueNotifyingHost (0.0f);
    };

    paintWhole (*editor);
    setUp (processor);
    for (int i = 0; i < 5; ++i)
    {
        ticks (1);
        paintWhole (*editor);
    }
    const auto repainted = paintWhole (*editor);

    TindervaleProcessor otherProcessor;
    setUp (otherProcessor);
    TindervaleEditor other (otherProcessor);
    for (int i = 0; i < 5; ++i)
        other.timerCallback();

    EXPECT_EQ (countDifferences (repainted, paintWhole (other)), 0);
}

TEST_F (SynthEditorTest, KeepingTheFaceAsImagesDoesNotChangeItsLook)
{
    // The same face painted straight into the window, without the panel's image. JUCE's rasteriser is not exactly invariant under whole-pixel moves, and a control
    // laid on the panel as one image rounds differently from its parts laid one by one, so a
    // few pixels at edges differ a little. An image that was resampled instead of copied, or
    // placed off its device pixel, would soften or shift every edge of the print.
    TindervaleProcessor otherProcessor;
    TindervaleEditor direct (otherProcessor);

    EXPECT_NE (panel().getCachedComponentImage(), nullptr);
    findOne<TindervaleEditor::Panel> (direct)->setCachedComponentImage (nullptr);

    for (const auto& size : { juce::Point<int> (1134, 567), juce::Point<int> (700, 350), juce::Point<int> (2520, 1260) })
    {
        SCOPED_TRACE (size.toString());
        editor->setSize (size.x, size.y);
        direct.setSize (size.x, size.y);
        const auto viaImages = paintWhole (*editor);
        const auto straight = paintWhole (direct);

        const int pixels = size.x * size.y;
        EXPECT_LT (countDifferences (viaImages, straight, 8), pixels / 2000) << "more than 0.05 % of the pixels moved";
    }
}

TEST_F (SynthEditorTest, EditorsShowingTheSameShareTheirImageAndNoOtherDoes)
{
    // A new editor at a size another has painted takes that image when it shows the same, so
    // every difference of state must keep it from doing so: each state is painted once in a
    // process with nothing to share, then beside an editor that shows the defaults.
    struct Case
    {
        const char* name;
        std::function<void (TindervaleProcessor&)> setUp;
        int ticks;
    };
    const Case cases[] = {
        { "defaults", [] (TindervaleProcessor&) {}, 0 },
        { "a knob", [] (TindervaleProcessor& p) { p.parameters.getParameter ("cutoff")->setValueNotifyingHost (0.8f); }, 0 },
        { "a switch", [] (TindervaleProcessor& p) { p.parameters.getParameter ("legato")->setValueNotifyingHost (0.0f); }, 0 },
        { "the preset box", [] (TindervaleProcessor& p) { p.setCurrentProgram (3); }, 1 },
        { "the lamp", [] (TindervaleProcessor& p) { p.activeVoices.store (1); }, 2 },
        { "the meter", [] (TindervaleProcessor& p) { p.outputLevel.store (0.3f); }, 2 },
    };
    const auto paintCase = [] (const Case& c)
    {
        TindervaleProcessor p;
        c.setUp (p);
        TindervaleEditor e (p);
        for (int i = 0; i < c.ticks; ++i)
            e.timerCallback();
        return paintWhole (e);
    };

    std::vector<juce::Image> alone;
    for (const auto& c : cases)
    {
        tinderui::releaseProcessImages();
        alone.push_back (paintCase (c));
    }

    // The process keeps one image per size, the latest: an editor showing the defaults is
    // painted just before each case, so that each meets that image.
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        tinderui::releaseProcessImages();
        paintCase (cases[0]);
        EXPECT_EQ (countDifferences (paintCase (cases[i]), alone[i]), 0) << cases[i].name;
    }

    tinderui::releaseProcessImages();
    const auto shown = paintWhole (*editor);

    // An editor that took a shared image and then repainted part of it changed only its own.
    {
        TindervaleProcessor p;
        TindervaleEditor e (p);
        paintWhole (e);
        p.outputLevel.store (0.5f);
        e.timerCallback();
        paintWhole (e);
    }
    EXPECT_EQ (countDifferences (paintWhole (*editor), shown), 0);
    EXPECT_EQ (countDifferences (paintCase (cases[0]), alone[0]), 0);
}

TEST_F (SynthEditorTest, ADragResizeSettlesOnTheExactFace)
{
    // On screen, a resize holds the face's image and the timer's quiet ticks end the hold. Off
    // screen (as here) the hold is asked for by hand, as resized() does for a shown window.
    auto* cache = dynamic_cast<tinderui::DeviceImageCache*> (panel().getCachedComponentImage());
    ASSERT_NE (cache, nullptr);
    paintWhole (*editor);

    for (const auto& size : { juce::Point<int> (1260, 630), juce::Point<int> (2520, 1260), juce::Point<int> (700, 350) })
    {
        SCOPED_TRACE (size.toString());
        editor->setSize (size.x, size.y);
        cache->holdScale();
        const auto interim = paintWhole (*editor);
        ticks (tinderui::DeviceImageCache::kSettleTicks);
        EXPECT_FALSE (cache->isHoldingScale());
        const auto settled = paintWhole (*editor);

        TindervaleProcessor otherProcessor;
        TindervaleEditor other (otherProcessor);
        other.setSize (size.x, size.y);
        for (int i = 0; i < tinderui::DeviceImageCache::kSettleTicks; ++i)
            other.timerCallback();
        const auto exact = paintWhole (other);
        EXPECT_EQ (countDifferences (settled, exact), 0);
        EXPECT_GT (countDifferences (interim, exact), 0) << "the interim face is the old one resampled";
        EXPECT_LT (countDifferences (interim, exact, 96), size.x * size.y / 20) << "but it shows the same face";
    }
}

TEST_F (SynthEditorTest, LfoWaveShowsTheSquareIconForItsSquareChoice)
{
    auto* lfoWave = dynamic_cast<tinderui::Knob*> (controlFor ("lfoWave"));
    ASSERT_NE (lfoWave, nullptr);

    const auto iconArea = [] (const tinderui::Knob& knob)
    {
        // Three choices span -60 to +60 degrees: the second one sits straight above the dial, 32.5
        // up (the icon radius is the knob's radius + 11.5).
        const float cx = (float) knob.getWidth() * 0.5f;
        const float cy = ((float) knob.getHeight() - 16.0f) * 0.5f + 3.0f;
        return juce::Rectangle<float> (cx - 5.0f, cy - 32.5f - 3.0f, 10.0f, 6.0f);
    };

    const auto paintKnobScale = [] (tinderui::Knob& knob)
    {
        juce::Image image (juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true);
        juce::Graphics g (image);
        knob.paint (g);
        return image;
    };

    const auto iconImage = [&] (const tinderui::Knob& knob, int icon)
    {
        juce::Image image (juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true);
        juce::Graphics g (image);
        g.setColour (tinderui::Palette::cream.withAlpha (0.8f));
        tinderui::drawWaveIcon (g, iconArea (knob), icon);
        return image;
    };

    const auto sameAround = [&] (const juce::Image& a, const juce::Image& b, juce::Rectangle<float> area)
    {
        // One unit around the icon holds nothing else of the scale: the tick below it starts lower.
        const auto box = area.expanded (1.0f).getSmallestIntegerContainer();
        return countDifferences (a.getClippedImage (box), b.getClippedImage (box)) == 0;
    };

    // Without a map a knob keeps drawing icon i at choice i.
    tinderui::Knob plain (processor.parameters, "lfoWave", "LFO Wave", tinderui::Knob::choicesOrIcons, { "", "", "S/H" });
    plain.setSize (80, 104);

    struct Case
    {
        tinderui::Knob* knob;
        int expectedIcon;
        int otherIcon;
    };
    const Case cases[] = { { lfoWave, 3, 1 }, { &plain, 1, 3 } };
    for (const auto& c : cases)
    {
        const auto scale = paintKnobScale (*c.knob);
        const auto area = iconArea (*c.knob);
        EXPECT_TRUE (sameAround (scale, iconImage (*c.knob, c.expectedIcon), area));
        EXPECT_FALSE (sameAround (scale, iconImage (*c.knob, c.otherIcon), area));
    }
}

TEST_F (SynthEditorTest, WritesSnapshotsAtThreeScales)
{
    processor.activeVoices.store (2);
    processor.outputLevel.store (0.125f);
    ticks (30);

    struct Case
    {
        int width;
        int height;
        const char* name;
    };
    const Case cases[] = {
        { 1134, 567, "synth_editor_default" },
        { 630, 315, "synth_editor_half" },
        { 2520, 1260, "synth_editor_double" },
    };
    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.height);
        const auto image = paintWhole (*editor);
        // The face covers the window: no pixel is left transparent.
        EXPECT_EQ (tindertest::countTransparentPixels (image), 0) << c.name;
        EXPECT_TRUE (tindertest::writePng (image, c.name)) << c.name;
    }
}
} // namespace
