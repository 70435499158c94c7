#include "kit/Palette.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace tinderui
{
juce::Font makeFont (float height, bool bold, float extraKerning)
{
    // No typeface name: the platform's default sans-serif. Where a family has no face called
    // "Regular" (DejaVu Sans calls it "Book"), JUCE falls back to the family's plainest style.
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), bold ? "Bold" : "Regular", height)
        .withExtraKerningFactor (extraKerning);
}

namespace
{
constexpr int kFirstCharacter = 32, kEndCharacter = 127; // printable ASCII
constexpr int kCharactersPerSlice = 4;                     // a few ms of the message thread

void loadGlyphs (int from, int to)
{
    for (const bool bold : { false, true })
        if (const auto typeface = makeFont (12.0f, bold, 0.0f).getTypefacePtr())
            for (int c = from; c < to; ++c)
                typeface->getStringWidth (juce::String::charToString (static_cast<juce::juce_wchar> (c)));
}

void loadSliceFrom (int from)
{
    const int to = juce::jmin (from + kCharactersPerSlice, kEndCharacter);
    loadGlyphs (from, to);
    if (to < kEndCharacter)
        juce::MessageManager::callAsync ([to] { loadSliceFrom (to); });
}
} // namespace

void loadTypefacesWhenIdle()
{
    static std::atomic<bool> scheduled { false };
    if (! scheduled.exchange (true))
        juce::MessageManager::callAsync ([] { loadSliceFrom (kFirstCharacter); });
}

void loadTypefaces()
{
    loadGlyphs (kFirstCharacter, kEndCharacter);
}
} // namespace tinderui
