#include "dsp/SineLfo.h"

#include <juce_core/juce_core.h>

namespace kestrel
{
float SineLfo::getNextValue() noexcept
{
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    const auto value = (std::sin (phase) + 1.0f) / 2.0f;

    phase += (float) (frequency * twoPi / sampleRate);
    if (phase > twoPi)
        phase -= twoPi;
    if (! (phase <= twoPi && phase >= 0.0f))
        wrapPhase();

    return value;
}

// Steps of more than a cycle, negative rates and a zero rate (an infinite step) land here,
// so the phase stays in range and the call always ends.
void SineLfo::wrapPhase() noexcept
{
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    if (! std::isfinite (phase))
    {
        phase = 0.0f;
        return;
    }
    phase = std::fmod (phase, twoPi);
    if (phase < 0.0f)
        phase += twoPi;
}
} // namespace kestrel
