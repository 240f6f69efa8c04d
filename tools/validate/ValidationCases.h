#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <vector>

namespace velmora::tools
{
/** One row of the validation table: a name and a check that returns an empty text when the
    module passes, or what went wrong. */
struct ValidationCase
{
    juce::String name;
    std::function<juce::String (const juce::File& module)> run;
    bool needsDisplay = false;
};

/** Every case, in table order. */
std::vector<ValidationCase> validationCases();
} // namespace velmora::tools
