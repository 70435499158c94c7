// The plug-in client's entry point; compiled into the deliverables only, so test programs can link
// several products at once.
#include "DrumProcessor.h"
#include "DrumEditor.h"
#include "kit/EditorPreparation.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    tinderui::prepareForEditorWhenIdle (DrumEditor::faceTextures()); // should an editor be opened
    return new DrumProcessor();
}
