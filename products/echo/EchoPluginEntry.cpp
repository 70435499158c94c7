// The plug-in client's entry point; compiled into the deliverables only, so test programs can link
// several products at once.
#include "EchoProcessor.h"
#include "EchoEditor.h"
#include "kit/EditorPreparation.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    tinderui::prepareForEditorWhenIdle (EchoEditor::faceTextures()); // should an editor be opened
    return new EchoProcessor();
}
