#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace velmora::test
{
/** The largest change from one sample to the next in [start, end), over every channel: a
    click stands out against a signal's own steps. */
inline float largestStep (const juce::AudioBuffer<float>& b, int start, int end)
{
    float worst = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = start + 1; i < end; ++i)
            worst = std::max (worst, std::abs (b.getSample (ch, i) - b.getSample (ch, i - 1)));
    return worst;
}
} // namespace velmora::test
