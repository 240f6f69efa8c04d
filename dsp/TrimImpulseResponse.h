#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace kestrel
{

/** Cuts [start, end) (fractions of the source length) out of a response and fades it in and
    out; fade lengths are fractions of the result, curves 0 … 1 from one curved shape through
    linear (exactly 0.5) to the other. Channels 0 and 1 are copied; further ones stay silent.
    Allocates: not for the audio thread. */
juce::AudioBuffer<float> trimImpulseResponse (const juce::AudioBuffer<float>& source, double start, double end,
                                              double fadeIn, double fadeInCurve, double fadeOut, double fadeOutCurve);

} // namespace kestrel
