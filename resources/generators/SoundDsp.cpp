/*
 * Turns filter specifications into biquad coefficients, evaluates their response, and supplies a
 * Fourier transform and the final rounding to integers. Each biquad design passes through one
 * normalising step, and the Butterworth chains stack those designs with different Q values. A
 * designed filter starts with zeroed state, so each signal needs a filter of its own.
 */
#include "SoundDsp.h"

#include <algorithm>
#include <complex>

namespace velmora::assets::sound
{
namespace
{
// Divides through by a0 because process and magnitude both take the leading feedback coefficient
// to be 1.
Biquad normalised (double b0, double b1, double b2, double a0, double a1, double a2)
{
    Biquad b;
    b.b0 = b0 / a0;
    b.b1 = b1 / a0;
    b.b2 = b2 / a0;
    b.a1 = a1 / a0;
    b.a2 = a2 / a0;
    return b;
}
} // namespace

Biquad Biquad::lowPass (double rate, double hz, double q)
{
    const auto w = 2.0 * pi * hz / rate, c = std::cos (w), alpha = std::sin (w) / (2.0 * q);
    return normalised ((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

Biquad Biquad::highPass (double rate, double hz, double q)
{
    const auto w = 2.0 * pi * hz / rate, c = std::cos (w), alpha = std::sin (w) / (2.0 * q);
    return normalised ((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

Biquad Biquad::highShelf (double rate, double hz, double gainDb)
{
    // A is the square root of the shelf's linear gain, hence 40 and not 20: for -4 dB it is 0.794,
    // and the response at the top of the band is A squared, 0.631.
    const auto A = std::pow (10.0, gainDb / 40.0);
    const auto w = 2.0 * pi * hz / rate, c = std::cos (w), alpha = std::sin (w) / 2.0 * std::sqrt (2.0);
    const auto sa = 2.0 * std::sqrt (A) * alpha;
    return normalised (A * ((A + 1.0) + (A - 1.0) * c + sa),
                       -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
                       A * ((A + 1.0) + (A - 1.0) * c - sa),
                       (A + 1.0) - (A - 1.0) * c + sa,
                       2.0 * ((A - 1.0) - (A + 1.0) * c),
                       (A + 1.0) - (A - 1.0) * c - sa);
}

Biquad Biquad::peak (double rate, double hz, double q, double gainDb)
{
    const auto A = std::pow (10.0, gainDb / 40.0);
    const auto w = 2.0 * pi * hz / rate, c = std::cos (w), alpha = std::sin (w) / (2.0 * q);
    return normalised (1.0 + alpha * A, -2.0 * c, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * c, 1.0 - alpha / A);
}

double Biquad::magnitude (double rate, double hz) const
{
    const auto z1c = std::polar (1.0, -2.0 * pi * hz / rate);
    const auto z2c = z1c * z1c;
    return std::abs ((b0 + b1 * z1c + b2 * z2c) / (1.0 + a1 * z1c + a2 * z2c));
}

double FilterChain::magnitude (double rate, double hz) const
{
    double m = 1.0;
    for (const auto& s : stages)
        m *= s.magnitude (rate, hz);
    return m;
}

FilterChain FilterChain::butterworthLowPass (double rate, double hz, int order)
{
    FilterChain f;
    // Each pole pair gets its own Q so that the whole chain is 3 dB down at hz; order 4 gives
    // 0.541 and 1.307. The order must be even, as each stage covers two poles.
    for (int k = 1; k <= order / 2; ++k)
        f.add (Biquad::lowPass (rate, hz, 1.0 / (2.0 * std::cos ((2 * k - 1) * pi / (2.0 * order)))));
    return f;
}

FilterChain FilterChain::butterworthHighPass (double rate, double hz, int order)
{
    FilterChain f;
    for (int k = 1; k <= order / 2; ++k)
        f.add (Biquad::highPass (rate, hz, 1.0 / (2.0 * std::cos ((2 * k - 1) * pi / (2.0 * order)))));
    return f;
}

void fft (std::vector<std::complex<double>>& a, bool inverse)
{
    const auto n = a.size();
    // Bit-reversed order comes first. j counts with its carry running from the top bit down: for
    // size 8 it goes 4, 2, 6, 1 as i goes 1, 2, 3, 4. Testing i < j swaps each pair once instead
    // of swapping it back.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        auto bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
        for (size_t i = 0; i < n; i += len)
            for (size_t k = 0; k < len / 2; ++k)
            {
                const auto w = std::polar (1.0, (inverse ? 2.0 : -2.0) * pi * (double) k / (double) len);
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
    if (inverse)
        for (auto& v : a)
            v /= (double) n;
}

int32_t quantise (double x, int bits)
{
    // At 16 bits full is 32768, so 1.0 would round to 32768 and is held at 32767, while -1.0 fits
    // exactly.
    const auto full = (double) (1 << (bits - 1));
    const auto v = std::round (x * full);
    return (int32_t) std::clamp (v, -full, full - 1.0);
}
} // namespace velmora::assets::sound
