/*
 * Runs a two-channel state-variable filter whose cutoff, resonance and gain can glide.
 * advanceRamps() moves the ramped values one sample on and updateCoefficients() turns them into g,
 * r and modeGain, which processSample() combines with the two integrator states of its channel.
 * Both channels share the coefficients, so the ramps advance once per frame, on channel 0, and
 * channel 1 follows with the same values.
 */
#include "dsp/SvfFilter.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace kestrel
{
void SvfFilter::setSampleRate (double rate) noexcept
{
    // A rate of 2 Hz or less (or not a number) leaves no cutoff range: keep the present one.
    if (rate == sampleRate || ! (rate > 2.0) || ! std::isfinite (rate))
        return;

    sampleRate = rate;
    // Stays below half the rate, where the tangent in updateCoefficients() would run to infinity:
    // 32000 Hz gives 15999, 48000 Hz gives the 22000 cap.
    maxCutoff = (float) std::min (22000.0, (rate - 2.0) / 2.0);
    cutoffRamp.reset (rate, rampSeconds);
    resonanceRamp.reset (rate, rampSeconds);
    gainRamp.reset (rate, rampSeconds);

    const auto c = std::clamp (cutoffRamp.targetValue, 0.0f, maxCutoff);
    cutoff = c;
    cutoffRamp.setCurrentAndTargetValue (c);
    gain = gainRamp.targetValue;
    q = qFor (resonanceRamp.targetValue);
    updateCoefficients();
}

void SvfFilter::reset() noexcept
{
    s1[0] = s1[1] = s2[0] = s2[1] = 0.0f;
    g = 1.0f;
    r = 1.0f;
    modeGain = 0.0f;
    cutoffRamp.reset (sampleRate, rampSeconds);
    resonanceRamp.reset (sampleRate, rampSeconds);
    gainRamp.reset (sampleRate, rampSeconds);

    const auto c = std::clamp (cutoffRamp.targetValue, 0.0f, maxCutoff);
    cutoff = c;
    if (c != cutoffRamp.targetValue)
        cutoffRamp.setTarget (c);
    gain = gainRamp.targetValue;
    q = qFor (resonanceRamp.targetValue);
}

float SvfFilter::clampCutoff (float hz) const noexcept
{
    if (! (hz >= 1.0f)) // also catches NaN
        hz = 1.0f;
    return hz > maxCutoff ? maxCutoff : hz;
}

void SvfFilter::setCutoff (float hz) noexcept
{
    cutoffRamp.setTarget (clampCutoff (hz));
}

void SvfFilter::setCutoffImmediate (float hz) noexcept
{
    cutoff = clampCutoff (hz);
    cutoffRamp.setCurrentAndTargetValue (cutoff);
}

void SvfFilter::setResonanceImmediate (float value) noexcept
{
    // NaN fails the comparison and becomes 0.
    const auto v = value >= 0.0f ? std::min (value, 1.0f) : 0.0f;
    resonance = v;
    resonanceRamp.setCurrentAndTargetValue (v);
    q = qFor (v);
}

void SvfFilter::updateCoefficients() noexcept
{
    const auto omega = (float) ((double) cutoff * juce::MathConstants<double>::twoPi);
    // At 44100 Hz a cutoff of 11025 Hz gives tan (pi / 4) = 1.
    g = std::tan ((float) (omega * (1.0 / sampleRate) * 0.5));
    modeGain = gain;
    // With qFor() this comes to 1 - resonance: 0.5 gives q = 1 and r = 0.5, while 1 gives an
    // infinite q and r = 0.
    r = 1.0f / (2.0f * q);
}

void SvfFilter::advanceRamps() noexcept
{
    // Settled ramps leave the coefficients alone, which saves a tangent per sample.
    if (! cutoffRamp.isSmoothing() && ! resonanceRamp.isSmoothing() && ! gainRamp.isSmoothing())
        return;

    cutoff = cutoffRamp.getNextValue();
    resonance = resonanceRamp.getNextValue();
    q = qFor (resonance);
    gain = gainRamp.getNextValue();
    updateCoefficients();
}

float SvfFilter::processSample (const float* sample, int channel) noexcept
{
    const auto x = *sample;
    const auto k = 2.0f * r;
    auto& z1 = s1[channel];
    auto& z2 = s2[channel];

    // This is hp = x - k * bp - lp solved for hp, as bp and lp depend on it within the same
    // sample. From rest, x = 1 with g = k = 1 gives 1/3 for each of the three.
    const auto hp = (x - (k + g) * z1 - z2) / (1.0f + k * g + g * g);
    const auto bp = g * hp + z1;
    z1 = bp + g * hp;
    const auto lp = g * bp + z2;
    z2 = lp + g * bp;

    // A non-finite sample (or an undamped filter run away) would hold the state for good.
    if (! std::isfinite (z1 + z2))
        z1 = z2 = 0.0f;

    // The modes rest on x = lp + k * bp + hp: taking k * bp off once leaves the notch, twice the
    // all-pass. For a steady sine at the cutoff k * bp equals x, so mode 4 with modeGain 1 doubles
    // it.
    switch (mode)
    {
        case 0: return lp;
        case 1: return bp;
        case 2: return hp;
        case 3: return k * bp;
        case 4: return x + modeGain * k * bp;
        case 5: return x - k * bp;
        case 6: return x - 2.0f * k * bp;
        case 7: return lp - hp;
        default: return 0.0f;
    }
}

float SvfFilter::processSampleSmoothed (const float* sample, int channel) noexcept
{
    if (channel == 0)
        advanceRamps();
    return processSample (sample, channel);
}

void SvfFilter::processStereo (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        advanceRamps();
        left[i] = processSample (left + i, 0);
        right[i] = processSample (right + i, 1);
    }
}

float SvfFilter::mapLogarithmic (float t, float low, float high) noexcept
{
    // Equal steps of t are equal ratios: t = 0.5 between 20 and 20000 gives about 632. Both limits
    // must be above 0.
    const auto lnLow = std::log (low);
    return std::exp (lnLow + t * (std::log (high) - lnLow));
}

float SvfFilter::mapLinear (float x, float x0, float x1, float y0, float y1) noexcept
{
    return (y1 - y0) / (x1 - x0) * (x - x0) + y0;
}
} // namespace kestrel
