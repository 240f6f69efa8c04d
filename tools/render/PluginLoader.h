#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmora::tools
{
/** Loads a VST3, LV2 or VST2 module through the framework's hosting classes. */
class PluginLoader
{
public:
    PluginLoader();

    /** The first plug-in in the module, or null with the reason in error. */
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& module, double sampleRate, int blockSize,
                                                     juce::PluginDescription& description, juce::String& error);

private:
    juce::AudioPluginFormatManager formats;
};
} // namespace velmora::tools
