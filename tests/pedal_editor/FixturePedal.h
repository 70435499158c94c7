#pragma once
// A pedal whose panel description is made to order: any number of extra knobs and toggles, with or
// without the combo box, any number of presets. It counts program recalls, and can report zero
// programs to the host as a broken processor might.

#include "pedal/Bypass.h"
#include "pedal/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace pedaleditortest
{
struct FixtureSpec
{
    int numExtraKnobs = 0;
    bool combo = false;
    int numToggles = 0;
    int numPresets = 8;
    bool reportsNoPrograms = false;
    juce::StringArray comboChoices { "Free", "1/4", "1/8" };
    std::vector<std::string> presetNames; // when set, the preset names in order
    std::string title = "TINDERVALE FIXTURE";
};

// Holds the description and the texts it points at. A base of FixturePedal placed before
// pedal::Processor, so the record exists before the processor takes its address.
struct FixtureDescription
{
    explicit FixtureDescription (const FixtureSpec& spec)
    {
        auto keep = [this] (std::string text) { return texts.emplace_back (std::move (text)).c_str(); };

        info.title = keep (spec.title);
        info.subtitle = "ONE  /  TWO";
        for (int i = 0; i < 4; ++i)
            info.mainKnobs[static_cast<std::size_t> (i)] = { keep ("main" + std::to_string (i)), keep ("Main " + std::to_string (i)), 0, {},
                                                             nullptr };
        for (int j = 0; j < spec.numExtraKnobs; ++j)
            info.extraKnobs.push_back ({ keep ("extra" + std::to_string (j)), keep ("Extra " + std::to_string (j)), 0, {}, nullptr });
        if (spec.combo)
        {
            info.comboParameterId = "sync";
            info.comboTooltip = "Pick a division.";
        }
        info.lightLabel = "FIXTURE";
        for (int t = 0; t < spec.numToggles; ++t)
            info.toggles.push_back ({ keep ("toggle" + std::to_string (t)), keep ("TOGGLE " + std::to_string (t)) });
        info.conditions = { { "main1", "sync", 0, false } };

        for (int p = 0; p < spec.numPresets; ++p)
        {
            const char* name = p < static_cast<int> (spec.presetNames.size()) ? keep (spec.presetNames[static_cast<std::size_t> (p)])
                                                                            : keep ("Preset " + std::to_string (p));
            presets.push_back ({ name, { { "main0", static_cast<float> (p) } } });
        }
    }

    juce::AudioProcessorValueTreeState::ParameterLayout layout (const FixtureSpec& spec) const
    {
        juce::AudioProcessorValueTreeState::ParameterLayout result;
        auto addFloat = [&result] (const char* id)
        { result.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id, 0.0f, 10.0f, 5.0f)); };
        for (const auto& knob : info.mainKnobs)
            addFloat (knob.parameterId);
        for (const auto& knob : info.extraKnobs)
            addFloat (knob.parameterId);
        result.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "sync", 1 }, "Sync", spec.comboChoices, 0));
        for (const auto& toggle : info.toggles)
            result.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { toggle.parameterId, 1 }, toggle.parameterId,
                                                                    false));
        pedal::addBypassParameter (result);
        return result;
    }

    std::deque<std::string> texts; // a deque keeps the c_str pointers valid as it grows
    pedal::PedalInfo info;
    std::vector<Preset> presets;
};

class FixturePedal final : private FixtureDescription, public pedal::Processor
{
public:
    explicit FixturePedal (const FixtureSpec& spec = {})
        : FixtureDescription (spec),
          pedal::Processor ("Tindervale Fixture", FixtureDescription::info, FixtureDescription::layout (spec),
                            FixtureDescription::presets),
          reportsNoPrograms (spec.reportsNoPrograms)
    {
    }

    double getTailLengthSeconds() const override { return 0.0; }
    void prepare (double, int) override {}
    void process (float*, float*, int, const pedal::TransportInfo&) override {}

    int getNumPrograms() override { return reportsNoPrograms ? 0 : pedal::Processor::getNumPrograms(); }
    int getCurrentProgram() override { return reportedProgram.value_or (pedal::Processor::getCurrentProgram()); }

    void setCurrentProgram (int index) override
    {
        ++recalls;
        pedal::Processor::setCurrentProgram (index);
        if (pedal::Processor::getCurrentProgram() == index)
            reportedProgram.reset();
    }

    // Reports this program, whatever it is, until a preset is recalled: what a processor that
    // kept a saved program as it was would report.
    void reportProgram (int program) { reportedProgram = program; }

    void set (const char* id, float plain)
    {
        auto* parameter = parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    int recalls = 0;

private:
    bool reportsNoPrograms = false;
    std::optional<int> reportedProgram;
};
} // namespace pedaleditortest
