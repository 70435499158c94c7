// The editor's face. Its drawing lives in Face, which Echo shares; the footswitch and the lights
// are the shared EditorParts components.
#include "Editor.h"

namespace pedal
{
namespace
{
// One speck per 350 square units of the design area.
constexpr int kDesignAreaPerSpeck = 350;
constexpr float kSectionLabelWidth = 142.0f;
} // namespace

Editor::Panel::Panel (Editor& editor) : owner (editor)
{
}

FaceStyle Editor::Panel::faceStyle() const
{
    FaceStyle style;
    style.designWidth = owner.designWidth;
    style.designHeight = owner.designHeight;
    style.numSpecks = (owner.designWidth * owner.designHeight) / kDesignAreaPerSpeck;
    style.title = owner.info.title;
    style.titleWidth = 360.0f;
    style.subtitle = owner.info.subtitle;
    style.subtitleWidth = 380.0f;
    if (hasRightColumn (owner.info))
    {
        style.sectionLabel = owner.info.lightLabel;
        style.sectionLabelArea = { static_cast<float> (owner.rightColumnX), 266.0f, kSectionLabelWidth, 14.0f };
    }
    return style;
}

std::vector<tinderui::TextureSize> Editor::faceTextures (const PedalInfo& info)
{
    FaceStyle style;
    style.designWidth = pedal::designWidth (info);
    style.designHeight = kDesignHeight;
    return pedal::faceTextures (style.designWidth, style.designHeight, style);
}

void Editor::Panel::shareFace()
{
    face.shareAs (faceIdentity (faceStyle()));
}

void Editor::Panel::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    g.setOpacity (1.0f); // the face is opaque, whatever the caller left
    face.draw (g, width, height, juce::Image::RGB,
               [this, width, height] (juce::Graphics& target, const tinderui::ImageCanvas& canvas)
               { drawFace (target, canvas, width, height, faceStyle()); });
}
} // namespace pedal
