// What an editor's first paint needs made ahead, while the message loop idles: the family's
// typefaces and the textures of a face.
#include "KitFixture.h"
#include "kit/EditorPreparation.h"
#include "kit/Palette.h"
#include "kit/Textures.h"

#include <gtest/gtest.h>

namespace juce
{
// JUCE's own step of the message loop (what its dispatch loop calls): a test runs the loop with it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// The size of what both of the family's typefaces have loaded: their glyphs and kerning.
size_t loadedBytes()
{
    size_t bytes = 0;
    for (const bool bold : { false, true })
    {
        const auto typeface = tinderui::makeFont (12.0f, bold, 0.0f).getTypefacePtr();
        if (auto* custom = dynamic_cast<juce::CustomTypeface*> (typeface.get()))
        {
            juce::MemoryOutputStream out;
            custom->writeToStream (out);
            bytes += out.getDataSize();
        }
    }
    return bytes;
}

void runTheMessageLoopUntilIdle()
{
    for (int step = 0; step < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++step)
    {
    }
}

// Texts in both styles, with pairs a face kerns.
juce::Image someText()
{
    return kittest::render (300, 60, [] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::white);
        g.setFont (tinderui::makeFont (14.0f, true, 0.2f));
        g.drawText ("AVATAR WAVE To 0.5 ms", juce::Rectangle<float> (3.0f, 2.0f, 290.0f, 24.0f), juce::Justification::centredLeft, false);
        g.setFont (tinderui::makeFont (11.5f, false, 0.0f));
        g.drawText ("Yearly Tv -12 dB (x)", juce::Rectangle<float> (3.4f, 30.0f, 290.0f, 24.0f), juce::Justification::centredLeft, false);
    });
}
} // namespace

TEST (Typefaces, LoadedAheadTheyDrawTheSameText)
{
    juce::Typeface::clearTypefaceCache();
    const auto loadedAsDrawn = someText();
    juce::Typeface::clearTypefaceCache();
    tinderui::loadTypefaces();
    EXPECT_TRUE (kittest::sameBytes (someText(), loadedAsDrawn));
}

TEST (Typefaces, LoadedWhileTheMessageLoopIdles)
{
    juce::Typeface::clearTypefaceCache();
    const auto before = loadedBytes();
    tinderui::loadTypefacesWhenIdle();
    EXPECT_EQ (loadedBytes(), before) << "nothing is loaded until the loop runs";

    runTheMessageLoopUntilIdle();
    const auto after = loadedBytes();
    EXPECT_GT (after, before);
    tinderui::loadTypefaces();
    EXPECT_EQ (loadedBytes(), after) << "the idle loading left none of the glyphs to load";
}

TEST (EditorPreparation, MakesAFacesTexturesWhileTheMessageLoopIdles)
{
    tinderui::releaseTextures();
    const std::vector<tinderui::TextureSize> textures { { tinderui::grainTexture, 123, 45 },
                                                        { tinderui::speckleTexture, 67, 89 } };
    tinderui::prepareForEditorWhenIdle (textures);
    EXPECT_EQ (tinderui::numCachedTextures(), 0u) << "nothing is made until the loop runs";

    runTheMessageLoopUntilIdle();
    EXPECT_EQ (tinderui::numCachedTextures(), 2u);
    const auto& grain = tinderui::getTexture (tinderui::grainTexture, 123, 45);
    const auto& speckle = tinderui::getTexture (tinderui::speckleTexture, 67, 89);
    EXPECT_EQ (tinderui::numCachedTextures(), 2u) << "a face drawn now finds both made";
    EXPECT_TRUE (kittest::sameBytes (grain, tinderui::makeGrainTexture (123, 45)));
    EXPECT_TRUE (kittest::sameBytes (speckle, tinderui::makeSpeckleTexture (67, 89)));

    // Another instance asks again: what is made is found, not made twice.
    tinderui::prepareForEditorWhenIdle (textures);
    runTheMessageLoopUntilIdle();
    EXPECT_EQ (tinderui::numCachedTextures(), 2u);
    EXPECT_EQ (&tinderui::getTexture (tinderui::grainTexture, 123, 45), &grain);
    tinderui::releaseTextures();
}
