// The plug-in client's entry point; compiled into the deliverables only, so test programs can link
// several products at once.
#include "EchoProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new EchoProcessor();
}
