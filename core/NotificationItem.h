#pragma once

#include <juce_core/juce_core.h>

namespace kestrel
{
/** One notice for the notifications panel. */
struct NotificationItem
{
    juce::String title;
    juce::String text;
    juce::String link;
    juce::String identifier;
};
} // namespace kestrel
