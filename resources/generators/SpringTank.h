#pragma once

#include <cstdint>
#include <vector>

namespace velmora::assets
{
/** One spring of a tank, as a dispersive waveguide: the wave runs from the input
    transducer to the output one (half a round trip), is picked up there, reflects and
    runs back and forth. Each half trip is a chain of stretched all-pass filters (the
    dispersion that makes the chirps) and a delay line; the return path adds the loss,
    the band limit at the transition frequency and a DC blocker. A second, quieter loop
    of plain all-passes with a negative coefficient gives the falling chirps just above
    the transition frequency. */
struct SpringSpec
{
    double periodSeconds = 0.035; // round trip at referenceHz: loop delay + chain delay
    int stretch = 6;              // all-pass stretch K; transition frequency = rate / (2 K)
    double coeff = 0.6;           // all-pass coefficient (> 0: delay grows with frequency)
    int stages = 160;             // all-pass stages per round trip (half on each way)
    double t60 = 3.0;             // decay time at low frequencies, seconds
    double t60At2k = 2.0;         // decay time at 2 kHz, seconds
    double highChirpGain = 0.1;   // level of the high-chirp loop
    uint64_t seed = 1;            // the spring's own small irregularities
};

/** The frequency at which a spring's round-trip period is given. */
constexpr double springReferenceHz = 300.0;

/** Per-stage coefficients of a spring's main chain: the nominal one with a little
    scatter, as no real coil is perfectly even. */
std::vector<double> springStageCoefficients (const SpringSpec& spec);

/** Delay in samples of a chain of stretched all-passes at hz. */
double chainDelaySamples (const std::vector<double>& coeffs, int stretch, double hz, double rate);

/** The spring's impulse response from its input transducer to its output transducer. */
std::vector<double> renderSpring (const SpringSpec& spec, double rate, int frames);
} // namespace velmora::assets
