#pragma once

#include "dsp/AudioFFTImpl.h"
#include "dsp/Realtime.h"

#include <vector>

namespace kestrel::details
{

/** Real FFT after Takuya Ooura's general-purpose FFT package (rdft), computed in double precision. */
class OouraFFT : public AudioFFTImpl
{
public:
    OouraFFT() = default;

    /** Free when n is unchanged; otherwise rebuilds the tables (allocates). */
    void init (size_t n) override;
    void forward (const float* input, float* re, float* im) noexcept override KESTREL_REALTIME;
    void inverse (float* output, const float* re, const float* im) noexcept override KESTREL_REALTIME;

    size_t getSize() const noexcept { return size; }

private:
    size_t size = 0;
    std::vector<int> ip;      // bit-reversal work area; ip[0], ip[1] hold the table sizes
    std::vector<double> w;    // twiddles (n/4) then the real-split cosines (n/4)
    std::vector<double> work; // Ooura's interleaved layout
    // The bit-reversal permutation of the package, recorded once: a gathering copy replaces the
    // in-place swaps (on the forward path fused with the widening to double).
    std::vector<int> reversed;
    std::vector<double> permuted;
};

} // namespace kestrel::details
