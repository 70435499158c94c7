// Every product's instance prepares, while the message loop idles, the textures its editor's face
// draws: an editor opened then makes none of its own on its first paint, at either scale.
#include "DriveProcessor.h"
#include "DrumEditor.h"
#include "DrumProcessor.h"
#include "EchoEditor.h"
#include "EchoProcessor.h"
#include "PulseEditor.h"
#include "PulseProcessor.h"
#include "SpringProcessor.h"
#include "SweepProcessor.h"
#include "TindervaleEditor.h"
#include "TindervaleProcessor.h"
#include "kit/DeviceImage.h"
#include "kit/EditorPreparation.h"
#include "pedal/Editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
struct Product
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioProcessor>()> make;
    // Takes the processor because the pedals' list depends on the instance's info; the other
    // products ignore the argument.
    std::function<std::vector<tinderui::TextureSize> (juce::AudioProcessor&)> faceTextures;
};

template <typename Processor>
std::unique_ptr<juce::AudioProcessor> make()
{
    return std::make_unique<Processor>();
}

std::vector<tinderui::TextureSize> pedalFace (juce::AudioProcessor& processor)
{
    // The reference cast throws std::bad_cast for a processor that is no pedal::Processor, so only
    // pedal rows may use this function.
    return pedal::Editor::faceTextures (dynamic_cast<pedal::Processor&> (processor).getInfo());
}

TEST (EditorPreparation, EveryFaceFindsTheTexturesItDrawsMadeAhead)
{
    const Product products[] = {
        { "synthesizer", make<TindervaleProcessor>, [] (auto&) { return TindervaleEditor::faceTextures(); } },
        { "Drive", make<DriveProcessor>, pedalFace },
        { "Spring", make<SpringProcessor>, pedalFace },
        { "Sweep", make<SweepProcessor>, pedalFace },
        { "Echo", make<EchoProcessor>, [] (auto&) { return EchoEditor::faceTextures(); } },
        { "Pulse", make<PulseProcessor>, [] (auto&) { return PulseEditor::faceTextures(); } },
        { "Drums", make<DrumProcessor>, [] (auto&) { return DrumEditor::faceTextures(); } },
    };

    for (const auto& product : products)
        for (const float scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (juce::String (product.name) + " at scale " + juce::String (scale));
            // The cache outlives each pass, so it is emptied first; otherwise textures from the
            // previous product or scale would be counted here.
            tinderui::releaseProcessImages();
            const auto processor = product.make();
            const auto textures = product.faceTextures (*processor);
            // Called directly, with no message loop running; the count is read straight after, so
            // the textures must exist on return.
            tinderui::prepareForEditor (textures);
            const auto made = tinderui::numCachedTextures();
            EXPECT_EQ (made, textures.size());

            // Declared after the processor so that it is destroyed first, as JUCE requires of an
            // editor.
            const std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
            // Sized in physical pixels: an editor 400 wide needs 800 at scale 2, while it still
            // paints in its own coordinates through the transform.
            juce::Image window (juce::Image::ARGB, juce::roundToInt (static_cast<float> (editor->getWidth()) * scale),
                                juce::roundToInt (static_cast<float> (editor->getHeight()) * scale), true);
            juce::Graphics g (window);
            g.addTransform (juce::AffineTransform::scale (scale));
            editor->paintEntireComponent (g, true);
            // Works one way: a drawn texture missing from the list raises the count, but one
            // listed and never drawn goes unnoticed.
            EXPECT_EQ (tinderui::numCachedTextures(), made) << "the first paint made a texture of its own";
        }
    // The last pass leaves its textures cached, so they are dropped before other tests in this
    // process run.
    tinderui::releaseProcessImages();
}
} // namespace
