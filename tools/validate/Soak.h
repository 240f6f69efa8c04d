#pragma once

#include <juce_core/juce_core.h>

namespace velmora::tools
{
/** Renders seconds of audio offline through the module with random automation, a model or
    decay change every few seconds and a state reload every half minute; prints the process's
    resident memory once a simulated minute. Returns an empty text when every sample stayed
    finite and bounded, else what went wrong. */
juce::String runSoak (const juce::File& module, double seconds);
} // namespace velmora::tools
