/*
 * Produces a random control signal by reading two held levels in turn and smoothing the jumps
 * between them. getNextValue() handles a pending restart, wraps the phase and draws new levels,
 * then reads, smooths and scales. prepare() fits the step, the smoothing and the depth ramp to the
 * sample rate, leaving the phase and the smoothed value as they are.
 */
#include "dsp/WavetableLfo.h"

namespace kestrel
{
WavetableLfo::WavetableLfo() noexcept : random (juce::Time::currentTimeMillis())
{
    smoothingCoefficient = std::exp (-juce::MathConstants<double>::twoPi * smoothingFrequency);
    smoothingGain = 1.0 - smoothingCoefficient;
    depth.setTarget (1.0f); // from 0.01 over 441 samples
    updateIncrement();
    refill();
}

void WavetableLfo::prepare (double newSampleRate) noexcept
{
    if (! (newSampleRate > 0.0) || ! std::isfinite (newSampleRate))
        return;

    rate = storedRate;
    sampleRate = newSampleRate;
    updateIncrement();
    depth.reset (newSampleRate, 0.01);
    smoothingFrequency = 100.0 / newSampleRate;
    // At 44100 Hz this is about 0.986, so each sample moves some 1.4 % of the way to the level.
    smoothingCoefficient = std::exp (-juce::MathConstants<double>::twoPi * 100.0 / newSampleRate);
    smoothingGain = 1.0 - smoothingCoefficient;
}

void WavetableLfo::setRate (float hz) noexcept
{
    if (hz == storedRate)
        return;
    // NaN fails the comparison and becomes 0.01 too.
    setRateUnchecked (hz >= 0.01f ? hz : 0.01f);
}

void WavetableLfo::setRateUnchecked (float hz) noexcept
{
    rate = storedRate = hz;
    updateIncrement();
}

void WavetableLfo::refill() noexcept
{
    for (auto& level : levels)
        level = 2.0f * std::min (0.9999999f, random.nextFloat()) - 1.0f;
}

// Negative or non-finite rates and steps of more than a cycle land here, so the read
// position stays inside the cycle.
void WavetableLfo::wrapPhase() noexcept
{
    if (! std::isfinite (phase))
        phase = 0.0f;
    else
    {
        phase = std::fmod (phase, tableSize);
        if (phase < 0.0f)
            phase += tableSize;
        // Adding 1024 to a tiny negative remainder can round to 1024 itself, which is outside the
        // cycle.
        if (phase >= tableSize)
            phase = 0.0f;
    }
    refill();
}

float WavetableLfo::getNextValue() noexcept
{
    // A countdown of 3 is used up by three calls and the fourth restarts; -1 then lets the phase
    // run on.
    if (restartCountdown == 0)
    {
        phase = (float) startPhase;
        restartCountdown = -1;
    }
    else if (restartCountdown > 0)
    {
        --restartCountdown;
    }

    if (phase >= tableSize)
    {
        phase -= tableSize;
        refill();
    }
    if (! (phase >= 0.0f && phase < tableSize))
        wrapPhase();

    const auto i = (int) phase; // floor: phase is not negative
    phase += increment;

    const auto v = levels[i < 512 ? 0 : 1];
    smoothedValue = smoothingCoefficient * smoothedValue + smoothingGain * (double) v;
    // Maps -1 … 1 to 0 … 1 before the depth is applied.
    output = ((float) smoothedValue + 1.0f) * 0.5f * depth.getNextValue();
    return output;
}
} // namespace kestrel
