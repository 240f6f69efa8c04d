#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The processor that createPluginFilter() last made on this thread, and forgets it: how the
    LV2 entry finds the processor inside the instance the framework has just made. */
juce::AudioProcessor* takePluginFilterMadeOnThisThread() noexcept;
