#pragma once

#include <juce_core/juce_core.h>
#include <functional>
#include <map>

namespace velmora::assets
{
/** Writes one asset into the given file; returns false with a reason on failure. */
using Maker = std::function<bool (const juce::File& target, juce::String& error)>;

/** Every asset generator registers its files here, by resource name. */
std::map<juce::String, Maker>& registry();

struct Registration
{
    Registration (const juce::String& name, Maker maker) { registry()[name] = std::move (maker); }
};
} // namespace velmora::assets
