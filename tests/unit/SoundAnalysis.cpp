/*
 * Decodes audio into one vector of doubles per channel and measures those vectors in the time and
 * frequency domains. The spectral measurements share one radix-2 FFT, so each pads its input with
 * zeros to a power of two or uses a fixed frame of that size. The functions keep no state between
 * calls, but some feed others: a decay curve is made first and then searched for a level, and
 * correlation spectra are prepared once and then compared in pairs.
 */
#include "SoundAnalysis.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace velmora::testing
{
namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// Takes ownership of the reader. A null reader, which is what an unrecognised format gives,
// returns the default result with ok false and no channels.
DecodedSound decodeReader (juce::AudioFormatReader* raw)
{
    DecodedSound d;
    std::unique_ptr<juce::AudioFormatReader> reader (raw);
    if (reader == nullptr)
        return d;
    d.format = reader->getFormatName();
    d.numChannels = (int) reader->numChannels;
    d.bits = (int) reader->bitsPerSample;
    d.sampleRate = reader->sampleRate;
    d.frames = reader->lengthInSamples;
    juce::AudioBuffer<float> buffer (d.numChannels, (int) d.frames);
    d.ok = reader->read (&buffer, 0, (int) d.frames, 0, true, true);
    // Copies the samples out as doubles, because the buffer dies with this function.
    for (int c = 0; c < d.numChannels; ++c)
        d.channels.emplace_back (buffer.getReadPointer (c), buffer.getReadPointer (c) + d.frames);
    return d;
}

size_t nextPowerOfTwo (size_t n)
{
    size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}
} // namespace

DecodedSound decode (const void* data, size_t size)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The stream reads the caller's memory without copying it; that memory need only last for this
    // call, as decoding is finished on return.
    return decodeReader (formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, size, false)));
}

DecodedSound decode (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return decodeReader (formats.createReaderFor (file));
}

void fft (std::vector<std::complex<double>>& a, bool inverse)
{
    const auto n = a.size();
    // Puts the input in bit-reversed order, which the in-place butterflies need. j counts upwards
    // with its carry running from the top bit down: for n = 8, index 1 swaps with 4 and 3 with 6.
    // Testing i < j swaps each pair once, not back again.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        auto bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    // Joins transforms of len / 2 points into transforms of len points, doubling until the whole
    // array is one. wk steps through the roots of unity by repeated multiplication.
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const auto w = std::polar (1.0, (inverse ? 2.0 : -2.0) * pi / (double) len);
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> wk (1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k)
            {
                const auto u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
    // Only the inverse is scaled, so a forward and an inverse pass together return the original
    // values.
    if (inverse)
        for (auto& v : a)
            v /= (double) n;
}

std::vector<double> groupDelayMs (const std::vector<double>& x, double rate, const std::vector<double>& hz, double windowMs)
{
    const auto length = std::min (x.size(), (size_t) (windowMs * 0.001 * rate));
    const auto taper = length / 10;
    // Padding to at least four times the length narrows the bins. At 48 kHz a 40 ms window is 1920
    // samples and n is 8192, so the bins lie about 5.9 Hz apart.
    const auto n = nextPowerOfTwo (4 * length);
    std::vector<std::complex<double>> plain (n), ramp (n);
    for (size_t i = 0; i < length; ++i)
    {
        // A cosine fades out the last tenth, since a hard cut would add an edge that smears the
        // spectrum. With 1920 samples the weight is 1 up to sample 1728, then falls towards 0.
        // Under ten samples taper is 0 and the first branch is always taken, so nothing divides by
        // it.
        const auto w = i + taper < length ? 1.0 : 0.5 + 0.5 * std::cos (pi * (double) (i + taper - length) / (double) taper);
        plain[i] = w * x[i];
        ramp[i] = (double) i * w * x[i];
    }
    fft (plain, false);
    fft (ramp, false);

    std::vector<double> delays;
    for (auto f : hz)
    {
        // |X|^2-weighted mean of Re(X_ramp / X) over +-3 % around f
        double num = 0.0, den = 0.0;
        // With n = 8192 at 48 kHz, 300 Hz covers 291 to 309 Hz, which rounds outwards to bins 49
        // to 53. Weighting by energy keeps near-empty bins, where the ratio is unstable, from
        // swaying the mean.
        const auto lo = (size_t) std::floor (f * 0.97 * (double) n / rate), hi = (size_t) std::ceil (f * 1.03 * (double) n / rate);
        for (auto k = lo; k <= hi; ++k)
        {
            num += (ramp[k] * std::conj (plain[k])).real();
            den += std::norm (plain[k]);
        }
        delays.push_back (den > 0.0 ? num / den * 1000.0 / rate : 0.0);
    }
    return delays;
}

double echoPeriodMs (const std::vector<double>& x, double rate, double minMs, double maxMs, double spanMs)
{
    const auto bin = std::max (1, (int) (0.00025 * rate)); // 0.25 ms
    const auto bins = std::min ((int) (x.size() / (size_t) bin), (int) (spanMs * 0.001 * rate / bin));
    std::vector<double> env ((size_t) bins);
    for (int b = 0; b < bins; ++b)
    {
        double e = 0.0;
        for (int i = 0; i < bin; ++i)
            e += x[(size_t) (b * bin + i)] * x[(size_t) (b * bin + i)];
        env[(size_t) b] = std::sqrt (e / bin);
    }

    // fluctuation about the local level, so the decay does not dominate
    const auto reach = (int) (0.075 * rate / bin);
    // Running sums make each local mean one subtraction, however wide the window of 75 ms either
    // side is. The window shrinks at both ends of the envelope.
    std::vector<double> prefix ((size_t) bins + 1, 0.0);
    for (int b = 0; b < bins; ++b)
        prefix[(size_t) b + 1] = prefix[(size_t) b] + env[(size_t) b];
    std::vector<double> f ((size_t) bins);
    for (int b = 0; b < bins; ++b)
    {
        const auto lo = std::max (0, b - reach), hi = std::min (bins, b + reach + 1);
        const auto mean = (prefix[(size_t) hi] - prefix[(size_t) lo]) / (hi - lo);
        f[(size_t) b] = mean > 0.0 ? env[(size_t) b] / mean - 1.0 : 0.0;
    }

    // Uses the bin's real length, not the nominal 0.25 ms: at 44.1 kHz a bin is 11 samples, giving
    // about 4.009 bins per ms.
    const auto toBins = 0.001 * rate / bin;
    const auto lagLo = (int) std::floor (minMs * toBins), lagHi = (int) std::ceil (maxMs * toBins);
    std::vector<double> r ((size_t) lagHi + 2, 0.0);
    // Goes one lag past each end of the range so that the parabola below has both neighbours.
    // minMs must cover at least one bin, or best - 1 would fall below zero.
    for (int lag = std::max (1, lagLo - 1); lag <= lagHi + 1 && lag < bins; ++lag)
    {
        double s = 0.0;
        for (int b = 0; b + lag < bins; ++b)
            s += f[(size_t) b] * f[(size_t) (b + lag)];
        // Divides by the number of overlapping bins, as longer lags sum fewer products and would
        // otherwise score lower.
        r[(size_t) lag] = s / (bins - lag);
    }
    int best = lagLo;
    for (int lag = lagLo; lag <= lagHi; ++lag)
        if (r[(size_t) lag] > r[(size_t) best])
            best = lag;
    // parabolic refinement of the peak
    const auto y0 = r[(size_t) best - 1], y1 = r[(size_t) best], y2 = r[(size_t) best + 1];
    const auto den = y0 - 2.0 * y1 + y2;
    // Neighbours 1 and 2 around a peak of 3 give an offset of +0.17 bin, towards the higher side.
    // Three equal values leave the lag as it is.
    const auto offset = den != 0.0 ? 0.5 * (y0 - y2) / den : 0.0;
    return (best + std::clamp (offset, -0.5, 0.5)) / toBins;
}

std::vector<double> energyDecayDb (const std::vector<double>& x)
{
    std::vector<double> edc (x.size());
    double acc = 0.0;
    // Sums from the end, so each entry holds the energy still to come and the curve never rises.
    // For { 3, 1 } the sums are 10 and 1, giving 0 and -10 dB. Silence gives -300 dB throughout.
    for (size_t i = x.size(); i-- > 0;)
        edc[i] = acc += x[i] * x[i];
    const auto total = acc > 0.0 ? acc : 1.0;
    for (auto& e : edc)
        e = 10.0 * std::log10 (std::max (e / total, 1.0e-30));
    return edc;
}

double timeToDb (const std::vector<double>& edc, double rate, double dB)
{
    for (size_t i = 0; i < edc.size(); ++i)
        if (edc[i] <= dB)
            return (double) i / rate;
    return -1.0;
}

double bandEnergyDb (const std::vector<double>& x, double rate, double lo, double hi)
{
    const auto n = nextPowerOfTwo (x.size());
    std::vector<std::complex<double>> s (n);
    for (size_t i = 0; i < x.size(); ++i)
        s[i] = x[i];
    fft (s, false);
    double e = 0.0;
    // Skips DC and the Nyquist bin. The band includes lo but not hi, so adjoining bands share no
    // bin.
    for (size_t k = 1; k < n / 2; ++k)
    {
        const auto f = (double) k * rate / (double) n;
        if (f >= lo && f < hi)
            e += std::norm (s[k]);
    }
    return 10.0 * std::log10 (std::max (e, 1.0e-300));
}

std::vector<CorrelationSpectrum> correlationSpectra (const std::vector<std::vector<double>>& signals)
{
    size_t longest = 0;
    for (const auto& x : signals)
        longest = std::max (longest, x.size());
    // All signals get the same transform size, which pairing their bins requires. A longest signal
    // of 3 samples has lags from -2 to 2 and gets n = 8.
    const auto n = nextPowerOfTwo (2 * longest); // room for every lag without wrapping
    std::vector<CorrelationSpectrum> out;
    for (const auto& x : signals)
    {
        CorrelationSpectrum c;
        c.bins.assign (n, {});
        for (size_t i = 0; i < x.size(); ++i)
            c.bins[i] = x[i];
        fft (c.bins, false);
        c.energy = std::inner_product (x.begin(), x.end(), x.begin(), 0.0);
        out.push_back (std::move (c));
    }
    return out;
}

// Multiplying by the conjugate and transforming back gives the correlation at every lag at once.
// The magnitude is taken, so an inverted or delayed copy still scores 1. Both spectra must have
// the same size and neither signal may be silent, as the energies form the divisor.
double maxCrossCorrelation (const CorrelationSpectrum& a, const CorrelationSpectrum& b)
{
    std::vector<std::complex<double>> product (a.bins.size());
    for (size_t k = 0; k < product.size(); ++k)
        product[k] = a.bins[k] * std::conj (b.bins[k]);
    fft (product, true);
    double best = 0.0;
    for (const auto& v : product)
        best = std::max (best, std::abs (v.real()));
    return best / std::sqrt (a.energy * b.energy);
}

double maxCrossCorrelation (const std::vector<double>& a, const std::vector<double>& b)
{
    const auto spectra = correlationSpectra ({ a, b });
    return maxCrossCorrelation (spectra[0], spectra[1]);
}

bool writeSpectrogram (const std::vector<double>& x, double rate, double seconds, const juce::File& png)
{
    constexpr int size = 2048, hop = 128, height = 400;
    // x must hold at least one frame of 2048 samples, because one column is drawn even for a
    // shorter span. One second at 48 kHz gives 359 columns.
    const auto columns = std::max (1, (int) ((std::min ((double) x.size(), seconds * rate) - size) / hop));
    const auto topBin = (int) (8000.0 / rate * size);
    juce::Image image (juce::Image::RGB, columns, height, true);
    std::vector<std::vector<double>> db ((size_t) columns, std::vector<double> ((size_t) height));
    double peak = -300.0;
    for (int c = 0; c < columns; ++c)
    {
        std::vector<std::complex<double>> frame (size);
        for (int i = 0; i < size; ++i)
            frame[(size_t) i] = x[(size_t) (c * hop + i)] * (0.5 - 0.5 * std::cos (2.0 * pi * i / size));
        fft (frame, false);
        for (int r = 0; r < height; ++r)
        {
            const auto bin = (size_t) (1 + r * topBin / height);
            db[(size_t) c][(size_t) r] = 10.0 * std::log10 (std::norm (frame[bin]) + 1.0e-30);
            peak = std::max (peak, db[(size_t) c][(size_t) r]);
        }
    }
    // A second pass, because colours are relative to the peak of the whole picture. The peak is
    // bright red, and 80 dB below it or less is black. Row 0 is the lowest frequency, so it goes
    // to the bottom.
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < height; ++r)
        {
            const auto level = (float) juce::jlimit (0.0, 1.0, (db[(size_t) c][(size_t) r] - peak + 80.0) / 80.0);
            image.setPixelAt (c, height - 1 - r, juce::Colour::fromHSV (0.7f - 0.7f * level, 0.9f, level, 1.0f));
        }
    // An output stream opened on an existing file appends to it, so the old picture has to go
    // first.
    png.deleteFile();
    juce::FileOutputStream out (png);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

juce::File artefactFolder()
{
    const auto dir = juce::File (VELMORA_FIXTURES_DIR).getSiblingFile ("artefacts");
    dir.createDirectory();
    return dir;
}
} // namespace velmora::testing
