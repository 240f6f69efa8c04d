/*
 * Creates the processor and remembers it per thread, without owning it, until it is taken once or
 * replaced by the next creation.
 */
#include "PluginEntry.h"

#include "core/VelmoraAudioProcessor.h"

namespace
{
thread_local juce::AudioProcessor* madeOnThisThread = nullptr;
}

juce::AudioProcessor* takePluginFilterMadeOnThisThread() noexcept
{
    return std::exchange (madeOnThisThread, nullptr);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new VelmoraAudioProcessor();
    madeOnThisThread = processor;
    return processor;
}
