#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velmora::tools
{
/** A short plucked-string phrase (Karplus-Strong), stereo, made in code: no sample files. */
juce::AudioBuffer<float> makeDemoPhrase (double sampleRate, double seconds = 6.0);
} // namespace velmora::tools
