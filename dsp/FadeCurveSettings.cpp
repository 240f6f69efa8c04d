/*
 * Shapes the start and end of an audio buffer in place with fades of adjustable length and
 * curvature. applyFadeCurves() turns each fraction into a sample count, midpointGain() turns the
 * curve value into the gain halfway through, and walkFade() runs an exponential curve through that
 * point. The fade-out is the same walk mirrored from the last sample, and where the two fades
 * overlap their gains multiply.
 */
#include "dsp/FadeCurveSettings.h"

#include <cmath>

namespace kestrel
{
namespace
{
// Round half to even, whatever the floating-point rounding mode.
long long roundHalfEven (double x) noexcept
{
    const double r = std::floor (x);
    const double diff = x - r;
    if (diff > 0.5)
        return (long long) r + 1;
    if (diff < 0.5)
        return (long long) r;
    // Exact ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return std::fmod (r, 2.0) == 0.0 ? (long long) r : (long long) r + 1;
}

double levelToGain (double db) noexcept { return db <= -100.0 ? 0.0 : std::pow (10.0, db / 20.0); }

/** Gains 1 … k-1 of a fade-in of k samples whose middle gain is g: (m^j - 1) / (m^k - 1). */
template <typename Apply>
void walkFade (long long k, double g, Apply&& apply) noexcept
{
    // For k = 4 and g = 0.25, m is about 1.732 and t about 0.0915, so the gains run 0.0915, 0.25,
    // 0.525.
    const double m = std::pow (1.0 / g - 1.0, 2.0 / (double) k);
    const double t = (m - 1.0) / (std::pow (m, (double) k) - 1.0);
    // A middle gain of 0.5 makes m = 1 and t = 0 / 0; the fade is then a straight line.
    const bool straight = m == 1.0 || ! std::isfinite (m) || ! std::isfinite (t);
    double s = 0.0;
    for (long long j = 1; j < k; ++j)
    {
        s = straight ? (double) j / (double) k : s * m + t;
        apply (j, (float) s);
    }
}
} // namespace

void FadeCurveSettings::set (float in, float inCurve, float out, float outCurve, float range) noexcept
{
    fadeIn.store (in);
    fadeInCurve.store (inCurve);
    fadeOut.store (out);
    fadeOutCurve.store (outCurve);
    rangeDb.store (range);
}

double FadeCurveSettings::midpointGain (double c, double d) noexcept
{
    // The level runs linearly from -d dB at c = 0 to -6 dB at 0.5: c = 0.25 with d = 80 gives -43
    // dB, about 0.0071. The upper half mirrors this as 1 minus the gain for 1 - c.
    if (c <= 0.5)
        return levelToGain (((d - 6.0) * 2.0 * c - d));
    return 1.0 - levelToGain (((d - 6.0) * 2.0 * (1.0 - c) - d));
}

void FadeCurveSettings::applyFadeCurves (juce::AudioBuffer<float>& buffer, int numSamples) const noexcept
{
    const int n = juce::jmin (numSamples, buffer.getNumSamples());
    const int channels = buffer.getNumChannels();
    if (n <= 0 || channels <= 0)
        return;

    const double d = rangeDb.load();
    const double in = fadeIn.load();
    const double out = fadeOut.load();

    if (in > 0.0)
    {
        const auto k = juce::jmin ((long long) n, roundHalfEven ((double) n * in));
        // Silenced even when k rounds to 0, since walkFade() starts at sample 1.
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, 0, 0.0f);
        if (k >= 2)
            walkFade (k, midpointGain (fadeInCurve.load(), d), [&] (long long j, float gain)
                      {
                          for (int ch = 0; ch < channels; ++ch)
                              buffer.getWritePointer (ch)[j] *= gain;
                      });
    }

    if (out < 1.0)
    {
        const auto k = juce::jmin ((long long) n, roundHalfEven ((1.0 - out) * (double) n));
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, n - 1, 0.0f);
        if (k >= 2)
            walkFade (k, midpointGain (fadeOutCurve.load(), d), [&] (long long j, float gain)
                      {
                          for (int ch = 0; ch < channels; ++ch)
                              buffer.getWritePointer (ch)[n - 1 - j] *= gain;
                      });
    }
}

} // namespace kestrel
