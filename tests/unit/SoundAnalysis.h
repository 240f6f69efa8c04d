#pragma once

#include <juce_core/juce_core.h>
#include <complex>
#include <vector>

// Measurements on decoded sounds for the asset tests: arrival times per band, echo
// period, energy decay, band energies, correlation, spectrogram pictures.
namespace velmora::testing
{
struct DecodedSound
{
    bool ok = false;
    juce::String format;
    int numChannels = 0, bits = 0;
    double sampleRate = 0.0;
    juce::int64 frames = 0;
    std::vector<std::vector<double>> channels;
};

/** Decodes WAV, FLAC or Ogg Vorbis data with the framework's readers. */
DecodedSound decode (const void* data, size_t size);
DecodedSound decode (const juce::File& file);

/** In-place radix-2 FFT; size must be a power of two. */
void fft (std::vector<std::complex<double>>& data, bool inverse);

/** Group delay in ms at each frequency of the part of x before windowMs (the first
    arrival of a response), from the phase slope: Re(FFT(n x) / FFT(x)). */
std::vector<double> groupDelayMs (const std::vector<double>& x, double rate, const std::vector<double>& hz, double windowMs);

/** Strongest period in ms, between minMs and maxMs, of the energy envelope's
    fluctuation about its decay, over the first spanMs. */
double echoPeriodMs (const std::vector<double>& x, double rate, double minMs, double maxMs, double spanMs);

/** Schroeder's backward-integrated energy, in dB relative to the total. */
std::vector<double> energyDecayDb (const std::vector<double>& x);

/** First time in seconds at which a decay curve falls to dB, or -1 if it never does. */
double timeToDb (const std::vector<double>& edc, double rate, double dB);

/** Energy in dB (arbitrary reference, the same for every call on one signal) between lo and hi Hz. */
double bandEnergyDb (const std::vector<double>& x, double rate, double lo, double hi);

/** Highest normalised cross-correlation of a and b over every lag. */
double maxCrossCorrelation (const std::vector<double>& a, const std::vector<double>& b);

/** Signals prepared once for many pairwise correlations. */
struct CorrelationSpectrum
{
    std::vector<std::complex<double>> bins;
    double energy = 0.0;
};
std::vector<CorrelationSpectrum> correlationSpectra (const std::vector<std::vector<double>>& signals);
double maxCrossCorrelation (const CorrelationSpectrum& a, const CorrelationSpectrum& b);

/** Writes a spectrogram (0 to 8 kHz, 80 dB range) as PNG. */
bool writeSpectrogram (const std::vector<double>& x, double rate, double seconds, const juce::File& png);

/** Where tests leave artefacts for a person to look at. */
juce::File artefactFolder();
} // namespace velmora::testing
