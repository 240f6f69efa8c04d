#include "dsp/FadeRamp.h"

namespace kestrel
{
void FadeRamp::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    buffer.setNotClear();
    const auto n = juce::jlimit (0, buffer.getNumSamples(), numSamples);
    const auto numChannels = buffer.getNumChannels();
    auto* const* channels = buffer.getArrayOfWritePointers();

    if (fadingOut != 0)
    {
        for (int i = 0; i < n; ++i)
        {
            // The stored gain may end one step below the floor; no sample is scaled below it.
            gain = std::max (gain, floor);
            for (int ch = 0; ch < numChannels; ++ch)
                channels[ch][i] *= gain;
            gain -= step;
        }
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        if (gain < 1.0f)
            for (int ch = 0; ch < numChannels; ++ch)
                channels[ch][i] *= gain;
        gain += step;
    }
}

void prepareFadeRamps (FadeRamp* const (&ramps)[4], double sampleRate, double milliseconds) noexcept
{
    const auto samples = (float) milliseconds / 1000.0f * (float) sampleRate;
    // A rate or time of zero, below zero or not a number fades at once instead of never.
    const auto step = samples > 0.0f && std::isfinite (samples) ? 1.0f / samples : 1.0f;

    for (int i = 0; i < 4; ++i)
    {
        ramps[i]->step = step;
        ramps[i]->fadingOut = i >= 2 ? 1 : 0;
        ramps[i]->finish();
    }
}

void prepareFadeRamps (FadeRamp (&ramps)[4], double sampleRate, double milliseconds) noexcept
{
    FadeRamp* const pointers[4] { &ramps[0], &ramps[1], &ramps[2], &ramps[3] };
    prepareFadeRamps (pointers, sampleRate, milliseconds);
}
} // namespace kestrel
