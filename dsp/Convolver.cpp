#include "dsp/Convolver.h"

#include "dsp/ConvolverBackgroundThread.h"

#include <cerrno>
#include <ctime>

namespace kestrel
{

Convolver::Convolver()
{
    sem_init (&workReady, 0, 0);
    sem_init (&tailDone, 0, 0);
    thread = std::make_unique<ConvolverBackgroundThread> (*this);
    // On Linux the framework's "highest" priority changes nothing for a normal thread, and a
    // starved tail thread stalls the audio thread at the next tail block. So a real-time
    // policy below a typical host audio thread first, then the plain highest priority where
    // real-time scheduling is not permitted.
    juce::Thread::RealtimeOptions realtime;
    realtime.priority = 4;
    threadStarted = thread->startRealtimeThread (realtime) || thread->startThread (juce::Thread::Priority::highest);
}

Convolver::~Convolver()
{
    thread.reset(); // before the buffers and the semaphores it uses
    sem_destroy (&workReady);
    sem_destroy (&tailDone);
}

void Convolver::startBackgroundProcessing() noexcept
{
    if (! isBackgroundThreadRunning())
    {
        // Never hand work to, or later wait on, a thread that does not exist.
        DoubleConvolver::startBackgroundProcessing();
        return;
    }
    tailState.store (busy, std::memory_order_release);
    sem_post (&workReady);
}

void Convolver::waitForBackgroundProcessing() noexcept
{
    auto expected = (int) busy;
    if (! tailState.compare_exchange_strong (expected, busyAndWaitedFor, std::memory_order_acq_rel))
        return; // idle: the block is done (or none was handed over)

    // Untimed in effect; the timeout only lets a thread that has died stop the wait.
    for (;;)
    {
        timespec deadline {};
        clock_gettime (CLOCK_MONOTONIC, &deadline);
        deadline.tv_nsec += 100 * 1000 * 1000;
        if (deadline.tv_nsec >= 1000 * 1000 * 1000)
        {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000 * 1000 * 1000;
        }
        if (sem_clockwait (&tailDone, CLOCK_MONOTONIC, &deadline) == 0)
        {
            // The thread's writes are seen through the state it set before posting (the
            // semaphore alone orders nothing in the C++ model).
            (void) tailState.load (std::memory_order_acquire);
            return;
        }
        // A living thread posts once it finishes (a post left behind would end the next wait
        // early), so only a thread that has died ends the wait here.
        if (! thread->isThreadRunning())
            return;
    }
}

void Convolver::waitForWork() noexcept
{
    while (sem_wait (&workReady) != 0 && errno == EINTR)
    {
    }
    (void) tailState.load (std::memory_order_acquire); // pairs with the hand-over's release
}

void Convolver::wakeTailThread() noexcept { sem_post (&workReady); }

void Convolver::finishTailBlock() noexcept
{
    if (tailState.exchange (idle, std::memory_order_acq_rel) == busyAndWaitedFor)
        sem_post (&tailDone);
}

bool Convolver::isBackgroundThreadRunning() const noexcept { return threadStarted && thread->isThreadRunning(); }

} // namespace kestrel
