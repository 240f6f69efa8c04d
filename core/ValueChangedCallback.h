#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace kestrel
{
/** Called after every value change of a parameter, on the thread that set it (the audio
    thread too, for host automation): it must not allocate, lock or block. */
using ValueChangedCallback = std::function<void (const juce::String& name, float normalisedValue)>;
} // namespace kestrel
