// Text from the kit's kept arrangements against juce::Graphics::drawText, byte for byte.
#include "KitFixture.h"
#include "kit/Palette.h"
#include "kit/TextArrangements.h"

#include <gtest/gtest.h>

TEST (TextArrangements, DrawsTextAsJuceDoesFromFirstDrawToKeptOnes)
{
    // Fonts that differ only in kerning, size or boldness, texts that differ in one letter, areas
    // a fraction apart, every justification and the ellipsis: each drawn twice (the second from
    // the kept arrangement) must give JUCE's pixels, and no two of them may share one.
    tinderui::releaseTextArrangements();
    struct Case
    {
        juce::Font font;
        juce::String text;
        juce::Rectangle<float> area;
        juce::Justification justification;
        bool ellipses;
    };
    const Case cases[] = {
        { tinderui::makeFont (8.5f, true, 0.0f), "10", { 3.0f, 4.0f, 34.0f, 11.0f }, juce::Justification::centred, false },
        { tinderui::makeFont (8.5f, true, 0.06f), "10", { 3.0f, 4.0f, 34.0f, 11.0f }, juce::Justification::centred, false },
        { tinderui::makeFont (9.0f, true, 0.0f), "10", { 3.0f, 4.0f, 34.0f, 11.0f }, juce::Justification::centred, false },
        { tinderui::makeFont (8.5f, false, 0.0f), "10", { 3.0f, 4.0f, 34.0f, 11.0f }, juce::Justification::centred, false },
        { tinderui::makeFont (8.5f, true, 0.0f), "16", { 3.0f, 4.0f, 34.0f, 11.0f }, juce::Justification::centred, false },
        { tinderui::makeFont (8.5f, true, 0.0f), "10", { 3.25f, 4.5f, 34.0f, 11.0f }, juce::Justification::centred, false },
        { tinderui::makeFont (10.0f, true, 0.06f), "CUTOFF", { 0.0f, 20.0f, 60.0f, 14.0f }, juce::Justification::centredLeft, false },
        { tinderui::makeFont (10.0f, true, 0.06f), "CUTOFF", { 0.0f, 20.0f, 60.0f, 14.0f }, juce::Justification::bottomRight, false },
        { tinderui::makeFont (12.0f, false, 0.0f), "A LONGER CAPTION THAN FITS", { 5.0f, 30.0f, 50.0f, 14.0f }, juce::Justification::centred, true },
        { tinderui::makeFont (12.0f, false, 0.0f), "A LONGER CAPTION THAN FITS", { 5.0f, 30.0f, 50.0f, 14.0f }, juce::Justification::centred, false },
    };

    for (const float scale : { 1.0f, 2.0f })
        for (int pass = 0; pass < 2; ++pass)
            for (const auto& c : cases)
            {
                const auto draw = [&] (bool ours)
                {
                    return kittest::render (80, 60, [&] (juce::Graphics& g)
                    {
                        g.setColour (tinderui::Palette::cream.withAlpha (0.8f));
                        g.setFont (c.font);
                        if (ours)
                            tinderui::drawText (g, c.text, c.area, c.justification, c.ellipses);
                        else
                            g.drawText (c.text, c.area, c.justification, c.ellipses);
                    }, scale);
                };
                EXPECT_TRUE (kittest::sameBytes (draw (true), draw (false)))
                    << c.text << " in " << c.font.toString() << " at " << c.area.toString() << ", scale " << scale << ", pass " << pass;
            }
}
