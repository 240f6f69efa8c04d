// The two small fixed responses. The engines normalise each to unit energy, so only
// their shape matters.
// - High-quality path (108 bytes: 32 samples, 16 bit, mono): the body of the unit's
//   recovery stage after its saturation: flat to 2 kHz, a slight presence lift around
//   3.5 kHz and a roll-off of the top octave that smooths the saturation's harmonics.
//   Minimum phase, so it adds no audible delay.
// - Width (188 bytes: 36 frames, 16 bit, stereo): two short decorrelating filters of
//   nearly flat magnitude and unrelated phase, one per channel, each with a strong
//   first tap so that a partial mix colours little.
#include "AssetGenerator.h"
#include "SoundDsp.h"
#include "WavFile.h"

#include <complex>

namespace velmora::assets
{
using namespace sound;

namespace
{
constexpr int bodyRate = 48000;
constexpr int grid = 1024;

using Spectrum = std::vector<std::complex<double>>;

Spectrum dft (Spectrum x, bool inverse)
{
    fft (x, inverse);
    return x;
}

double hqBodyDb (double hz)
{
    const auto octaves = std::log2 (std::max (hz, 1.0) / 3500.0);
    return 1.5 * std::exp (-octaves * octaves / (2.0 * 0.5 * 0.5)) - 1.7 * std::max (0.0, hz - 16000.0) / 1000.0;
}

std::vector<double> highQualityBody()
{
    // minimum phase from the magnitude through the real cepstrum
    Spectrum logMag (grid);
    for (int k = 0; k < grid; ++k)
    {
        const auto hz = (double) std::min (k, grid - k) * bodyRate / grid;
        logMag[(size_t) k] = hqBodyDb (hz) / 20.0 * std::log (10.0);
    }
    auto cep = dft (logMag, true);
    for (int i = 1; i < grid; ++i)
        cep[(size_t) i] = i < grid / 2 ? 2.0 * cep[(size_t) i] : (i == grid / 2 ? cep[(size_t) i] : 0.0);
    auto spectrum = dft (cep, false);
    for (auto& v : spectrum)
        v = std::exp (v);
    const auto impulse = dft (spectrum, true);

    constexpr int taps = 32, taper = 8;
    std::vector<double> h (taps);
    for (int i = 0; i < taps; ++i)
    {
        const auto w = i < taps - taper ? 1.0 : 0.5 + 0.5 * std::cos (pi * (i - (taps - taper) + 1) / (taper + 1));
        h[(size_t) i] = impulse[(size_t) i].real() * w;
    }
    return h;
}

std::vector<double> decorrelator (uint64_t seed)
{
    constexpr int taps = 36;
    Rng rng (seed);
    Spectrum h (grid);
    h[0] = 1.0;
    for (int i = 1; i < taps; ++i)
        h[(size_t) i] = 0.9 * rng.gauss() * std::exp (-i / 12.0);

    // alternate between unit magnitude and the 36-sample support
    for (int iteration = 0; iteration < 200; ++iteration)
    {
        auto s = dft (h, false);
        for (auto& v : s)
            v = std::abs (v) > 1.0e-12 ? v / std::abs (v) : 1.0;
        h = dft (s, true);
        for (int i = taps; i < grid; ++i)
            h[(size_t) i] = 0.0;
        for (int i = 0; i < taps; ++i)
            h[(size_t) i] = h[(size_t) i].real();
    }
    std::vector<double> out (taps);
    for (int i = 0; i < taps; ++i)
        out[(size_t) i] = h[(size_t) i].real();
    return out;
}

std::vector<double> scaledToPeak (std::vector<double> h, double peak)
{
    double m = 0.0;
    for (auto v : h)
        m = std::max (m, std::abs (v));
    for (auto& v : h)
        v *= peak / m;
    return h;
}

const Registration hq ("BodyHighQuality.wav", [] (const juce::File& target, juce::String& error)
{
    return writeWav (target, { scaledToPeak (highQualityBody(), 0.9) }, bodyRate, 16, error);
});

const Registration width ("BodyWidth.wav", [] (const juce::File& target, juce::String& error)
{
    // one gain for both channels: the engine normalises them together
    auto left = decorrelator (41), right = decorrelator (42);
    double e0 = 0.0, e1 = 0.0;
    for (auto v : left)
        e0 += v * v;
    for (auto v : right)
        e1 += v * v;
    for (auto& v : right)
        v *= std::sqrt (e0 / e1);
    double m = 0.0;
    for (auto v : left)
        m = std::max (m, std::abs (v));
    for (auto v : right)
        m = std::max (m, std::abs (v));
    for (auto& v : left)
        v *= 0.9 / m;
    for (auto& v : right)
        v *= 0.9 / m;
    return writeWav (target, { left, right }, bodyRate, 16, error);
});
} // namespace
} // namespace velmora::assets
