#include "kit/SoftwareRenderer.h"

namespace tinderui
{
namespace
{
using SoftwareContext = juce::RenderingHelpers::StackBasedLowLevelGraphicsContext<SoftwareRendererState>;

// The software renderer keeps its present state (the image it renders into, its transform, clip
// and colour) in a protected member and shows none of it. A pointer to that member, named
// through a class derived from the renderer's, reaches it in any renderer; no object of this
// class is ever made. This depends on the renderer's layout: a JUCE that changes it fails to
// compile here.
struct StateOfContext : SoftwareContext
{
    static SoftwareRendererState& of (SoftwareContext& context) noexcept { return *(context.*(&StateOfContext::stack)); }
};
} // namespace

SoftwareRendererState* softwareRendererStateOf (juce::Graphics& g) noexcept
{
    auto* context = dynamic_cast<SoftwareContext*> (&g.getInternalContext());
    return context != nullptr ? &StateOfContext::of (*context) : nullptr;
}
} // namespace tinderui
