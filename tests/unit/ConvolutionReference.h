#pragma once

// Shared references for the FFT and convolver tests.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace velmora::test
{

inline std::vector<float> noise (size_t n, uint32_t seed, float scale = 1.0f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-scale, scale);
    std::vector<float> v (n);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

/** The first outputLength samples of x * h, in double precision. */
inline std::vector<double> directConvolution (const std::vector<float>& x, const std::vector<float>& h, size_t outputLength)
{
    std::vector<double> y (outputLength, 0.0);
    for (size_t j = 0; j < h.size(); ++j)
    {
        const double hj = h[j];
        if (hj == 0.0)
            continue;
        for (size_t i = 0; i + j < outputLength && i < x.size(); ++i)
            y[i + j] += hj * (double) x[i];
    }
    return y;
}

/** Largest |a - b| relative to the largest |b| (absolute when b is all zero). */
inline double relativeError (const std::vector<float>& a, const std::vector<double>& b)
{
    double err = 0.0, peak = 0.0;
    for (size_t i = 0; i < b.size(); ++i)
    {
        err = std::max (err, std::abs ((double) a[i] - b[i]));
        peak = std::max (peak, std::abs (b[i]));
    }
    return peak > 0.0 ? err / peak : err;
}

/** Call lengths for a stream: fixed, or seeded random in [1, maxRandom]. */
inline std::vector<size_t> chunkLengths (size_t total, size_t fixed, size_t maxRandom, uint32_t seed)
{
    std::vector<size_t> lengths;
    std::mt19937 rng (seed);
    std::uniform_int_distribution<size_t> dist (1, std::max<size_t> (1, maxRandom));
    for (size_t done = 0; done < total;)
    {
        const auto n = std::min (total - done, fixed > 0 ? fixed : dist (rng));
        lengths.push_back (n);
        done += n;
    }
    return lengths;
}

} // namespace velmora::test
