#pragma once

#include "dsp/DoubleConvolver.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <utility>

namespace kestrel
{

class ConvolverBackgroundThread;

/** The two-stage convolver with its long tail on a "ConvolutionBackground" thread, so the
    audio thread pays only for the two small-block stages. Construction starts the thread;
    destruction stops it (up to 1 s). */
class Convolver : public DoubleConvolver
{
public:
    Convolver();
    ~Convolver() override;

    /** Clears the audio history; the next hand-over reads the caller's priority again, even on
        the thread last read (a prepare may change its priority). */
    void reset() noexcept KESTREL_REALTIME;

    /** Hands the gathered long-tail block to the thread (computes it here if no thread runs).
        A calling thread other than the last one has its priority read again: a host's audio
        calls may move between threads without a reset. (A thread started after the last one
        ended may be given its pthread_t: only a reset reads that one again.) */
    void startBackgroundProcessing() noexcept override KESTREL_REALTIME;
    /** Blocks the caller until the thread has finished its block: the one wait of the audio
        path, once per tail block. Neither call takes a lock: a finished block is seen through
        an atomic, and only a real wait sleeps on a semaphore. */
    void waitForBackgroundProcessing() noexcept override KESTREL_REALTIME;

    bool isBackgroundThreadRunning() const noexcept;
    /** The tail thread's policy and priority; off the audio thread (it takes a lock). */
    std::pair<int, int> getTailThreadScheduling() const noexcept;

private:
    friend class ConvolverBackgroundThread;


    /** The tail thread: sleeps until a block is handed over (or it is told to exit). */
    void waitForWork() noexcept;
    void wakeTailThread() noexcept;
    /** The tail thread, after each block. */
    void finishTailBlock() noexcept;
    /** The tail thread, before it computes: takes the scheduling its caller asked for. */
    void followCallerScheduling() noexcept;

    enum : int { idle, busy, busyAndWaitedFor };
    std::atomic<int> tailState { idle };
    sem_t workReady {}; // one post per block handed over, and one to exit
    sem_t tailDone {};  // posted only when the audio side waits
    std::unique_ptr<ConvolverBackgroundThread> thread;
    bool threadStarted = false;
    // policy << 8 | priority: published with the hand-over, applied by the tail thread.
    std::atomic<int> wantedScheduling { SCHED_OTHER << 8 };
    int appliedScheduling = SCHED_OTHER << 8; // tail thread only
    bool callerSchedulingRead = false;        // calling thread only; cleared by reset()
    pthread_t schedulingReader {};            // calling thread only: the thread last read
};

} // namespace kestrel
