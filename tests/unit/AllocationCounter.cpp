/*
 * Replaces the global operator new and delete and wraps two pthread functions at link time, so
 * that each call adds to a tally of the thread that makes it. The new and delete forms funnel into
 * three helpers here, which do the counting and pass the work to the C heap. The tallies only
 * grow, so a caller compares two readings taken on one thread.
 */
#include "AllocationCounter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include <pthread.h>

namespace
{
// Per thread, so counting needs no lock and other threads cannot disturb a reading. The constant
// initial values make them usable by allocations that run before main.
thread_local long allocations = 0;
thread_local long deallocations = 0;
thread_local long locks = 0;
thread_local long threadStarts = 0;
thread_local bool failNext = false;

void release (void* p) noexcept
{
    // Deleting null is legal and frees nothing, so it does not count.
    if (p != nullptr)
        ++deallocations;
    // free accepts memory from both malloc and posix_memalign, which lets the plain and aligned
    // deletes share this helper.
    std::free (p);
}

void* allocate (std::size_t size)
{
    if (failNext)
    {
        // Cleared before the throw, so one request fails and the next succeeds. The forced failure
        // leaves the allocation tally as it was.
        failNext = false;
        throw std::bad_alloc();
    }
    ++allocations;
    // malloc (0) may return null, which would look like an exhausted heap; operator new must
    // return a real pointer even for size 0.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    ++allocations;
    void* p = nullptr;
    // posix_memalign rejects alignments smaller than a pointer: with 8-byte pointers, a request
    // for 4 is raised to 8.
    const auto a = std::max ((std::size_t) alignment, sizeof (void*));
    if (posix_memalign (&p, a, size == 0 ? 1 : size) == 0)
        return p;
    throw std::bad_alloc();
}
} // namespace

long velmora::test::allocationsOnThisThread() noexcept { return allocations; }
long velmora::test::deallocationsOnThisThread() noexcept { return deallocations; }
long velmora::test::locksOnThisThread() noexcept { return locks; }
long velmora::test::threadStartsOnThisThread() noexcept { return threadStarts; }
void velmora::test::failNextAllocationOnThisThread (bool fail) noexcept { failNext = fail; }

// The binary links with --wrap=pthread_mutex_lock: every lock taken by our code or the
// framework's comes through here.
extern "C" int __real_pthread_mutex_lock (pthread_mutex_t*);
extern "C" int __wrap_pthread_mutex_lock (pthread_mutex_t* m)
{
    ++locks;
    return __real_pthread_mutex_lock (m);
}

// Likewise pthread_create, for the threads a call starts.
extern "C" int __real_pthread_create (pthread_t*, const pthread_attr_t*, void* (*) (void*), void*);
extern "C" int __wrap_pthread_create (pthread_t* t, const pthread_attr_t* a, void* (*f) (void*), void* arg)
{
    ++threadStarts;
    return __real_pthread_create (t, a, f, arg);
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms must report failure as null; an exception leaving a noexcept function
    // would end the process.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, a); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, a); } catch (...) { return nullptr; }
}

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
