#pragma once
// Looking into an editor headless: its controls found in the component tree by type or text, the
// whole window painted into an image, and two paints compared pixel by pixel.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <vector>

namespace tindertest
{
template <typename Type>
void collect (juce::Component& parent, std::vector<Type*>& found)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* match = dynamic_cast<Type*> (child))
            found.push_back (match);
        collect (*child, found);
    }
}

// Every descendant of that type, depth first in child order.
template <typename Type>
std::vector<Type*> findAll (juce::Component& root)
{
    std::vector<Type*> found;
    collect (root, found);
    return found;
}

// The one descendant of that type, or null when there is none or more than one.
template <typename Type>
Type* findOne (juce::Component& root)
{
    auto all = findAll<Type> (root);
    return all.size() == 1 ? all.front() : nullptr;
}

// The first text button with that text, or null.
inline juce::TextButton* findButton (juce::Component& root, const juce::String& text)
{
    for (auto* button : findAll<juce::TextButton> (root))
        if (button->getButtonText() == text)
            return button;
    return nullptr;
}

// The component and its children as a window of its size shows them.
inline juce::Image paintWhole (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

// Number of pixels whose channels differ by more than the tolerance; 0 means the same image, -1
// images of different sizes.
inline int countDifferences (const juce::Image& a, const juce::Image& b, int tolerance = 0)
{
    if (a.getBounds() != b.getBounds())
        return -1;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int differences = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto ca = da.getPixelColour (x, y);
            const auto cb = db.getPixelColour (x, y);
            const int worst = juce::jmax (std::abs (ca.getAlpha() - cb.getAlpha()), std::abs (ca.getRed() - cb.getRed()),
                                          std::abs (ca.getGreen() - cb.getGreen()), std::abs (ca.getBlue() - cb.getBlue()));
            if (worst > tolerance)
                ++differences;
        }
    return differences;
}
} // namespace tindertest
