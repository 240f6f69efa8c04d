/*
 * Copies part of an impulse response into a new buffer and fades its ends. trimImpulseResponse()
 * turns the fractions into sample positions, then scales linearly or lets walkCurve() step a gain
 * along the exponential curve from curveSteps(). scale() ignores positions outside the buffer, and
 * the walks rely on that: one end of a fade-out walk is the index just past the last sample.
 */
#include "dsp/TrimImpulseResponse.h"

#include <cmath>

namespace kestrel
{
namespace
{
struct CurveSteps
{
    double u, offset; // next = gain * u + offset
};

// A curve value above 0.5 falls towards 0, below 0.5 rises towards 1, each in F steps.
CurveSteps curveSteps (double curve, int steps) noexcept
{
    const bool falling = curve > 0.5;
    const double r = std::pow (1e-6, falling ? 2.0 * curve - 1.0 : 1.0 - 2.0 * curve);
    // The recursion heads for -r when falling or 1 + r when rising, just beyond its end value, so
    // it reaches 0 or 1 after the given number of steps. Curve 0.75 gives r = 0.001, and a falling
    // gain is down to about 0.03 halfway.
    const double u = std::exp (-std::log ((r + 1.0) / r) / (double) steps);
    return { u, falling ? (1.0 - u) * -r : (1.0 - u) * (r + 1.0) };
}

void scale (juce::AudioBuffer<float>& b, int index, float gain, bool allChannels) noexcept
{
    if (index < 0 || index >= b.getNumSamples())
        return;
    const int channels = allChannels ? b.getNumChannels() : (b.getNumChannels() == 2 ? 2 : 1);
    for (int ch = 0; ch < channels; ++ch)
        b.getWritePointer (ch)[index] *= gain;
}

// Walks from `from` to `to` inclusive (either direction), applying the curve's gains.
void walkCurve (juce::AudioBuffer<float>& b, int from, int to, double curve, int steps) noexcept
{
    const auto s = curveSteps (curve, steps);
    const bool falling = curve > 0.5;
    const double end = falling ? 0.0 : 1.0;
    double gain = 1.0 - end;
    const int dir = to >= from ? 1 : -1;
    for (int i = from, k = 0;; i += dir, ++k)
    {
        scale (b, i, (float) gain, false);
        gain = falling ? std::max (0.0, gain * s.u + s.offset) : std::min (1.0, gain * s.u + s.offset);
        if (k + 1 >= steps)
            gain = end; // the law ends there exactly; rounding would leave a residue of ~1e-15
        if (i == to)
            break;
    }
}
} // namespace

juce::AudioBuffer<float> trimImpulseResponse (const juce::AudioBuffer<float>& source, double start, double end,
                                              double fadeIn, double fadeInCurve, double fadeOut, double fadeOutCurve)
{
    const int channels = source.getNumChannels();
    const int n = source.getNumSamples();
    if (channels <= 0 || n <= 0)
        return juce::AudioBuffer<float> (juce::jmax (0, channels), 0);

    // With fewer than two samples the "last two" rule would start before the buffer.
    int first = (int) ((double) n * juce::jlimit (0.0, 1.0, start));
    // A start at the very end keeps the last two samples: 1000 samples and start 1 give first =
    // 998.
    if (first >= n)
        first = juce::jmax (0, n - 2);
    // end is a position in the source, not a length: 1000 samples from 0.25 to 0.75 give 750 - 250
    // = 500. An end before the start still leaves one sample.
    int len = juce::jmin ((int) ((double) n * juce::jmax (0.0, end)), n) - first;
    len = juce::jlimit (1, n - first, len);

    juce::AudioBuffer<float> result (channels, len);
    result.clear();
    if (source.hasBeenCleared())
        return result;
    for (int ch = 0; ch < juce::jmin (channels, 2); ++ch)
        result.copyFrom (ch, 0, source, ch, first, len);

    if (fadeIn > 0.0)
    {
        const int g = (int) ((double) len * fadeIn);
        // At least 1, as curveSteps() divides by it. Above 0.5 the curve is walked backwards from
        // g, so the falling gain becomes a rise in playing order.
        const int steps = juce::jmax (1, g);
        if (fadeInCurve > 0.5)
            walkCurve (result, g, 0, fadeInCurve, steps);
        else if (fadeInCurve < 0.5)
            walkCurve (result, 0, g, fadeInCurve, steps);
        else
            for (int i = 0; i < juce::jmin (g, len); ++i)
                scale (result, i, (float) i / (float) g, true);
    }

    if (fadeOut > 0.0)
    {
        // With 100 samples and fadeOut 0.25, f is 75 and the linear gain goes from 1 at index 75
        // to 0.04 at 99.
        const int f = juce::jmax (0, (int) ((double) len - (double) len * fadeOut));
        const int steps = juce::jmax (1, len - f);
        if (fadeOutCurve > 0.5)
            walkCurve (result, f, len, fadeOutCurve, steps);
        else if (fadeOutCurve < 0.5)
            walkCurve (result, len, f, fadeOutCurve, steps);
        else
            for (int i = f; i < len; ++i)
                scale (result, i, (float) (len - i) / (float) steps, true);
    }
    return result;
}

} // namespace kestrel
