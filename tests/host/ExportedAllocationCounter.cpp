// The counters of unit/AllocationCounter.h for executables that load a built plug-in module.
// A module is opened with dlopen, so link-time wrapping cannot reach it; instead these
// definitions are exported from the executable (see CMakeLists.txt) and so come first in the
// process's symbol lookup: the module's operator new, malloc and pthread_mutex_lock calls
// bind here. The memory itself still comes from the C library's allocator.
// What the counters count is what the plug-in does: calls made directly by this executable's
// own code (the framework's host side, the test itself) are left out.
#include "host/CallSiteLog.h"
#include "unit/AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

// These are glibc's own entry points. The replacements below call them directly, since calling
// malloc or free by name from here would come straight back into the replacements.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);
}

namespace
{
using velmora::test::CallSiteLog;

// Each thread has its own totals, so other threads never disturb a reading. Nothing here resets
// them, so a count over a stretch of code is the difference between two readings.
thread_local long allocations = 0;
thread_local long deallocations = 0;
thread_local long locks = 0;
thread_local long threadStarts = 0;

// Only the addresses of these two linker-provided symbols matter: they bracket the executable's
// code.
extern "C" const char __executable_start;
extern "C" const char etext;

// A return address from __executable_start up to, but not including, etext belongs to this
// executable and leaves the counter alone; one in a shared object lies outside and adds 1. The log
// is told of both.
inline void counted (CallSiteLog::Kind kind, long& counter, const void* caller) noexcept
{
    const auto* c = static_cast<const char*> (caller);
    if (c < &__executable_start || c >= &etext)
        ++counter;
    CallSiteLog::note (kind, caller);
}

// The caller is passed in because a return address taken here could point at the operator new
// below, inside the executable, and the call would go uncounted. Using __libc_malloc keeps one new
// from also counting as a malloc.
void* newBlock (std::size_t size, const void* caller)
{
    counted (CallSiteLog::operatorNew, allocations, caller);
    // A request for 0 bytes becomes 1, because malloc (0) may return null, which would be taken
    // for exhaustion here.
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* newAlignedBlock (std::size_t size, std::align_val_t alignment, const void* caller)
{
    counted (CallSiteLog::operatorNew, allocations, caller);
    // Small alignments are raised to pointer size: with 8-byte pointers, 4 becomes 8 and 32 stays
    // 32.
    const auto a = (std::size_t) alignment < sizeof (void*) ? sizeof (void*) : (std::size_t) alignment;
    if (auto* p = __libc_memalign (a, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void deleteBlock (void* p, const void* caller) noexcept
{
    // Deleting null releases nothing, so it is not counted.
    if (p != nullptr)
        counted (CallSiteLog::operatorDelete, deallocations, caller);
    __libc_free (p);
}

using LockFunction = int (*) (pthread_mutex_t*);
// Null until the first lock. Threads that race through the first lookup store the same address, so
// no further guard is needed.
std::atomic<LockFunction> realLock { nullptr };
using CreateFunction = int (*) (pthread_t*, const pthread_attr_t*, void* (*) (void*), void*);
std::atomic<CreateFunction> realCreate { nullptr };
} // namespace

long velmora::test::allocationsOnThisThread() noexcept { return allocations; }
long velmora::test::deallocationsOnThisThread() noexcept { return deallocations; }
long velmora::test::locksOnThisThread() noexcept { return locks; }
long velmora::test::threadStartsOnThisThread() noexcept { return threadStarts; }

// This has to be a macro: it must expand inside the exported function to yield that function's
// caller.
#define CALLER __builtin_return_address (0)

extern "C"
{
void* malloc (size_t size)
{
    counted (CallSiteLog::mallocFamily, allocations, CALLER);
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    counted (CallSiteLog::mallocFamily, allocations, CALLER);
    return __libc_calloc (count, size);
}

void* realloc (void* p, size_t size)
{
    // A realloc counts as one allocation and no deallocation, even when the block moves.
    counted (CallSiteLog::mallocFamily, allocations, CALLER);
    return __libc_realloc (p, size);
}

void* memalign (size_t alignment, size_t size)
{
    counted (CallSiteLog::mallocFamily, allocations, CALLER);
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    counted (CallSiteLog::mallocFamily, allocations, CALLER);
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    counted (CallSiteLog::mallocFamily, allocations, CALLER);
    // 24 is refused because 24 & 23 is 16, while 16 passes because 16 & 15 is 0. A refused request
    // has already been counted, and *result stays untouched on either error.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    auto* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}

void free (void* p)
{
    if (p != nullptr)
        counted (CallSiteLog::freeCall, deallocations, CALLER);
    __libc_free (p);
}

int pthread_mutex_lock (pthread_mutex_t* m)
{
    // Counted before the lock is taken, so the figure covers contended and uncontended calls
    // alike.
    counted (CallSiteLog::mutexLock, locks, CALLER);
    auto f = realLock.load (std::memory_order_acquire);
    if (f == nullptr)
    {
        // RTLD_NEXT skips this executable's definition and finds the next one in lookup order;
        // calling the function by name would recurse.
        f = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        realLock.store (f, std::memory_order_release);
    }
    return f (m);
}

int pthread_create (pthread_t* t, const pthread_attr_t* a, void* (*entry) (void*), void* arg)
{
    // The range test is repeated here because CallSiteLog has no kind for thread starts. The start
    // is charged to the creating thread, not the new one.
    const auto* c = static_cast<const char*> (CALLER);
    if (c < &__executable_start || c >= &etext)
        ++threadStarts;
    auto f = realCreate.load (std::memory_order_acquire);
    if (f == nullptr)
    {
        f = reinterpret_cast<CreateFunction> (dlsym (RTLD_NEXT, "pthread_create"));
        realCreate.store (f, std::memory_order_release);
    }
    return f (t, a, entry, arg);
}
}

void* operator new (std::size_t size) { return newBlock (size, CALLER); }
void* operator new[] (std::size_t size) { return newBlock (size, CALLER); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The exception must stop here: the function is noexcept, so letting it out would end the
    // process. The failed attempt still counts.
    try { return newBlock (size, CALLER); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return newBlock (size, CALLER); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return newAlignedBlock (size, a, CALLER); }
void* operator new[] (std::size_t size, std::align_val_t a) { return newAlignedBlock (size, a, CALLER); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return newAlignedBlock (size, a, CALLER); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return newAlignedBlock (size, a, CALLER); } catch (...) { return nullptr; }
}

// Size and alignment are ignored in all these forms, since __libc_free needs only the pointer.
// Each form is replaced because the library's default versions forward to another delete, which
// would make the C++ library appear as the caller.
void operator delete (void* p) noexcept { deleteBlock (p, CALLER); }
void operator delete[] (void* p) noexcept { deleteBlock (p, CALLER); }
void operator delete (void* p, std::size_t) noexcept { deleteBlock (p, CALLER); }
void operator delete[] (void* p, std::size_t) noexcept { deleteBlock (p, CALLER); }
void operator delete (void* p, const std::nothrow_t&) noexcept { deleteBlock (p, CALLER); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { deleteBlock (p, CALLER); }
void operator delete (void* p, std::align_val_t) noexcept { deleteBlock (p, CALLER); }
void operator delete[] (void* p, std::align_val_t) noexcept { deleteBlock (p, CALLER); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { deleteBlock (p, CALLER); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { deleteBlock (p, CALLER); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { deleteBlock (p, CALLER); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { deleteBlock (p, CALLER); }
