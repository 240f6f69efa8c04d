#pragma once

// Counts global operator new calls on the calling thread, so tests can show that the
// audio-thread calls of a DSP block never allocate.
namespace velmora::test
{
long allocationsOnThisThread() noexcept;
long deallocationsOnThisThread() noexcept;
/** pthread_mutex_lock calls on the calling thread (the test binary wraps it at link time). */
long locksOnThisThread() noexcept;
/** pthread_create calls on the calling thread: threads it started. */
long threadStartsOnThisThread() noexcept;

/** Makes the calling thread's next operator new throw std::bad_alloc, as an exhausted heap would. */
void failNextAllocationOnThisThread (bool fail) noexcept;

/** While alive, the next operator new on the calling thread throws. */
class NextAllocationFails
{
public:
    NextAllocationFails() noexcept { failNextAllocationOnThisThread (true); }
    ~NextAllocationFails() { failNextAllocationOnThisThread (false); }
};

class AllocationCounter
{
public:
    AllocationCounter() noexcept : start (allocationsOnThisThread()) {}
    long count() const noexcept { return allocationsOnThisThread() - start; }

private:
    long start;
};

/** Allocations, frees, mutex locks and thread starts on the calling thread since
    construction: what the audio thread must never do. */
class RealtimeViolationCounter
{
public:
    RealtimeViolationCounter() noexcept
        : news (allocationsOnThisThread()), deletes (deallocationsOnThisThread()), locks (locksOnThisThread()),
          starts (threadStartsOnThisThread()) {}
    long allocations() const noexcept { return allocationsOnThisThread() - news; }
    long deallocations() const noexcept { return deallocationsOnThisThread() - deletes; }
    long mutexLocks() const noexcept { return locksOnThisThread() - locks; }
    long threadStarts() const noexcept { return threadStartsOnThisThread() - starts; }

private:
    long news, deletes, locks, starts;
};
} // namespace velmora::test
