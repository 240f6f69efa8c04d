/*
 * Splits an impulse response at one and two tail blocks and convolves each part with its own
 * SingleConvolver, summing the results into one output. Input goes through the head at once and is
 * also gathered in tailInput; the tail results are parked in precalculated buffers and added one
 * or two tail blocks later, which makes up for the offset at which each part starts. init() has to
 * come before process(), and empty buffers mark the stages that a short response does not need.
 */
#include "dsp/DoubleConvolver.h"

#include "dsp/SpectrumMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kestrel
{
namespace
{
// Smallest power of two not below v: 100 gives 128, 128 stays, 0 gives 1.
size_t nextPowerOfTwo (size_t v) noexcept
{
    size_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}
} // namespace

bool DoubleConvolver::init (size_t headRequest, size_t tailRequest, const float* ir, size_t length)
{
    initialised = false;

    // Quiet samples at the end only cost time.
    while (length > 0 && std::abs (ir[length - 1]) < 0.000001f)
        --length;
    // Counts as success, but initialised stays false, so process() returns without writing output.
    if (length == 0)
        return true;

    irLength = length;
    headBlockSize = nextPowerOfTwo (std::max<size_t> (1, headRequest));
    tailBlockSize = nextPowerOfTwo (std::max<size_t> (1, tailRequest));
    const auto t = tailBlockSize;

    headConvolver.init (headBlockSize, ir, std::min (length, t));

    // Buffer sizes act as on/off switches for the tail stages, so those left by an earlier, longer
    // response must go first.
    tailOutput0.resize (0);
    tailPrecalculated0.resize (0);
    tailOutput.resize (0);
    tailPrecalculated.resize (0);
    backgroundInput.resize (0);
    tailInput.resize (0);

    if (length > t)
    {
        tailConvolver0.init (headBlockSize, ir + t, std::min (t, length - t));
        tailOutput0.resize (t);
        tailPrecalculated0.resize (t);
    }
    if (length > 2 * t)
    {
        tailConvolver.init (t, ir + 2 * t, length - 2 * t);
        tailOutput.resize (t);
        tailPrecalculated.resize (t);
        backgroundInput.resize (t);
    }
    if (tailPrecalculated0.size() > 0 || tailPrecalculated.size() > 0)
        tailInput.resize (t);

    tailFill = 0;
    precalculatedPosition = 0;
    initialised = true;
    return true;
}

void DoubleConvolver::process (const float* input, float* output, size_t length) noexcept
{
    if (! initialised)
        return;

    headConvolver.process (input, output, length);

    if (tailInput.size() == 0)
        return;

    const auto h = headBlockSize;
    const auto t = tailBlockSize;
    size_t done = 0;
    while (done < length)
    {
        // Ends each chunk at a head block boundary: with h = 64 and tailFill = 100 at most 28
        // samples are taken. As h divides t, the tail block's end is such a boundary too and
        // tailFill meets t exactly.
        const auto n = std::min (length - done, h - (tailFill % h));

        if (tailPrecalculated0.size() > 0)
            sum (output + done, output + done, tailPrecalculated0.get() + precalculatedPosition, n);
        if (tailPrecalculated.size() > 0)
            sum (output + done, output + done, tailPrecalculated.get() + precalculatedPosition, n);
        precalculatedPosition += n;

        std::memcpy (tailInput.get() + tailFill, input + done, n * sizeof (float));
        tailFill += n;

        if (tailPrecalculated0.size() > 0 && tailFill % h == 0)
        {
            // Each head block fills its own slice of tailOutput0; once the tail block is complete,
            // the swap makes it the output of the next t samples.
            const auto offset = tailFill - h;
            tailConvolver0.process (tailInput.get() + offset, tailOutput0.get() + offset, h);
            if (tailFill == t)
                tailPrecalculated0.swap (tailOutput0);
        }

        if (tailPrecalculated.size() > 0 && tailFill == t && backgroundInput.size() == t && tailOutput.size() == t)
        {
            // The wait comes first because a running block reads backgroundInput and writes
            // tailOutput. The swap then publishes the previous block's result, and the input just
            // gathered is heard after the next swap, two blocks late in all.
            waitForBackgroundProcessing();
            tailPrecalculated.swap (tailOutput);
            std::memcpy (backgroundInput.get(), tailInput.get(), t * sizeof (float));
            startBackgroundProcessing();
        }

        if (tailFill == t)
        {
            tailFill = 0;
            precalculatedPosition = 0;
        }
        done += n;
    }
}

void DoubleConvolver::reset() noexcept
{
    // A long-tail block still being computed would land in the precalculated buffer after
    // the reset and be heard: let it finish first.
    waitForBackgroundProcessing();

    const bool wasInitialised = initialised;
    initialised = false;
    headConvolver.reset();
    tailConvolver0.reset();
    tailConvolver.reset();
    tailOutput0.clear();
    tailPrecalculated0.clear();
    tailOutput.clear();
    tailPrecalculated.clear();
    tailInput.clear();
    backgroundInput.clear();
    initialised = wasInitialised;
    tailFill = 0;
    precalculatedPosition = 0;
}

void DoubleConvolver::startBackgroundProcessing() noexcept { processLongTailBlock(); }

void DoubleConvolver::waitForBackgroundProcessing() noexcept {}

void DoubleConvolver::processLongTailBlock() noexcept
{
    tailConvolver.process (backgroundInput.get(), tailOutput.get(), backgroundInput.size());
}

} // namespace kestrel
