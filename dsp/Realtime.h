#pragma once

#include <sched.h>

// Marks functions that run on the audio thread (after noexcept), so grep finds the real-time path.
// On them: no allocation, locks, I/O or waits.
#if defined(__clang__) && defined(__has_cpp_attribute)
 #if __has_cpp_attribute(clang::nonblocking)
  #define KESTREL_REALTIME [[clang::nonblocking]]
 #endif
#endif
#ifndef KESTREL_REALTIME
 #define KESTREL_REALTIME
#endif

namespace kestrel
{
/** SCHED_FIFO or SCHED_RR if the calling thread runs real-time, else SCHED_OTHER. One system
    call, no lock or allocation (unlike glibc's pthread_getschedparam): the audio thread may ask. */
inline int realtimePolicyOfCaller() noexcept KESTREL_REALTIME
{
    const auto policy = sched_getscheduler (0);
    const auto base = policy < 0 ? SCHED_OTHER : policy & ~SCHED_RESET_ON_FORK;
    return base == SCHED_FIFO || base == SCHED_RR ? base : SCHED_OTHER;
}
} // namespace kestrel
