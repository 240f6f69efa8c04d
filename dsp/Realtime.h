#pragma once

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
