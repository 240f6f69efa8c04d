/*
 * Sums one buffer into another in place without applying gain, so the fades must already be in the
 * samples.
 */
#include "dsp/CrossfadeToDry.h"

namespace kestrel
{

void crossfadeToDry (juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& dry, int n) noexcept
{
    // With n = 512 and a 256-sample dry buffer, 256 samples are added.
    n = juce::jmin (n, block.getNumSamples(), dry.getNumSamples());
    const int channels = juce::jmin (2, block.getNumChannels(), dry.getNumChannels());
    for (int ch = 0; ch < channels; ++ch)
    {
        auto* out = block.getWritePointer (ch); // write access also marks the buffer not clear
        const auto* in = dry.getWritePointer (ch);
        // A negative n passes the clamp above and stops here.
        if (n > 0)
            juce::FloatVectorOperations::add (out, in, n);
    }
}

} // namespace kestrel
