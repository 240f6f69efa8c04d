#pragma once

#include "dsp/Realtime.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace kestrel
{

/** Adds channels 0 and 1 of dry to channels 0 and 1 of block over n samples (the last step of
    the bypass cross-fade). Both buffers are marked as not clear. */
void crossfadeToDry (juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& dry, int n) noexcept KESTREL_REALTIME;

} // namespace kestrel
