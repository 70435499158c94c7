#include "kit/TextArrangements.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace tinderui
{
namespace
{
// Past this many kept arrangements all are dropped: a few times what the family's faces show.
constexpr size_t kMaxArrangements = 4096;

// What JUCE keys an arrangement by: the font (its height, underline, horizontal scale, kerning,
// typeface name and style), the text, the area, the justification and the ellipsis flag.
struct Key
{
    juce::Font font;
    juce::String text;
    juce::Rectangle<float> area;
    int justification;
    bool ellipses;

    bool operator== (const Key& other) const
    {
        return area == other.area && justification == other.justification && ellipses == other.ellipses && text == other.text
               && font == other.font;
    }
};

struct KeyHash
{
    size_t operator() (const Key& key) const noexcept
    {
        const auto bits = [] (float v)
        {
            std::uint32_t b = 0;
            std::memcpy (&b, &v, sizeof (b));
            return static_cast<std::uint64_t> (b);
        };
        auto h = static_cast<std::uint64_t> (key.text.hashCode64());
        for (const auto v : { bits (key.area.getX()), bits (key.area.getY()), bits (key.area.getWidth()), bits (key.area.getHeight()),
                              bits (key.font.getHeight()), static_cast<std::uint64_t> (key.justification) })
            h = (h ^ v) * 0x100000001b3ull;
        return static_cast<size_t> (h);
    }
};

std::unordered_map<Key, juce::GlyphArrangement, KeyHash>& arrangements()
{
    static std::unordered_map<Key, juce::GlyphArrangement, KeyHash> kept;
    return kept;
}
} // namespace

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification,
               bool useEllipsesIfTooBig)
{
    if (text.isEmpty() || ! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;

    auto& kept = arrangements();
    Key key { g.getCurrentFont(), text, area, justification.getFlags(), useEllipsesIfTooBig };
    auto found = kept.find (key);
    if (found == kept.end())
    {
        if (kept.size() >= kMaxArrangements)
            kept.clear();
        // As JUCE arranges it.
        juce::GlyphArrangement arrangement;
        arrangement.addCurtailedLineOfText (key.font, text, 0.0f, 0.0f, area.getWidth(), useEllipsesIfTooBig);
        arrangement.justifyGlyphs (0, arrangement.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                   justification);
        found = kept.emplace (std::move (key), std::move (arrangement)).first;
    }
    found->second.draw (g);
}

void releaseTextArrangements()
{
    arrangements().clear();
}
} // namespace tinderui
