// The plug-in client's entry point; compiled into the deliverables only, so test programs can link
// several products at once.
#include "PulseProcessor.h"
#include "PulseEditor.h"
#include "kit/EditorPreparation.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    tinderui::prepareForEditorWhenIdle (PulseEditor::faceTextures()); // should an editor be opened
    return new PulseProcessor();
}
