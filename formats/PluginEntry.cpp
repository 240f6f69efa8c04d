/*
 * Hands the plug-in wrapper a new processor, which it then owns.
 */
#include "core/VelmoraAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmoraAudioProcessor();
}
