// The pieces of the pedal framework that Echo shares: description records and their rules.
#include "TestPedal.h"

#include "pedal/PedalInfo.h"

#include <gtest/gtest.h>

TEST (PedalInfo, DesignWidthFollowsTheExtraKnobsAndTheRightColumn)
{
    struct Case
    {
        int extraKnobs;
        bool combo;
        int toggles;
        int width;
        bool rightColumn;
    };
    // The widths fit 100 + 90 per extra knob + 190 for a right column, with a floor of 640. Five
    // knobs and a toggle give 100 + 450 + 190 = 740, while three knobs with a column come to 560
    // and are raised to 640. A combo box or a toggle is enough for the column, and having both
    // adds no further width.
    const Case cases[] = {
        { 0, false, 0, 640, false }, { 7, false, 0, 730, false }, { 5, false, 1, 740, true },
        { 4, false, 1, 650, true },  { 6, true, 0, 830, true },   { 6, false, 1, 830, true },
        { 3, true, 2, 640, true },
    };
    for (const auto& c : cases)
    {
        pedal::PedalInfo info;
        info.extraKnobs.resize (static_cast<std::size_t> (c.extraKnobs));
        info.comboParameterId = c.combo ? "mode" : nullptr;
        info.toggles.resize (static_cast<std::size_t> (c.toggles));
        EXPECT_EQ (pedal::designWidth (info), c.width) << c.extraKnobs << " knobs";
        EXPECT_EQ (pedal::hasRightColumn (info), c.rightColumn) << c.extraKnobs << " knobs";
    }
}

TEST (PedalInfo, ConditionsDimByTheRoundedChoiceAndSkipMissingParameters)
{
    pedaltest::TestPedal pedal;
    auto& mode = *pedal.parameters.getRawParameterValue ("mode");
    struct Case
    {
        pedal::KnobCondition condition;
        float modeValue;
        float alpha;
    };
    // With the last field false the knob is bright at the given choice and dimmed elsewhere; true
    // reverses that. A null or unknown parameter id leaves the knob at full alpha, whatever the
    // flag says.
    const Case cases[] = {
        { { "bits", "mode", 3, false }, 3.0f, 1.0f },
        { { "bits", "mode", 3, false }, 2.0f, pedal::kDimmedKnobAlpha },
        { { "bits", "mode", 3, false }, 2.6f, 1.0f }, // rounds to 3
        { { "bits", "mode", 3, false }, 2.4f, pedal::kDimmedKnobAlpha },
        { { "bits", "mode", 0, true }, 0.0f, pedal::kDimmedKnobAlpha },
        { { "bits", "mode", 0, true }, 1.0f, 1.0f },
        { { "bits", "nothere", 0, true }, 0.0f, 1.0f }, // a product error must not crash the editor
        { { "bits", nullptr, 0, true }, 0.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        // Raw values are written directly so that fractional settings can be tried.
        mode.store (c.modeValue);
        EXPECT_EQ (pedal::conditionAlpha (c.condition, pedal.parameters), c.alpha)
            << c.condition.choiceParameterId << " at " << c.modeValue;
    }
}
