// The editor's face. The drawing itself is the pedals' (pedal/Face), with the Echo's own texts
// and proportions; the footswitch and the lights are the pedals' EditorParts components.
#include "EchoEditor.h"

EchoEditor::Panel::Panel()
{
    // Every Echo editor of the process shows the same face: each size and scale is rendered once.
    face.shareAs (pedal::faceIdentity (faceStyle()));
}

std::vector<tinderui::TextureSize> EchoEditor::faceTextures()
{
    return pedal::faceTextures (kDesignWidth, kDesignHeight, Panel::faceStyle());
}

pedal::FaceStyle EchoEditor::Panel::faceStyle()
{
    pedal::FaceStyle style;
    style.designWidth = kDesignWidth;
    style.designHeight = kDesignHeight;
    style.numSpecks = 900;
    style.title = "TINDERVALE ECHO";
    style.titleWidth = 340.0f;
    style.subtitle = "ANALOG  /  TAPE  /  CLEAN  /  PING-PONG DELAY";
    style.subtitleWidth = 340.0f;
    style.sectionLabel = "SYNC"; // above the Sync selector
    style.sectionLabelArea = { 432.0f, 266.0f, 132.0f, 14.0f };
    return style;
}

void EchoEditor::Panel::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    g.setOpacity (1.0f); // the face is opaque, whatever the caller left
    face.draw (g, width, height, juce::Image::RGB,
               [this, width, height] (juce::Graphics& target, const tinderui::ImageCanvas& canvas)
               {
                   ++faceRenders;
                   pedal::drawFace (target, canvas, width, height, faceStyle());
               });
}
