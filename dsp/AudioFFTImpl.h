#pragma once

#include <cstddef>

namespace kestrel::details
{

/** Number of bins in the spectrum of n real samples: 0 Hz to Nyquist inclusive. */
constexpr size_t complexSize (size_t n) noexcept { return n / 2 + 1; }

/** Real FFT of power-of-two size with split real and imaginary spectra. */
class AudioFFTImpl
{
public:
    AudioFFTImpl() = default;
    AudioFFTImpl (const AudioFFTImpl&) = delete;
    AudioFFTImpl& operator= (const AudioFFTImpl&) = delete;
    virtual ~AudioFFTImpl() = default;

    /** Allocates: call before handing the object to the audio thread. n is a power of two, at least 2. */
    virtual void init (size_t n) = 0;
    /** n floats in, n/2 + 1 bins out: the unscaled DFT. */
    virtual void forward (const float* input, float* re, float* im) noexcept = 0;
    /** n/2 + 1 bins in, n floats out, scaled so that inverse (forward (x)) == x. */
    virtual void inverse (float* output, const float* re, const float* im) noexcept = 0;
};

} // namespace kestrel::details
