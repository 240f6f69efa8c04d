#pragma once

#include "dsp/Buffer.h"
#include "dsp/Realtime.h"
#include "dsp/SingleConvolver.h"

namespace kestrel
{

/** Zero-latency convolution of a long response in three stages: a head of small blocks, a
    first tail of small blocks used one tail block later, and a long tail of large blocks used
    two tail blocks later. This class computes the long tail on the calling thread; Convolver
    moves it to a thread of its own. */
class DoubleConvolver
{
public:
    DoubleConvolver() = default;
    DoubleConvolver (const DoubleConvolver&) = delete;
    DoubleConvolver& operator= (const DoubleConvolver&) = delete;
    virtual ~DoubleConvolver() = default;

    /** Allocates: before the object reaches the audio path. Block sizes are rounded up to
        powers of two; the tail block should be at least twice the head block. A response
        that is silent (below 1e-6) throughout leaves the convolver uninitialised. */
    bool init (size_t headBlockSize, size_t tailBlockSize, const float* ir, size_t irLength);

    /** Mono; input and output distinct; one thread only. Leaves output untouched while
        uninitialised. */
    void process (const float* input, float* output, size_t length) noexcept KESTREL_REALTIME;

    /** Clears all audio history and keeps the response. Between process() calls. */
    void reset() noexcept KESTREL_REALTIME;

    bool isInitialised() const noexcept { return initialised; }
    size_t getTrimmedLength() const noexcept { return irLength; }
    size_t getHeadBlockSize() const noexcept { return headBlockSize; }
    size_t getTailBlockSize() const noexcept { return tailBlockSize; }
    bool hasFirstTail() const noexcept { return tailPrecalculated0.size() > 0; }
    bool hasLongTail() const noexcept { return tailPrecalculated.size() > 0; }

    /** Computes the long-tail block just gathered; here at once, on the calling thread. */
    virtual void startBackgroundProcessing() noexcept KESTREL_REALTIME;
    /** Returns once the long-tail block last started is done; here at once. */
    virtual void waitForBackgroundProcessing() noexcept KESTREL_REALTIME;

protected:
    void processLongTailBlock() noexcept KESTREL_REALTIME;

private:
    bool initialised = false;
    size_t irLength = 0;
    size_t headBlockSize = 0;
    size_t tailBlockSize = 0;
    size_t tailFill = 0;
    size_t precalculatedPosition = 0;
    SingleConvolver headConvolver, tailConvolver0, tailConvolver;
    Buffer<float> tailOutput0, tailPrecalculated0;
    Buffer<float> tailOutput, tailPrecalculated;
    Buffer<float> tailInput, backgroundInput;
};

} // namespace kestrel
