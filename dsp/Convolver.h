#pragma once

#include "dsp/DoubleConvolver.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace kestrel
{

class ConvolverBackgroundThread;

/** The two-stage convolver with its long tail on a "ConvolutionBackground" thread, so the
    audio thread pays only for the two small-block stages. Construction starts the thread;
    destruction stops it (up to 1 s). */
class Convolver : public DoubleConvolver
{
public:
    Convolver();
    ~Convolver() override;

    /** Hands the gathered long-tail block to the thread (computes it here if no thread runs). */
    void startBackgroundProcessing() noexcept override KESTREL_REALTIME;
    /** Blocks the caller until the thread has finished its block: the one wait of the audio
        path, once per tail block. */
    void waitForBackgroundProcessing() noexcept override KESTREL_REALTIME;

    bool isBackgroundThreadRunning() const noexcept;

private:
    friend class ConvolverBackgroundThread;

    std::unique_ptr<ConvolverBackgroundThread> thread;
    juce::WaitableEvent tailDone { true }; // manual reset; signalled while the thread is idle
    bool threadStarted = false;
};

} // namespace kestrel
