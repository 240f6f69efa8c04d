#pragma once

#include <juce_core/juce_core.h>

namespace velmora::test
{
/** Keeps the return addresses of the allocator and lock calls made on the constructing
    thread, so a test can tell which object file made them: proof that a loaded module's
    calls really reach the counters. Only in the executables that export the counters. */
class CallSiteLog
{
public:
    enum Kind { operatorNew, mallocFamily, operatorDelete, freeCall, mutexLock, kindCount };

    CallSiteLog() noexcept;  // starts afresh on this thread
    ~CallSiteLog();          // stops

    /** Calls of this kind noted since construction whose caller lies in `objectFile`. */
    int callsFrom (Kind kind, const juce::File& objectFile) const;

    /** The most frequent callers of this kind, one "object+0xoffset  ×count" line each, so a
        failure says where to look (addr2line -f -C -e object offset). */
    juce::String mostFrequentCallers (Kind kind, int lines = 8) const;

    /** Called by the counters on every counted call; does nothing unless a log runs here. */
    static void note (Kind kind, const void* returnAddress) noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE (CallSiteLog)
};
} // namespace velmora::test
