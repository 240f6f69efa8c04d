#pragma once

#include "dsp/AudioFFTImpl.h"
#include "dsp/Buffer.h"
#include "dsp/Realtime.h"
#include "dsp/SplitComplex.h"

#include <atomic>
#include <memory>
#include <vector>

namespace kestrel
{

/** Uniformly partitioned FFT convolution (overlap-add) of a mono stream with one response
    segment, with no added latency: every call returns the output of the samples it delivers. */
class SingleConvolver
{
public:
    SingleConvolver();
    SingleConvolver (const SingleConvolver&) = delete;
    SingleConvolver& operator= (const SingleConvolver&) = delete;
    virtual ~SingleConvolver();

    /** Allocates: before the object reaches the audio path. blockSize is a power of two;
        irLength >= 1. A later call replaces the response and clears the history. */
    bool init (size_t blockSize, const float* ir, size_t irLength);

    /** input and output are distinct arrays of length samples. Leaves output untouched
        until init() has run. */
    void process (const float* input, float* output, size_t length) noexcept KESTREL_REALTIME;

    /** Clears the audio history and keeps the response; call between process() calls. */
    void reset() noexcept KESTREL_REALTIME;

    size_t getBlockSize() const noexcept { return blockSize; }
    size_t getSegmentCount() const noexcept { return segmentCount; }
    bool isInitialised() const noexcept { return initialised; }

private:
    std::atomic<bool> initialised { false };
    std::atomic<bool> resetting { false };
    size_t blockSize = 0;
    size_t segmentSize = 0;
    size_t segmentCount = 0;
    size_t binCount = 0;
    size_t ringPosition = 0;
    size_t fill = 0;
    std::vector<std::unique_ptr<SplitComplex>> audioSpectra; // ring of the last K input blocks
    std::vector<std::unique_ptr<SplitComplex>> irSpectra;
    SplitComplex preMultiplied; // every product but the newest block's, summed once per block
    SplitComplex accumulator;
    Buffer<float> fftBuffer;
    Buffer<float> overlap;
    Buffer<float> inputBlock;
    std::unique_ptr<details::AudioFFTImpl> fft;
};

} // namespace kestrel
