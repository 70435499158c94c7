#pragma once
// Looking into an editor headless: its controls found in the component tree by type or text, the
// whole window painted into an image, two paints compared pixel by pixel, and the checks every
// editor's window sizing shares.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>
#include <map>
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

// Pixels not fully opaque: 0 when a face covers the whole image.
inline int countTransparentPixels (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int transparent = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelColour (x, y).getAlpha() < 255)
                ++transparent;
    return transparent;
}

// Moves the parameter to the far end of its range and back, reading the editor's controls with
// `values` before and at the far end: the indices of the values that followed it.
inline std::vector<size_t> valuesMovedBy (juce::RangedAudioParameter& parameter,
                                          const std::function<std::vector<double>()>& values)
{
    const float original = parameter.getValue();
    const auto before = values();
    parameter.setValueNotifyingHost (original < 0.5f ? 1.0f : 0.0f);
    const auto after = values();
    parameter.setValueNotifyingHost (original);

    std::vector<size_t> moved;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i] != after[i])
            moved.push_back (i);
    return moved;
}

// Works a control with `gesture`, then checks that exactly the parameter `id` of the processor
// changed.
inline void expectGestureMovesOnly (juce::AudioProcessor& processor, const juce::String& id,
                                    const std::function<void()>& gesture)
{
    const auto values = [&processor] {
        std::map<juce::String, float> result;
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                result[ranged->getParameterID()] = ranged->getValue();
        return result;
    };
    SCOPED_TRACE (id.toStdString());
    const auto before = values();
    gesture();
    const auto after = values();
    for (const auto& [other, value] : after)
    {
        if (other == id)
            EXPECT_NE (value, before.at (other)) << "the control does not move its parameter";
        else
            EXPECT_EQ (value, before.at (other)) << "the control of " << id << " also moves " << other;
    }
}

// Saves the processor's state, lets `edit` change its XML and restores it, as a host restores an
// edited session.
inline void restoreEditedState (juce::AudioProcessor& processor, const std::function<void (juce::XmlElement&)>& edit)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    ASSERT_NE (xml, nullptr);
    edit (*xml);
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

struct SizeLimits
{
    int minWidth = 0;
    int minHeight = 0;
    int maxWidth = 0;
    int maxHeight = 0;
    double aspect = 1.0; // width / height
};

// The editor is resizable within these limits, and whatever size is asked of its window (far too
// large, far too small, too wide, too tall) comes out within them at the fixed aspect.
inline void expectResizeLimits (juce::AudioProcessorEditor& editor, const SizeLimits& limits)
{
    EXPECT_TRUE (editor.isResizable());
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), limits.minWidth);
    EXPECT_EQ (constrainer->getMinimumHeight(), limits.minHeight);
    EXPECT_EQ (constrainer->getMaximumWidth(), limits.maxWidth);
    EXPECT_EQ (constrainer->getMaximumHeight(), limits.maxHeight);
    EXPECT_EQ (constrainer->getFixedAspectRatio(), limits.aspect);

    const juce::Rectangle<int> requests[] = { { 0, 0, 3000, 3000 }, { 0, 0, 100, 100 }, { 0, 0, 1500, 600 },
                                              { 0, 0, 700, 900 } };
    for (auto bounds : requests)
    {
        SCOPED_TRACE (bounds.toString());
        constrainer->checkBounds (bounds, editor.getBounds(), { 0, 0, 10000, 10000 }, false, false, true, true);
        EXPECT_GE (bounds.getWidth(), limits.minWidth);
        EXPECT_LE (bounds.getWidth(), limits.maxWidth);
        EXPECT_GE (bounds.getHeight(), limits.minHeight);
        EXPECT_LE (bounds.getHeight(), limits.maxHeight);
        EXPECT_NEAR ((double) bounds.getWidth() / (double) bounds.getHeight(), limits.aspect, 0.01);
    }
}

// The panel lies at its design size and is scaled by `scale`, the same in both directions, from
// the window's top-left corner.
inline void expectUniformScale (const juce::Component& panel, juce::Rectangle<int> design, float scale)
{
    EXPECT_EQ (panel.getBounds(), design);
    const auto t = panel.getTransform();
    EXPECT_NEAR (t.mat00, scale, 1.0e-6f);
    EXPECT_NEAR (t.mat11, scale, 1.0e-6f);
    EXPECT_EQ (t.mat01, 0.0f);
    EXPECT_EQ (t.mat10, 0.0f);
    EXPECT_EQ (t.mat02, 0.0f);
    EXPECT_EQ (t.mat12, 0.0f);
}
} // namespace tindertest
