/*
 * Convolves a mono stream with a long response by cutting the response into block-sized segments
 * and keeping the spectrum of each. init() sizes the buffers and transforms the response;
 * process() puts input spectra into a ring, multiplies them with the segment spectra and adds the
 * tail of the previous block. A partly filled block is transformed again on each pass, so no
 * sample waits for a full one. The flags initialised and resetting coordinate init(), reset() and
 * process().
 */
#include "dsp/SingleConvolver.h"

#include "dsp/OouraFFT.h"
#include "dsp/SpectrumMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstring>

namespace kestrel
{

SingleConvolver::SingleConvolver() : fft (std::make_unique<details::OouraFFT>()) {}

SingleConvolver::~SingleConvolver() = default;

bool SingleConvolver::init (size_t newBlockSize, const float* ir, size_t irLength)
{
    // A reset on another thread is a bounded poll, not a lock: give it up to 1.65 s.
    for (int i = 0; i < 15 && resetting.load (std::memory_order_acquire); ++i)
        juce::Time::waitForMillisecondCounter (juce::Time::getMillisecondCounter() + 110);

    initialised.store (false, std::memory_order_release);
    blockSize = std::max<size_t> (1, newBlockSize);
    // Twice the block, since a block convolved with a segment is 2 * blockSize - 1 samples long
    // and would wrap around in a shorter transform.
    segmentSize = 2 * blockSize;
    // 1000 samples in blocks of 256 give (1000 + 255) / 256 = 4 segments, the last holding 232
    // samples.
    segmentCount = (irLength + blockSize - 1) / blockSize; // integer: exact for any length
    binCount = blockSize + 1;

    fft->init (segmentSize);
    fftBuffer.resize (segmentSize);

    audioSpectra.clear();
    irSpectra.clear();
    for (size_t i = 0; i < segmentCount; ++i)
        audioSpectra.push_back (std::make_unique<SplitComplex> (binCount));

    for (size_t i = 0; i < segmentCount; ++i)
    {
        const auto offset = i * blockSize;
        const auto count = std::min (blockSize, irLength - offset);
        // Clears the padding half and the end of a short last segment, so nothing of the previous
        // segment leaks in.
        fftBuffer.clear();
        std::copy (ir + offset, ir + offset + count, fftBuffer.get());
        auto spectrum = std::make_unique<SplitComplex> (binCount);
        fft->forward (fftBuffer.get(), spectrum->real(), spectrum->imag());
        irSpectra.push_back (std::move (spectrum));
    }
    fftBuffer.clear();

    preMultiplied.resize (binCount);
    accumulator.resize (binCount);
    overlap.resize (blockSize);
    inputBlock.resize (blockSize);
    ringPosition = 0;
    fill = 0;
    initialised.store (true, std::memory_order_release);
    return true;
}

void SingleConvolver::process (const float* input, float* output, size_t length) noexcept
{
    juce::ScopedNoDenormals noDenormals; // also on the tail thread, which did not set it

    if (segmentCount == 0 || ! initialised.load (std::memory_order_acquire) || length < 1)
        return;

    size_t done = 0;
    while (done < length)
    {
        const bool newBlock = (fill == 0);
        const auto n = std::min (length - done, blockSize - fill);

        std::memcpy (inputBlock.get() + fill, input + done, n * sizeof (float));

        // The partial block, zero-padded, stands for the newest input block.
        std::memcpy (fftBuffer.get(), inputBlock.get(), blockSize * sizeof (float));
        std::memset (fftBuffer.get() + blockSize, 0, blockSize * sizeof (float));
        auto& newest = *audioSpectra[ringPosition];
        fft->forward (fftBuffer.get(), newest.real(), newest.imag());

        // The older blocks do not change while this one fills, so their products are summed only
        // at its start. Slot ringPosition + i holds the block i steps back, which pairs with
        // response segment i.
        if (newBlock)
        {
            preMultiplied.clear();
            for (size_t i = 1; i < segmentCount; ++i)
            {
                const auto& audio = *audioSpectra[(ringPosition + i) % segmentCount];
                const auto& irSpectrum = *irSpectra[i];
                complexMultiplyAccumulate (preMultiplied.real(), preMultiplied.imag(),
                                           irSpectrum.real(), irSpectrum.imag(),
                                           audio.real(), audio.imag(), binCount);
            }
        }

        std::memcpy (accumulator.real(), preMultiplied.real(), binCount * sizeof (float));
        std::memcpy (accumulator.imag(), preMultiplied.imag(), binCount * sizeof (float));
        complexMultiplyAccumulate (accumulator.real(), accumulator.imag(),
                                   newest.real(), newest.imag(),
                                   irSpectra[0]->real(), irSpectra[0]->imag(), binCount);

        fft->inverse (fftBuffer.get(), accumulator.real(), accumulator.imag());

        const auto* result = fftBuffer.get() + fill;
        const auto* tail = overlap.get() + fill;
        for (size_t i = 0; i < n; ++i)
            output[done + i] = result[i] + tail[i];

        fill += n;
        if (fill == blockSize)
        {
            inputBlock.clear();
            fill = 0;
            // The second half rings into the next block. It is saved only now because earlier
            // passes lacked part of the input.
            std::memcpy (overlap.get(), fftBuffer.get() + blockSize, blockSize * sizeof (float));
            // Steps backwards onto the oldest spectrum: with 4 segments, 0 goes to 3, which the
            // next block overwrites.
            ringPosition = (ringPosition > 0 ? ringPosition : segmentCount) - 1;
        }
        done += n;
    }
}

// fill is kept, so a block under way goes on with silence in place of its earlier samples.
void SingleConvolver::reset() noexcept
{
    const bool wasInitialised = initialised.exchange (false, std::memory_order_acq_rel);
    resetting.store (true, std::memory_order_release);

    for (auto& spectrum : audioSpectra)
        if (spectrum->size() > 0)
            spectrum->clear();
    fftBuffer.clear();
    overlap.clear();
    inputBlock.clear();
    preMultiplied.clear();
    accumulator.clear();
    ringPosition = 0;

    // initialised is restored before resetting falls, so an init() that waited for resetting
    // clears the flag after this store and is not undone by it.
    initialised.store (wasInitialised, std::memory_order_release);
    resetting.store (false, std::memory_order_release);
}

} // namespace kestrel
