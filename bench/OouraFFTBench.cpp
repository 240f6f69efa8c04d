// Forward plus inverse real FFT: OouraFFT against FFTW's measured single-precision plans and KissFFT.
#include "dsp/OouraFFT.h"

#include <benchmark/benchmark.h>

#if VELMORA_BENCH_COMPARISONS
 #include <fftw3.h>
 #include <kissfft/kiss_fftr.h>
#endif

#include <random>
#include <vector>

namespace
{
// The fixed seed gives every library the same values for a given n, so the rows differ in the
// transform and not in the signal.
std::vector<float> signal (size_t n)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> v (n);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

// Works on x in place, so each pass transforms the result of the one before.
void oouraRoundTrip (benchmark::State& state)
{
    const auto n = (size_t) state.range (0);
    kestrel::details::OouraFFT fft;
    fft.init (n);
    auto x = signal (n);
    // A real signal of n samples has n / 2 + 1 distinct bins, DC to Nyquist: 65 for n = 128.
    std::vector<float> re (n / 2 + 1), im (n / 2 + 1);
    for (auto _ : state)
    {
        fft.forward (x.data(), re.data(), im.data());
        fft.inverse (x.data(), re.data(), im.data());
        benchmark::DoNotOptimize (x.data());
    }
    state.SetItemsProcessed (state.iterations() * (int64_t) n);
}
BENCHMARK (oouraRoundTrip)->RangeMultiplier (2)->Range (128, 32768);

#if VELMORA_BENCH_COMPARISONS
void fftwRoundTrip (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    float* time = fftwf_alloc_real ((size_t) n);
    fftwf_complex* spectrum = fftwf_alloc_complex ((size_t) n / 2 + 1);
    // FFTW_MEASURE runs trial transforms that overwrite both arrays, so the signal is copied in
    // only after the two plans exist.
    auto forward = fftwf_plan_dft_r2c_1d (n, time, spectrum, FFTW_MEASURE);
    auto backward = fftwf_plan_dft_c2r_1d (n, spectrum, time, FFTW_MEASURE);
    const auto x = signal ((size_t) n);
    std::copy (x.begin(), x.end(), time);
    // FFTW's forward and inverse pair multiplies the signal by n. Unscaled, n = 128 would overflow
    // a float within about 19 passes, so the scaling is part of the timed work.
    const float scale = 1.0f / (float) n;
    for (auto _ : state)
    {
        fftwf_execute (forward);
        // The complex-to-real transform may destroy its input, which does no harm here because the
        // next forward pass rewrites the spectrum.
        fftwf_execute (backward);
        for (int i = 0; i < n; ++i) // keep the signal bounded, as the other round trips do
            time[i] *= scale;
        benchmark::DoNotOptimize (time);
    }
    state.SetItemsProcessed (state.iterations() * n);
    fftwf_destroy_plan (forward);
    fftwf_destroy_plan (backward);
    fftwf_free (time);
    fftwf_free (spectrum);
}
BENCHMARK (fftwRoundTrip)->RangeMultiplier (2)->Range (128, 32768);

void kissRoundTrip (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    auto forward = kiss_fftr_alloc (n, 0, nullptr, nullptr);
    // The second argument selects the inverse direction. With null memory arguments KissFFT
    // allocates the state itself, hence the matching kiss_fftr_free calls at the end.
    auto backward = kiss_fftr_alloc (n, 1, nullptr, nullptr);
    auto x = signal ((size_t) n);
    std::vector<kiss_fft_cpx> spectrum ((size_t) n / 2 + 1);
    const float scale = 1.0f / (float) n;
    for (auto _ : state)
    {
        kiss_fftr (forward, x.data(), spectrum.data());
        kiss_fftri (backward, spectrum.data(), x.data());
        for (auto& v : x)
            v *= scale;
        benchmark::DoNotOptimize (x.data());
    }
    state.SetItemsProcessed (state.iterations() * n);
    kiss_fftr_free (forward);
    kiss_fftr_free (backward);
}
BENCHMARK (kissRoundTrip)->RangeMultiplier (2)->Range (128, 32768);
#endif
} // namespace
