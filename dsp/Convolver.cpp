#include "dsp/Convolver.h"

#include "dsp/ConvolverBackgroundThread.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>
#include <sched.h>

namespace kestrel
{
namespace
{
/** One below a real-time caller, else a normal thread. Neither call locks nor allocates, unlike
    glibc's pthread_getschedparam, so the audio thread may make them. */
int schedulingBelowCaller() noexcept KESTREL_REALTIME
{
    const auto policy = realtimePolicyOfCaller();
    sched_param param {};
    if (policy == SCHED_OTHER || sched_getparam (0, &param) != 0 || param.sched_priority <= 1)
        return SCHED_OTHER << 8;
    return policy << 8 | (param.sched_priority - 1);
}
} // namespace

Convolver::Convolver()
{
    sem_init (&workReady, 0, 0);
    sem_init (&tailDone, 0, 0);
    thread = std::make_unique<ConvolverBackgroundThread> (*this);
    // A normal thread (on Linux "highest" is plain SCHED_OTHER) that takes a real-time priority
    // one below its caller's at its first block, and at a new caller's first: starved, it would
    // stall the audio thread at the next tail block, and a fixed real-time priority could sit
    // above the host's audio thread (JACK's clients run at 5) and take cores from it.
    threadStarted = thread->startThread (juce::Thread::Priority::highest);
}

Convolver::~Convolver()
{
    thread.reset(); // before the buffers and the semaphores it uses
    sem_destroy (&workReady);
    sem_destroy (&tailDone);
}

void Convolver::reset() noexcept
{
    DoubleConvolver::reset();
    callerSchedulingRead = false;
}

void Convolver::startBackgroundProcessing() noexcept
{
    if (! isBackgroundThreadRunning())
    {
        // Never hand work to, or later wait on, a thread that does not exist.
        DoubleConvolver::startBackgroundProcessing();
        return;
    }
    const auto caller = pthread_self();
    if (! callerSchedulingRead || ! pthread_equal (caller, schedulingReader))
    {
        callerSchedulingRead = true;
        schedulingReader = caller;
        wantedScheduling.store (schedulingBelowCaller(), std::memory_order_relaxed); // seen through the release below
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

void Convolver::followCallerScheduling() noexcept
{
    const auto wanted = wantedScheduling.load (std::memory_order_relaxed);
    if (wanted == appliedScheduling)
        return;
    appliedScheduling = wanted;
    sched_param param {};
    param.sched_priority = wanted & 0xff;
    if (pthread_setschedparam (pthread_self(), wanted >> 8, &param) != 0)
    {
        // Real-time not permitted: a normal thread, never one left above a new caller.
        param.sched_priority = 0;
        pthread_setschedparam (pthread_self(), SCHED_OTHER, &param);
    }
}

bool Convolver::isBackgroundThreadRunning() const noexcept { return threadStarted && thread->isThreadRunning(); }

std::pair<int, int> Convolver::getTailThreadScheduling() const noexcept
{
    int policy = -1;
    sched_param param {};
    if (! isBackgroundThreadRunning()
        || pthread_getschedparam ((pthread_t) thread->getThreadId(), &policy, &param) != 0)
        return { -1, -1 };
    return { policy, param.sched_priority };
}

} // namespace kestrel
