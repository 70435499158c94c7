#include "kit/Palette.h"

namespace tinderui
{
juce::Font makeFont (float height, bool bold, float extraKerning)
{
    // No typeface name: the platform's default sans-serif. Where a family has no face called
    // "Regular" (DejaVu Sans calls it "Book"), JUCE falls back to the family's plainest style.
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), bold ? "Bold" : "Regular", height)
        .withExtraKerningFactor (extraKerning);
}
} // namespace tinderui
