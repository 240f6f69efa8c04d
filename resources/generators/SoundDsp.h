#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

// Small, deterministic signal tools shared by the sound generators. Everything is in
// double precision and seeded explicitly, so a build makes the same bytes every time.
namespace velmora::assets::sound
{
constexpr double pi = 3.14159265358979323846;

/** SplitMix64: fully specified, unlike the standard library's distributions. */
class Rng
{
public:
    explicit Rng (uint64_t seed) : state (seed) {}

    uint64_t next() noexcept
    {
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    /** Uniform in [0, 1). */
    double uniform() noexcept { return (double) (next() >> 11) * (1.0 / 9007199254740992.0); }

    /** Uniform in [lo, hi). */
    double range (double lo, double hi) noexcept { return lo + (hi - lo) * uniform(); }

    /** Standard normal (Box-Muller, one value per call). */
    double gauss() noexcept
    {
        const auto u1 = 1.0 - uniform(); // (0, 1]
        const auto u2 = uniform();
        return std::sqrt (-2.0 * std::log (u1)) * std::cos (2.0 * pi * u2);
    }

private:
    uint64_t state;
};

/** Transposed direct form II biquad (RBJ cookbook designs). */
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    double process (double x) noexcept
    {
        const auto y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    static Biquad lowPass (double rate, double hz, double q);
    static Biquad highPass (double rate, double hz, double q);
    static Biquad highShelf (double rate, double hz, double gainDb);
    static Biquad peak (double rate, double hz, double q, double gainDb);

    /** Magnitude at hz, for designing around a filter. */
    double magnitude (double rate, double hz) const;
};

/** A series of biquads, e.g. an even-order Butterworth filter. */
struct FilterChain
{
    std::vector<Biquad> stages;

    double process (double x) noexcept
    {
        for (auto& s : stages)
            x = s.process (x);
        return x;
    }

    void add (const Biquad& b) { stages.push_back (b); }
    void add (const FilterChain& other) { stages.insert (stages.end(), other.stages.begin(), other.stages.end()); }
    double magnitude (double rate, double hz) const;

    static FilterChain butterworthLowPass (double rate, double hz, int order);
    static FilterChain butterworthHighPass (double rate, double hz, int order);
};

/** Group delay in samples of the stretched all-pass (a + z^-k) / (1 + a z^-k) at hz. */
inline double stretchedAllpassDelay (double a, int k, double hz, double rate)
{
    const auto w = 2.0 * pi * hz / rate * k;
    return k * (1.0 - a * a) / (1.0 + 2.0 * a * std::cos (w) + a * a);
}

/** In-place radix-2 FFT (size a power of two); the inverse divides by the size. */
void fft (std::vector<std::complex<double>>& data, bool inverse);

/** Rounds to signed integers of the given bit depth, clipping at full scale. */
int32_t quantise (double x, int bits);
} // namespace velmora::assets::sound
