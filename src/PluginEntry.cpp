#include "core/BrevalonAudioProcessor.h"

// The host's plug-in layer calls this once per instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrevalonAudioProcessor();
}
