#pragma once

#include <juce_core/juce_core.h>

namespace velmora::assets
{
/** A short FLAC and Ogg Vorbis tone for the decoder tests. */
bool makeFixtures (const juce::File& dir, juce::String& error);
} // namespace velmora::assets
