#pragma once
// The blurred alpha mask behind a drop shadow, cached. Shadows of the same shape at the same
// position within the pixel grid (every knob body of a panel, for instance) share one mask, so a
// panel paint blurs each distinct shadow once instead of once per control.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace tinderui
{
struct ShadowMask
{
    std::uint64_t id; // unique for the life of the program: cached drawings of the mask use it
    juce::Image image;
};

// The single-channel mask of the given size holding the path, moved by `shift`, filled white and
// blurred as juce::DropShadow blurs with that radius: the very image juce::DropShadow::drawForPath
// draws for an unclipped shadow. The reference stays valid until the next call.
const ShadowMask& shadowMask (const juce::Path& path, int radius, juce::Point<int> shift, int width, int height);

// Forgets every cached mask (their ids are never reused): for tests and benchmarks that measure
// what a process pays before its first editor.
void releaseShadowMasks();
} // namespace tinderui
