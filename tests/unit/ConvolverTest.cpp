/*
 * Tests a convolver that splits its impulse response into a head and tail stages, both in its
 * plain form and in the form that owns a background thread. Noise is pushed through in blocks of
 * varied length and the result is compared with a direct convolution, so block boundaries must not
 * show in the output. Further tests pin down the stage split, trimming, reset, thread shutdown,
 * the absence of allocations and locks while processing, and the scheduling of the tail thread.
 * The parameterised suites take their rows from tables, and most tests stream audio through one
 * shared helper.
 */
#include "dsp/Convolver.h"
#include "unit/AllocationCounter.h"
#include "unit/ConvolutionReference.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

namespace vt = velmora::test;

namespace
{

// Both forms come back through the base type, so one test body can drive either of them.
std::unique_ptr<kestrel::DoubleConvolver> make (bool threaded)
{
    if (threaded)
        return std::make_unique<kestrel::Convolver>();
    return std::make_unique<kestrel::DoubleConvolver>();
}

// Feeds x in consecutive blocks of the given lengths to one convolver, whose state carries over
// from block to block. The lengths must not add up to more than x.size(), or the pointers run past
// both buffers. Samples that process() leaves unwritten stay 0.
std::vector<float> run (kestrel::DoubleConvolver& conv, const std::vector<float>& x, const std::vector<size_t>& lengths)
{
    std::vector<float> y (x.size(), 0.0f);
    size_t done = 0;
    for (auto n : lengths)
    {
        conv.process (x.data() + done, y.data() + done, n);
        done += n;
    }
    return y;
}

enum class Chunking { one, headMinusOne, tail, threeTails, random };

struct Case
{
    size_t head, tail;
    int lengthCode; // 0: T, 1: T + 1, 2: 2T, 3: 2T + 1, 4: 5T + 3
    Chunking chunking;
    bool threaded;
};

// The lengths sit on and just past the points where another stage is needed: with t = 128 they are
// 128, 129, 256, 257 and 643.
size_t responseLength (int code, size_t t)
{
    const size_t lengths[] = { t, t + 1, 2 * t, 2 * t + 1, 5 * t + 3 };
    return lengths[code];
}

// Block length to pass to chunkLengths; 0 stands for random lengths there, so a fixed chunking
// must never yield it.
size_t chunkSize (Chunking c, size_t h, size_t t)
{
    switch (c)
    {
        case Chunking::one: return 1;
        // A head of 1 would give 0 and turn the case into a random one; the lower bound keeps it
        // at 1. A head of 64 gives 63, which drifts against the block grid.
        case Chunking::headMinusOne: return std::max<size_t> (1, h - 1);
        case Chunking::tail: return t;
        case Chunking::threeTails: return 3 * t;
        case Chunking::random: return 0;
    }
    return 1;
}

// Full cross product: 2 forms, 5 size pairs, 5 response lengths and 5 chunkings make 250 cases.
std::vector<Case> table()
{
    std::vector<Case> cases;
    const std::pair<size_t, size_t> sizes[] = { { 1, 128 }, { 1, 1024 }, { 64, 128 }, { 64, 1024 }, { 256, 1024 } };
    for (bool threaded : { false, true })
        for (auto [h, t] : sizes)
            for (int code = 0; code < 5; ++code)
                for (auto c : { Chunking::one, Chunking::headMinusOne, Chunking::tail, Chunking::threeTails, Chunking::random })
                    cases.push_back ({ h, t, code, c, threaded });
    return cases;
}

class ConvolverExactness : public ::testing::TestWithParam<Case> {};

TEST_P (ConvolverExactness, MatchesDirectConvolution)
{
    const auto p = GetParam();
    const auto h = vt::noise (responseLength (p.lengthCode, p.tail), 300 + (uint32_t) p.tail);
    // The input outlasts the longest response, 5T + 3, so every stage contributes, and the extra
    // 77 samples end it inside a tail block. For T = 128 that is 845 samples against at most 643.
    const auto x = vt::noise (6 * p.tail + 77, 400);
    auto conv = make (p.threaded);
    ASSERT_TRUE (conv->init (p.head, p.tail, h.data(), h.size()));
    const auto y = run (*conv, x, vt::chunkLengths (x.size(), chunkSize (p.chunking, p.head, p.tail), p.tail + p.head / 2 + 3, 21));
    EXPECT_LE (vt::relativeError (y, vt::directConvolution (x, h, x.size())), 1e-5);
}

INSTANTIATE_TEST_SUITE_P (Table, ConvolverExactness, ::testing::ValuesIn (table()));

// Expected stages for a response of the given length with a tail block of 256: up to 256 samples
// the head suffices, 257 to 512 add the first tail, and from 513 on the long tail joins in.
struct Stages
{
    size_t length;
    bool firstTail, longTail;
};

class ConvolverStages : public ::testing::TestWithParam<Stages> {};

TEST_P (ConvolverStages, SplitsTheResponseByItsTrimmedLength)
{
    const auto p = GetParam();
    const auto h = vt::noise (p.length, 5);
    kestrel::Convolver conv;
    conv.init (64, 256, h.data(), h.size());
    EXPECT_EQ (conv.getHeadBlockSize(), 64u);
    EXPECT_EQ (conv.getTailBlockSize(), 256u);
    EXPECT_EQ (conv.hasFirstTail(), p.firstTail);
    EXPECT_EQ (conv.hasLongTail(), p.longTail);
}

INSTANTIATE_TEST_SUITE_P (Table, ConvolverStages,
                          ::testing::Values (Stages { 1, false, false }, Stages { 256, false, false },
                                             Stages { 257, true, false }, Stages { 512, true, false },
                                             Stages { 513, true, true }, Stages { 5000, true, true }));

TEST (Convolver, RoundsBlockSizesUpToPowersOfTwo)
{
    const auto h = vt::noise (100, 1);
    kestrel::DoubleConvolver conv;
    conv.init (100, 3000, h.data(), h.size());
    EXPECT_EQ (conv.getHeadBlockSize(), 128u);
    EXPECT_EQ (conv.getTailBlockSize(), 4096u);
    // Initialises the same object again, so the new sizes must replace the old ones; a head of 0
    // is raised to 1.
    conv.init (0, 1, h.data(), h.size());
    EXPECT_EQ (conv.getHeadBlockSize(), 1u);
}

TEST (Convolver, QuietTailIsTrimmedBeforeTheStageSplit)
{
    // At its full 513 samples this response would need the long tail. Samples 500 to 512 are made
    // quiet, so 500 remain and the first tail is enough.
    auto h = vt::noise (513, 2);
    for (size_t i = 500; i < h.size(); ++i)
        h[i] = (i % 2 ? 1.0f : -1.0f) * 0.9e-6f;
    kestrel::Convolver conv;
    conv.init (64, 256, h.data(), h.size());
    EXPECT_EQ (conv.getTrimmedLength(), 500u);
    EXPECT_FALSE (conv.hasLongTail());
    const auto x = vt::noise (2000, 3);
    const auto y = run (conv, x, vt::chunkLengths (x.size(), 64, 0, 0));
    // The reference still uses all 513 samples, so what trimming drops must stay within the error
    // bound.
    EXPECT_LE (vt::relativeError (y, vt::directConvolution (x, h, x.size())), 1e-5);
}

TEST (Convolver, SilentResponseLeavesTheOutputUntouched)
{
    std::vector<float> h (3000, 0.5e-6f);
    kestrel::Convolver conv;
    ASSERT_TRUE (conv.init (64, 256, h.data(), h.size()));
    // An entirely quiet response is accepted by init(), yet leaves the convolver uninitialised.
    EXPECT_FALSE (conv.isInitialised());
    const auto x = vt::noise (600, 4);
    // NaN marks untouched samples: clearing the output or copying the input into it would both be
    // noticed.
    std::vector<float> y (x.size(), std::numeric_limits<float>::quiet_NaN());
    conv.process (x.data(), y.data(), y.size());
    for (auto v : y)
        ASSERT_TRUE (std::isnan (v));
}

TEST (Convolver, ResetSilencesEveryStageAndRestartsTheTailBlockCount)
{
    // The reset comes before the first tail block is full (100), 70 samples into the third block
    // (582), and exactly on a block boundary (1280).
    for (size_t before : { 100u, 256u * 2 + 70, 256u * 5 })
    {
        const auto h = vt::noise (256 * 4 + 9, 6); // all three stages
        kestrel::Convolver conv;
        conv.init (64, 256, h.data(), h.size());
        const auto loud = vt::noise (before, 7);
        run (conv, loud, vt::chunkLengths (loud.size(), 0, 90, 2));
        conv.reset();

        // A unit impulse must play back the 1033-sample response and then silence up to 1536.
        // Leftover audio or a wrong tail position after the reset would show as a deviation at
        // some sample.
        std::vector<float> impulse (256 * 6, 0.0f);
        impulse[0] = 1.0f;
        const auto y = run (conv, impulse, vt::chunkLengths (impulse.size(), 0, 90, 8));
        for (size_t i = 0; i < y.size(); ++i)
            ASSERT_NEAR (y[i], i < h.size() ? h[i] : 0.0f, 1e-5f) << "after " << before << ", sample " << i;
    }
}

TEST (Convolver, FirstWaitReturnsAtOnceAndDestructionStopsTheThread)
{
    auto conv = std::make_unique<kestrel::Convolver>();
    EXPECT_TRUE (conv->isBackgroundThreadRunning());
    conv->waitForBackgroundProcessing(); // a hang here fails the test by its timeout
    // This is the smart pointer's reset: it destroys the convolver, unlike the convolver's own
    // reset() used elsewhere.
    conv.reset();
}

TEST (Convolver, ProcessNeitherAllocatesNorLocksOnTheCallingThread)
{
    const auto h = vt::noise (48000, 9);
    kestrel::Convolver conv;
    conv.init (256, 2048, h.data(), h.size());
    const auto x = vt::noise (20000, 10);
    std::vector<float> y (x.size());
    const auto lengths = vt::chunkLengths (x.size(), 0, 700, 4);
    vt::RealtimeViolationCounter counter; // the tail hand-over included, every 2048 samples
    // The loop is written out because run() allocates its output vector, which would be counted.
    // All buffers and lengths are likewise built before the counter starts.
    size_t done = 0;
    for (auto n : lengths)
    {
        conv.process (x.data() + done, y.data() + done, n);
        done += n;
    }
    conv.reset();
    // Both counts are read before the expectations, so nothing the test macros do can enter them.
    const auto news = counter.allocations(), locks = counter.mutexLocks();
    EXPECT_EQ (news, 0);
    EXPECT_EQ (locks, 0);
}

// One calling thread and the scheduling its tail thread should get: the same policy one priority
// lower, or SCHED_OTHER with 0 when no real-time priority is left below the caller.
struct Caller
{
    int policy, priority;         // the calling thread's
    int tailPolicy, tailPriority; // where the tail thread must end
    bool resetBefore = true;      // false: the host moved its calls here without a reset
};

std::ostream& operator<< (std::ostream& os, const Caller& c)
{
    return os << (c.policy == SCHED_FIFO ? "FIFO " : c.policy == SCHED_RR ? "RR " : "OTHER ") << c.priority
              << (c.resetBefore ? "" : " without a reset");
}

/** Callers in turn on one convolver: a host's new audio thread after a prepare (a reset), or
    audio calls that move between threads without one. */
class ConvolverTailPriority : public ::testing::TestWithParam<std::vector<Caller>> {};

TEST_P (ConvolverTailPriority, TailThreadRunsBelowItsCaller)
{
    const auto h = vt::noise (256 * 5 + 3, 11); // a long tail: a block handed over every 256 samples
    const auto x = vt::noise (256 * 4, 12);
    const auto& row = GetParam();
    kestrel::Convolver conv;
    conv.init (64, 256, h.data(), h.size());

    // Every caller lives to the row's end: a thread started after another has ended may be
    // given its pthread_t, and then be no new caller to the convolver.
    std::vector<std::atomic<int>> set (row.size()); // pthread_setschedparam's result, once run
    // pthread_setschedparam returns 0 or a positive error number, so -1 can only mean that the
    // caller has not finished yet.
    for (auto& s : set)
        s = -1;
    // Joins the callers on every way out, including the early returns of ASSERT and GTEST_SKIP;
    // destroying a joinable std::thread would terminate the program. It is declared after conv, x
    // and set, so the threads are gone before the objects they refer to. The flag has to be set
    // before joining, as the callers loop until they see it.
    struct LiveCallers
    {
        std::atomic<bool> rowDone { false };
        std::vector<std::thread> threads;
        ~LiveCallers()
        {
            rowDone = true;
            for (auto& t : threads)
                t.join();
        }
    } callers;

    for (size_t i = 0; i < row.size(); ++i)
    {
        const auto& c = row[i];
        // The test thread may touch conv here because the previous caller has stored its result
        // and only sleeps from then on.
        if (c.resetBefore)
            conv.reset();
        // The index is captured by value, since the loop changes it while earlier callers are
        // still alive.
        callers.threads.emplace_back ([&, i]
        {
            sched_param p {};
            p.sched_priority = c.priority;
            // The scheduling is changed before any audio runs, so process() is called with the
            // policy and priority under test.
            const auto result = pthread_setschedparam (pthread_self(), c.policy, &p);
            if (result == 0)
                run (conv, x, vt::chunkLengths (x.size(), 64, 0, 0)); // the second hand-over waits for the first block
            // Stored only after the audio has run, so a value of 0 tells the test thread that the
            // tail scheduling can be read.
            set[i] = result;
            while (! callers.rowDone.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        });
        // Polls for at least ten seconds before giving up on a caller.
        for (int waited = 0; set[i].load() < 0 && waited < 10000; ++waited)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        ASSERT_GE (set[i].load(), 0) << "caller " << c << " never finished its blocks";
        if (set[i].load() == EPERM)
            GTEST_SKIP() << "real-time scheduling is not permitted here";
        ASSERT_EQ (set[i].load(), 0);
        const auto [policy, priority] = conv.getTailThreadScheduling();
        EXPECT_EQ (policy, c.tailPolicy) << "caller " << c;
        EXPECT_EQ (priority, c.tailPriority) << "caller " << c;
    }
}

// The first five rows have a single caller, the next three change callers with a reset, and the
// last three without one. A later caller's expectation depends on its own priority alone: after
// 70, a caller at 5 must bring the tail down from 69 to 4.
INSTANTIATE_TEST_SUITE_P (Table, ConvolverTailPriority,
                          ::testing::Values (std::vector<Caller> { { SCHED_FIFO, 5, SCHED_FIFO, 4 } },
                                             std::vector<Caller> { { SCHED_FIFO, 70, SCHED_FIFO, 69 } },
                                             std::vector<Caller> { { SCHED_RR, 40, SCHED_RR, 39 } },
                                             std::vector<Caller> { { SCHED_FIFO, 1, SCHED_OTHER, 0 } },
                                             std::vector<Caller> { { SCHED_OTHER, 0, SCHED_OTHER, 0 } },
                                             std::vector<Caller> { { SCHED_FIFO, 70, SCHED_FIFO, 69 }, { SCHED_FIFO, 5, SCHED_FIFO, 4 } },
                                             std::vector<Caller> { { SCHED_FIFO, 5, SCHED_FIFO, 4 }, { SCHED_OTHER, 0, SCHED_OTHER, 0 } },
                                             std::vector<Caller> { { SCHED_OTHER, 0, SCHED_OTHER, 0 }, { SCHED_FIFO, 70, SCHED_FIFO, 69 } },
                                             std::vector<Caller> { { SCHED_FIFO, 70, SCHED_FIFO, 69 }, { SCHED_FIFO, 5, SCHED_FIFO, 4, false } },
                                             std::vector<Caller> { { SCHED_FIFO, 5, SCHED_FIFO, 4 }, { SCHED_FIFO, 70, SCHED_FIFO, 69, false } },
                                             std::vector<Caller> { { SCHED_FIFO, 5, SCHED_FIFO, 4 }, { SCHED_OTHER, 0, SCHED_OTHER, 0, false } }));

} // namespace
