#pragma once

#include "dsp/Buffer.h"

namespace kestrel
{

/** A spectrum in split form: real parts and imaginary parts in separate arrays. */
class SplitComplex
{
public:
    SplitComplex() = default;
    explicit SplitComplex (size_t bins) { resize (bins); }

    /** Allocates when the bin count changes; always zeroes. */
    void resize (size_t bins)
    {
        binCount = bins;
        re.resize (bins);
        im.resize (bins);
    }

    void clear() noexcept
    {
        re.clear();
        im.clear();
    }

    size_t size() const noexcept { return binCount; }
    float* real() noexcept { return re.get(); }
    float* imag() noexcept { return im.get(); }
    const float* real() const noexcept { return re.get(); }
    const float* imag() const noexcept { return im.get(); }

private:
    size_t binCount = 0;
    Buffer<float> re, im;
};

} // namespace kestrel
