#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/** A WAV file a render wrote, or an empty buffer when it cannot be read. */
juce::AudioBuffer<float> readWav (const juce::File& file);

/** The largest sample difference; infinite when the shapes differ. */
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
