// The plug-in client's entry point; compiled into the deliverables only, so test programs can link
// several products at once.
#include "SpringProcessor.h"
#include "kit/EditorPreparation.h"
#include "pedal/Editor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new SpringProcessor();
    tinderui::prepareForEditorWhenIdle (pedal::Editor::faceTextures (processor->getInfo())); // should an editor be opened
    return processor;
}
