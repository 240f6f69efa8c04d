#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace velmora::assets
{
/** Writes a canonical WAV: a 44-byte header (RIFF, fmt, data) and nothing else, so the
    file size is exactly 44 + frames x channels x bytes per sample. bits is 16 or 24 for
    PCM, or 32 for IEEE float. Samples are full scale at +-1; PCM is rounded and clipped.
    padded adds the RIFF pad byte after odd-sized data (counted in the RIFF size only). */
bool writeWav (const juce::File& target, const std::vector<std::vector<double>>& channels,
               int sampleRate, int bits, juce::String& error, bool padded = false);
} // namespace velmora::assets
