/*
 * Filters two channels in place with one second-order section whose frequency, Q and gain glide to
 * new settings. The setters store a value and make it a ramp's target; process() steps the ramps
 * once per sample and, while one is moving, design() recomputes the coefficients both channels
 * share. prepare() comes before processing: it sets the rate, clears the filter state and puts the
 * ramps at the stored settings without a glide.
 */
#include "dsp/BiquadFilter.h"

#include <juce_core/juce_core.h>

namespace kestrel
{
BiquadFilter::BiquadFilter() noexcept
{
    frequencyRamp.setCurrentAndTargetValue (normalisedFrequency);
    qRamp.setCurrentAndTargetValue (q);
    gainRamp.setCurrentAndTargetValue (gainDb);
}

void BiquadFilter::prepare (double newSampleRate, float rampSeconds) noexcept
{
    // The negated comparison refuses NaN as well. A refused rate leaves everything as it was.
    if (! (newSampleRate > 4.0) || ! std::isfinite (newSampleRate))
        return;

    sampleRate = newSampleRate;
    // Stays below half the rate: 44100 gives 22000, since 22048 is above the cap, and 8000 gives
    // 3998.
    maxFrequency = std::min (22000.0, (newSampleRate - 4.0) / 2.0);

    for (int c = 0; c < 2; ++c)
    {
        // Passes the input through unchanged; design() leaves this standing when the type is
        // outside 0 to 6.
        b0[c] = 1.0;
        b1[c] = b2[c] = a1[c] = a2[c] = 0.0;
        z1[c] = z2[c] = 0.0;
    }

    frequencyRamp.reset (newSampleRate, rampSeconds);
    qRamp.reset (newSampleRate, rampSeconds);
    gainRamp.reset (newSampleRate, rampSeconds);

    // Worked out again from the value in Hz, because the ratio depends on the rate: 1000 Hz is
    // about 0.0227 at 44100 and 0.0208 at 48000.
    normalisedFrequency = juce::jlimit (0.0, maxFrequency, frequencyHz) / newSampleRate;
    q = qValue;
    gainDb = gainValue;
    frequencyRamp.setCurrentAndTargetValue (normalisedFrequency);
    qRamp.setCurrentAndTargetValue (q);
    gainRamp.setCurrentAndTargetValue (gainDb);
    design();
}

void BiquadFilter::setFrequency (double hz) noexcept
{
    if (! (hz >= 1.0)) // also catches NaN
        hz = 1.0;
    if (hz > maxFrequency)
        hz = maxFrequency;
    frequencyHz = hz;
    frequencyRamp.setTarget (hz / sampleRate);
}

void BiquadFilter::setQ (double newQ) noexcept
{
    // Stored without limits; design() holds the ramped value within 0.1 to 10.
    qValue = newQ;
    qRamp.setTarget (newQ);
}

void BiquadFilter::setGainDb (double dB) noexcept
{
    gainValue = dB;
    gainRamp.setTarget (dB);
}

void BiquadFilter::setType (int t) noexcept
{
    // Takes effect at once from the current ramp values, with the filter state kept.
    type = t;
    design();
}

void BiquadFilter::design() noexcept
{
    // NaN falls to the lower limits, so bad values cannot poison the state.
    normalisedFrequency = normalisedFrequency >= 4.0e-8 ? std::min (normalisedFrequency, 0.49999999) : 4.0e-8;
    q = q >= 0.1 ? std::min (q, 10.0) : 0.1;
    if (! std::isfinite (gainDb))
        gainDb = 0.0;

    // tan and pow are recomputed only when their input changes, so a ramp of Q alone costs
    // neither.
    if (normalisedFrequency != cachedFrequency)
    {
        cachedFrequency = normalisedFrequency;
        cachedK = std::tan (juce::MathConstants<double>::pi * normalisedFrequency);
    }
    // V comes from the size of the gain, so +6 dB and -6 dB both give about 1.995. The cut
    // branches move V to the denominator, which makes a cut the exact inverse of the equal boost.
    const auto absGain = std::abs (gainDb);
    if (absGain != cachedGain)
    {
        cachedGain = absGain;
        cachedV = std::pow (10.0, absGain / 20.0);
    }

    const auto K = cachedK, V = cachedV, K2 = K * K;
    const auto sqrt2 = juce::MathConstants<double>::sqrt2;
    const bool boost = gainDb >= 0.0;
    double norm, n0, n1, n2, d1, d2;

    switch (type)
    {
        case 0:
        case 1:
        case 2:
        case 3:
            // These four types share the denominator and differ only in the numerator. For type 0
            // both sum to 4 * K2 at 0 Hz, a gain of 1.
            norm = 1.0 / (1.0 + K / q + K2);
            d1 = 2.0 * (K2 - 1.0);
            d2 = 1.0 - K / q + K2;
            if (type == 0)      { n0 = K2; n1 = 2.0 * K2; n2 = K2; }
            else if (type == 1) { n0 = 1.0; n1 = -2.0; n2 = 1.0; }
            else if (type == 2) { n0 = K / q; n1 = 0.0; n2 = -K / q; }
            else                { n0 = 1.0 + K2; n1 = 2.0 * (K2 - 1.0); n2 = 1.0 + K2; }
            break;

        case 4:
            // V scales only the K / q term, so the gain is V at the set frequency and 1 at 0 Hz.
            if (boost)
            {
                norm = 1.0 / (1.0 + K / q + K2);
                n0 = 1.0 + V * K / q + K2; n1 = 2.0 * (K2 - 1.0); n2 = 1.0 - V * K / q + K2;
                d1 = 2.0 * (K2 - 1.0); d2 = 1.0 - K / q + K2;
            }
            else
            {
                norm = 1.0 / (1.0 + V * K / q + K2);
                n0 = 1.0 + K / q + K2; n1 = 2.0 * (K2 - 1.0); n2 = 1.0 - K / q + K2;
                d1 = 2.0 * (K2 - 1.0); d2 = 1.0 - V * K / q + K2;
            }
            break;

        case 5:
        {
            // The shelves ignore q. In a boost the sums at 0 Hz are 4 * V * K2 over 4 * K2, a gain
            // of V, while at half the sample rate they are 4 over 4.
            const auto s2V = std::sqrt (2.0 * V);
            if (boost)
            {
                norm = 1.0 / (1.0 + sqrt2 * K + K2);
                n0 = 1.0 + s2V * K + V * K2; n1 = 2.0 * (V * K2 - 1.0); n2 = 1.0 - s2V * K + V * K2;
                d1 = 2.0 * (K2 - 1.0); d2 = 1.0 - sqrt2 * K + K2;
            }
            else
            {
                norm = 1.0 / (1.0 + s2V * K + V * K2);
                n0 = 1.0 + sqrt2 * K + K2; n1 = 2.0 * (K2 - 1.0); n2 = 1.0 - sqrt2 * K + K2;
                d1 = 2.0 * (V * K2 - 1.0); d2 = 1.0 - s2V * K + V * K2;
            }
            break;
        }

        case 6:
        {
            // The reverse of type 5: a boost gives 1 at 0 Hz and 4 * V over 4 at half the sample
            // rate.
            const auto s2V = std::sqrt (2.0 * V);
            if (boost)
            {
                norm = 1.0 / (1.0 + sqrt2 * K + K2);
                n0 = V + s2V * K + K2; n1 = 2.0 * (K2 - V); n2 = V - s2V * K + K2;
                d1 = 2.0 * (K2 - 1.0); d2 = 1.0 - sqrt2 * K + K2;
            }
            else
            {
                norm = 1.0 / (V + s2V * K + K2);
                n0 = 1.0 + sqrt2 * K + K2; n1 = 2.0 * (K2 - 1.0); n2 = 1.0 - sqrt2 * K + K2;
                d1 = 2.0 * (K2 - V); d2 = V - s2V * K + K2;
            }
            break;
        }

        default:
            // An unknown type keeps the coefficients already in use.
            return;
    }

    for (int c = 0; c < 2; ++c)
    {
        b0[c] = n0 * norm;
        b1[c] = n1 * norm;
        b2[c] = n2 * norm;
        a1[c] = d1 * norm;
        a2[c] = d2 * norm;
    }
}

void BiquadFilter::advanceRamps() noexcept
{
    // With all ramps at rest the coefficients are still valid, so the redesign is skipped.
    if (! frequencyRamp.isSmoothing() && ! qRamp.isSmoothing() && ! gainRamp.isSmoothing())
        return;

    // A ramp at rest gives its target.
    normalisedFrequency = frequencyRamp.getNextValue();
    q = qRamp.getNextValue();
    gainDb = gainRamp.getNextValue();
    design();
}

void BiquadFilter::process (float* left, float* right, int numSamples) noexcept
{
    float* const channels[2] { left, right };

    for (int i = 0; i < numSamples; ++i)
    {
        advanceRamps();

        for (int c = 0; c < 2; ++c)
        {
            const auto x = (double) channels[c][i];
            const auto y = b0[c] * x + z1[c];
            // The order matters: y needs the old z1, and the new z1 needs the old z2, so z2 is
            // written last.
            z1[c] = b1[c] * x + z2[c] - a1[c] * y;
            z2[c] = b2[c] * x - a2[c] * y;
            // One non-finite sample would otherwise hold the state for good.
            if (! std::isfinite (z1[c] + z2[c]))
                z1[c] = z2[c] = 0.0;
            channels[c][i] = (float) y;
        }
    }
}
} // namespace kestrel
