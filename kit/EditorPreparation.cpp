/*
 * Fills the typeface and texture caches ahead of painting, through queued messages or in one
 * blocking pass.
 */
#include "kit/EditorPreparation.h"
#include "kit/Palette.h"

#include <juce_events/juce_events.h>

namespace tinderui
{
// Each queued message holds its own copy of a texture entry, as `textures` may be gone when it
// runs.
void prepareForEditorWhenIdle (std::vector<TextureSize> textures)
{
    loadTypefacesWhenIdle();
    for (const auto& texture : textures)
        juce::MessageManager::callAsync ([texture] { getTexture (texture.kind, texture.width, texture.height); });
}

void prepareForEditor (const std::vector<TextureSize>& textures)
{
    loadTypefaces();
    for (const auto& texture : textures)
        getTexture (texture.kind, texture.width, texture.height);
}
} // namespace tinderui
