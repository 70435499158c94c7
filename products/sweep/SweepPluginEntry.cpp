// The plug-in client's entry point; compiled into the deliverables only, so test programs can link
// several products at once.
#include "SweepProcessor.h"
#include "kit/Palette.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    tinderui::loadTypefacesWhenIdle(); // for the editor, should one be opened
    return new SweepProcessor();
}
