#include "AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <mutex>

// The detector itself: it must see what the real-time checks rely on it to see.
TEST (RealtimeDetector, SeesAllocationsFreesAndLocks)
{
    velmora::test::RealtimeViolationCounter counter;
    int* volatile p = new int (3); // volatile: the pair may not be elided
    delete p;
    juce::CriticalSection section;
    {
        const juce::ScopedLock sl (section);
    }
    std::mutex m;
    m.lock();
    m.unlock();
    const auto news = counter.allocations(), frees = counter.deallocations(), locks = counter.mutexLocks();
    EXPECT_EQ (news, 1);
    EXPECT_EQ (frees, 1);
    EXPECT_EQ (locks, 2);
}
