#pragma once

#include <cmath>
#include <complex>
#include <vector>

namespace velmora::test
{
/** Gain in dB at probeHz of a one-sample-at-a-time system, from its impulse response:
    sums h[n]·e^(-jωn) over `length` samples (long enough for the response to die out). */
template <typename Step>
double gainDbFromImpulse (Step&& step, double probeHz, double sampleRate, int length = 1 << 15)
{
    const auto w = 2.0 * M_PI * probeHz / sampleRate;
    std::complex<double> sum;
    for (int n = 0; n < length; ++n)
        sum += (double) step (n == 0 ? 1.0f : 0.0f) * std::polar (1.0, -w * n);
    return 20.0 * std::log10 (std::abs (sum));
}

/** Peak amplitude of the steady-state output for a unit sine at hz, after `settle` samples. */
template <typename Step>
double sinePeak (Step&& step, double hz, double sampleRate, int settle, int measure)
{
    double peak = 0.0;
    for (int n = 0; n < settle + measure; ++n)
    {
        const auto y = step ((float) std::sin (2.0 * M_PI * hz * n / sampleRate));
        if (n >= settle)
            peak = std::max (peak, (double) std::abs (y));
    }
    return peak;
}
} // namespace velmora::test
