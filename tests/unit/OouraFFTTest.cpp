/*
 * Checks the real FFT against a directly summed transform, known signals and round trips, over
 * sizes from 2 to 65536. forward turns n real samples into n/2 + 1 bins held in separate real and
 * imaginary arrays, and inverse turns them back with the scaling included. init has to come before
 * either call and sets the size both work with. The size-dependent tests share one parameter
 * table.
 */
#include "dsp/OouraFFT.h"
#include "unit/AllocationCounter.h"
#include "unit/ConvolutionReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using kestrel::details::OouraFFT;
using kestrel::details::complexSize;

namespace
{

// Room for the bins of n real samples, from DC up to and including Nyquist: 5 for n = 8. The other
// bins would mirror these.
struct Spectrum
{
    std::vector<float> re, im;
    explicit Spectrum (size_t n) : re (complexSize (n)), im (complexSize (n)) {}
};

// fft must already be initialised for x.size(), as forward takes bare pointers and no length.
Spectrum transform (OouraFFT& fft, const std::vector<float>& x)
{
    Spectrum s (x.size());
    fft.forward (x.data(), s.re.data(), s.im.data());
    return s;
}

class OouraFFTSizes : public ::testing::TestWithParam<size_t> {};

TEST_P (OouraFFTSizes, MatchesLongDoubleDft)
{
    const auto n = GetParam();
    OouraFFT fft;
    fft.init (n);
    const auto x = velmora::test::noise (n, 7 + (uint32_t) n);
    const auto s = transform (fft, x);

    // twiddles by index, so the reference itself stays accurate at large n
    const long double pi = 3.141592653589793238462643383279502884L;
    std::vector<long double> c (n), sn (n);
    for (size_t j = 0; j < n; ++j)
    {
        c[j] = std::cos (2.0L * pi * (long double) j / (long double) n);
        sn[j] = std::sin (2.0L * pi * (long double) j / (long double) n);
    }
    long double sumAbs = 0;
    // The sum of magnitudes is the largest value a bin can reach, so the error limit below grows
    // with the input instead of being fixed.
    for (auto v : x)
        sumAbs += std::abs ((long double) v);

    double worst = 0;
    for (size_t k = 0; k <= n / 2; ++k)
    {
        long double re = 0, im = 0;
        for (size_t j = 0; j < n; ++j)
        {
            // The angle repeats every n steps, so the product can be reduced to a table index: for
            // n = 8, j = 3 and k = 3, 9 becomes 1.
            const auto idx = (j * k) % n;
            re += x[j] * c[idx];
            // The minus sign is the forward convention e^(-i...); a transform with the opposite
            // sign fails here.
            im -= x[j] * sn[idx];
        }
        worst = std::max (worst, (double) std::abs (re - s.re[k]));
        worst = std::max (worst, (double) std::abs (im - s.im[k]));
    }
    EXPECT_LE (worst, 1e-6 * (double) sumAbs);
    // Real input has no imaginary part at DC and Nyquist, and the transform must give an exact
    // zero there, not a small remainder.
    EXPECT_EQ (s.im[0], 0.0f);
    EXPECT_EQ (s.im[n / 2], 0.0f);
}

TEST_P (OouraFFTSizes, RoundTripReproducesInput)
{
    const auto n = GetParam();
    OouraFFT fft;
    fft.init (n);
    const auto x = velmora::test::noise (n, 3);
    auto s = transform (fft, x);
    std::vector<float> y (n);
    // No division by n follows, so the inverse itself must undo the gain of the forward transform.
    fft.inverse (y.data(), s.re.data(), s.im.data());
    double worst = 0;
    for (size_t i = 0; i < n; ++i)
        worst = std::max (worst, (double) std::abs (y[i] - x[i]));
    EXPECT_LE (worst, 2e-7); // max|x| is 1: a float-internal transform fails this at large n
}

TEST_P (OouraFFTSizes, ImpulseConstantAndSine)
{
    const auto n = GetParam();
    OouraFFT fft;
    fft.init (n);

    std::vector<float> impulse (n, 0.0f);
    impulse[0] = 1.0f;
    // An impulse at index 0 gives 1 in each bin, and a constant of 1 gives n in bin 0 and nothing
    // elsewhere. Together they show up wrong scaling and leakage.
    const auto a = transform (fft, impulse);
    for (size_t k = 0; k <= n / 2; ++k)
    {
        EXPECT_NEAR (a.re[k], 1.0f, 1e-6f);
        EXPECT_NEAR (a.im[k], 0.0f, 1e-6f);
    }

    const auto b = transform (fft, std::vector<float> (n, 1.0f));
    EXPECT_NEAR (b.re[0], (float) n, 1e-6f * (float) n);
    for (size_t k = 1; k <= n / 2; ++k)
    {
        EXPECT_NEAR (b.re[k], 0.0f, 1e-5f);
        EXPECT_NEAR (b.im[k], 0.0f, 1e-5f);
    }

    if (n >= 4) // a sine at bin n/4: X = -i n/2, the sign convention e^(-i...)
    {
        // For n = 8 this is bin 2, the samples run 0, 1, 0, -1, and the bin holds -4i. At n = 2 it
        // would fall on DC, hence the condition.
        const auto bin = n / 4;
        std::vector<float> sine (n);
        for (size_t j = 0; j < n; ++j)
            sine[j] = (float) std::sin (2.0 * M_PI * (double) (bin * j) / (double) n);
        const auto c = transform (fft, sine);
        EXPECT_NEAR (c.im[bin], -(float) n / 2.0f, 1e-5f * (float) n);
        EXPECT_NEAR (c.re[bin], 0.0f, 1e-5f * (float) n);
    }
}

TEST_P (OouraFFTSizes, InverseIgnoresImaginaryPartsOfDcAndNyquist)
{
    const auto n = GetParam();
    OouraFFT fft;
    fft.init (n);
    auto s = transform (fft, velmora::test::noise (n, 11));
    std::vector<float> clean (n), dirty (n);
    fft.inverse (clean.data(), s.re.data(), s.im.data());
    // These two parts carry no information for a real signal, so arbitrary values in them must
    // leave the output identical to the last bit.
    s.im[0] = 123.0f;
    s.im[n / 2] = -77.0f;
    fft.inverse (dirty.data(), s.re.data(), s.im.data());
    EXPECT_EQ (clean, dirty);
}

TEST_P (OouraFFTSizes, TransformsAllocateNothing)
{
    const auto n = GetParam();
    OouraFFT fft;
    fft.init (n);
    const auto x = velmora::test::noise (n, 5);
    Spectrum s (n);
    std::vector<float> y (n);
    // Starts after the first init and the vectors, which do allocate.
    velmora::test::AllocationCounter allocations;
    fft.init (n); // unchanged size: free
    fft.forward (x.data(), s.re.data(), s.im.data());
    fft.inverse (y.data(), s.re.data(), s.im.data());
    EXPECT_EQ (allocations.count(), 0);
}

// Size 2 is the edge case where DC and Nyquist are the only bins.
INSTANTIATE_TEST_SUITE_P (Table, OouraFFTSizes, ::testing::Values (2, 4, 8, 16, 32, 64, 128, 1024, 4096));

TEST (OouraFFT, LargeRoundTripStaysWithinDoublePrecisionBudget)
{
    // The direct sum would take about 2.1 billion steps at 65536, so these sizes are checked by
    // round trip alone.
    for (size_t n : { 32768u, 65536u })
    {
        OouraFFT fft;
        fft.init (n);
        const auto x = velmora::test::noise (n, 9);
        auto s = transform (fft, x);
        std::vector<float> y (n);
        fft.inverse (y.data(), s.re.data(), s.im.data());
        double worst = 0;
        for (size_t i = 0; i < n; ++i)
            worst = std::max (worst, (double) std::abs (y[i] - x[i]));
        EXPECT_LE (worst, 2e-7) << n;
    }
}

TEST (OouraFFT, ComplexSize)
{
    EXPECT_EQ (complexSize (8), 5u);
    EXPECT_EQ (complexSize (2), 2u);
}

TEST (OouraFFT, ReinitWithAnotherSizeUsesTheNewSize)
{
    // One object goes from 8 to 16 and back to 8, which would expose tables left over from the
    // previous size.
    OouraFFT fft;
    const auto x8 = velmora::test::noise (8, 1);
    fft.init (8);
    const auto first = transform (fft, x8);
    fft.init (16);
    EXPECT_EQ (fft.getSize(), 16u);
    std::vector<float> impulse (16, 0.0f);
    impulse[1] = 1.0f; // bin k: e^(-2πik/16)
    const auto s16 = transform (fft, impulse);
    EXPECT_NEAR (s16.re[4], 0.0f, 1e-6f);
    // Bin 4 of 16 is e^(-iπ/2) = -i. Treated as size 8 it would be e^(-iπ) = -1, so the check
    // tells the two sizes apart.
    EXPECT_NEAR (s16.im[4], -1.0f, 1e-6f);
    fft.init (8);
    const auto again = transform (fft, x8);
    // Returning to the first size must give the same bits, not just close values.
    EXPECT_EQ (first.re, again.re);
    EXPECT_EQ (first.im, again.im);
}

} // namespace
