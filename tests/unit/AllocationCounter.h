#pragma once

// Counts global operator new calls on the calling thread, so tests can show that the
// audio-thread calls of a DSP block never allocate.
namespace velmora::test
{
long allocationsOnThisThread() noexcept;

class AllocationCounter
{
public:
    AllocationCounter() noexcept : start (allocationsOnThisThread()) {}
    long count() const noexcept { return allocationsOnThisThread() - start; }

private:
    long start;
};
} // namespace velmora::test
