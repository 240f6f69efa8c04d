#include "dsp/Convolver.h"

#include "dsp/ConvolverBackgroundThread.h"

namespace kestrel
{

Convolver::Convolver() : thread (std::make_unique<ConvolverBackgroundThread> (*this))
{
    // On Linux the framework's "highest" priority changes nothing for a normal thread, and a
    // starved tail thread stalls the audio thread at the next tail block. So a real-time
    // policy below a typical host audio thread first, then the plain highest priority where
    // real-time scheduling is not permitted.
    juce::Thread::RealtimeOptions realtime;
    realtime.priority = 4;
    threadStarted = thread->startRealtimeThread (realtime) || thread->startThread (juce::Thread::Priority::highest);
    tailDone.signal(); // the first wait returns at once
}

Convolver::~Convolver()
{
    thread.reset(); // before the buffers and the event it uses
}

void Convolver::startBackgroundProcessing() noexcept
{
    if (! isBackgroundThreadRunning())
    {
        // Never hand work to, or later wait on, a thread that does not exist.
        DoubleConvolver::startBackgroundProcessing();
        return;
    }
    tailDone.reset();
    thread->notify();
}

void Convolver::waitForBackgroundProcessing() noexcept
{
    // Untimed in effect; the timeout only lets a thread that has died stop the wait.
    while (! tailDone.wait (100))
        if (! thread->isThreadRunning())
            return;
}

bool Convolver::isBackgroundThreadRunning() const noexcept { return threadStarted && thread->isThreadRunning(); }

} // namespace kestrel
