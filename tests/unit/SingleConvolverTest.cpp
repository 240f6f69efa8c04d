/*
 * Checks the block-based convolver against a direct convolution of the same noise, with input cut
 * into calls of many lengths. A test loads a response with init, feeds the signal through run,
 * which keeps input and output aligned, and compares sample by sample or by relative error. The
 * results must not depend on how the calls are cut, nor lag behind the input. Further tests cover
 * reset, a second init, empty calls, allocations and the processor's floating-point mode.
 */
#include "dsp/SingleConvolver.h"
#include "unit/AllocationCounter.h"
#include "unit/ConvolutionReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#if defined(__SSE__)
 #include <xmmintrin.h>
static unsigned floatingPointMode() { return _mm_getcsr(); }
#else
// Without SSE both readings are 0, so the mode comparison passes without testing anything.
static unsigned floatingPointMode() { return 0; }
#endif

using kestrel::SingleConvolver;
namespace vt = velmora::test;

namespace
{

// call lengths: 0 stands for seeded random lengths up to 3B + 1
enum class Chunking { one, blockMinusOne, block, threeBlocksPlusOne, random };

size_t chunkSize (Chunking c, size_t b)
{
    switch (c)
    {
        case Chunking::one: return 1;
        // With a block of 1 the difference is 0, which would be taken as the code for random
        // lengths, so it is raised to 1.
        case Chunking::blockMinusOne: return std::max<size_t> (1, b - 1);
        case Chunking::block: return b;
        case Chunking::threeBlocksPlusOne: return 3 * b + 1;
        case Chunking::random: return 0;
    }
    return 1;
}

// The lengths must add up to no more than the size of x, since process gets bare pointers and
// cannot check them.
std::vector<float> run (SingleConvolver& conv, const std::vector<float>& x, const std::vector<size_t>& lengths)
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

using Case = std::tuple<size_t, int, Chunking>; // block, response length code, chunking

// The lengths lie around the segment borders. For a block of 64 they are 1, 64, 65, 199 and 640,
// which need 1, 1, 2, 4 and 10 segments.
size_t responseLength (int code, size_t b)
{
    switch (code)
    {
        case 0: return 1;
        case 1: return b;
        case 2: return b + 1;
        case 3: return 3 * b + 7;
        default: return 10 * b;
    }
}

class SingleConvolverExactness : public ::testing::TestWithParam<Case> {};

TEST_P (SingleConvolverExactness, MatchesDirectConvolutionFromTheFirstSample)
{
    const auto [b, code, chunking] = GetParam();
    const auto irLength = responseLength (code, b);
    const auto h = vt::noise (irLength, 100 + (uint32_t) irLength);
    // Longer than the longest response of 10 blocks, so its last segment gets used, and at least
    // 400 samples for tiny blocks. The odd 37 keeps the end off a block border for the larger
    // blocks.
    const auto x = vt::noise (std::max<size_t> (12 * b + 37, 400), 200);

    SingleConvolver conv;
    ASSERT_TRUE (conv.init (b, h.data(), h.size()));
    // Division rounded up: 65 samples in blocks of 64 give (65 + 63) / 64 = 2.
    EXPECT_EQ (conv.getSegmentCount(), (irLength + b - 1) / b);

    const auto y = run (conv, x, vt::chunkLengths (x.size(), chunkSize (chunking, b), 3 * b + 1, 17));
    EXPECT_LE (vt::relativeError (y, vt::directConvolution (x, h, x.size())), 1e-5);
}

INSTANTIATE_TEST_SUITE_P (Table, SingleConvolverExactness,
                          ::testing::Combine (::testing::Values (1, 2, 64, 512),
                                              ::testing::Values (0, 1, 2, 3, 4),
                                              ::testing::Values (Chunking::one, Chunking::blockMinusOne, Chunking::block,
                                                                 Chunking::threeBlocksPlusOne, Chunking::random)));

TEST (SingleConvolver, UnitImpulseResponsePassesInputThrough)
{
    const float one = 1.0f;
    // Single samples, one less than a block, a whole block, and three blocks plus one.
    for (size_t chunk : { 1u, 63u, 64u, 193u })
    {
        SingleConvolver conv;
        conv.init (64, &one, 1);
        const auto x = vt::noise (1000, 4);
        const auto y = run (conv, x, vt::chunkLengths (x.size(), chunk, 0, 0));
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR (y[i], x[i], 1e-6f) << "chunk " << chunk << " sample " << i;
    }
}

TEST (SingleConvolver, LeavesOutputUntouchedBeforeInitAndForEmptyCalls)
{
    // NaN marks untouched output: writing zeros or samples over it would show.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto x = vt::noise (32, 1);
    std::vector<float> y (32, nan);

    SingleConvolver fresh;
    fresh.process (x.data(), y.data(), y.size());
    for (auto v : y)
        EXPECT_TRUE (std::isnan (v));

    const auto h = vt::noise (10, 2);
    SingleConvolver conv;
    conv.init (8, h.data(), h.size());
    conv.process (x.data(), y.data(), 0);
    for (auto v : y)
        EXPECT_TRUE (std::isnan (v));
}

TEST (SingleConvolver, ResetMidBlockForgetsEarlierInput)
{
    const auto h = vt::noise (300, 6);
    SingleConvolver conv;
    conv.init (64, h.data(), h.size());
    const auto loud = vt::noise (64 * 3 + 20, 7); // leaves the block part-filled
    std::vector<float> scratch (loud.size());
    conv.process (loud.data(), scratch.data(), loud.size());
    // Must clear the 20 samples in the part-filled block as well as the three full blocks, but
    // keep the response, because init is not called again.
    conv.reset();

    std::vector<float> impulse (600, 0.0f);
    impulse[0] = 1.0f;
    const auto y = run (conv, impulse, vt::chunkLengths (impulse.size(), 50, 0, 0));
    // An impulse plays back the response itself, followed by silence; leftovers of the loud input
    // would add to either part.
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_NEAR (y[i], i < h.size() ? h[i] : 0.0f, 1e-6f) << i;
}

TEST (SingleConvolver, SecondInitReplacesTheResponse)
{
    const auto first = vt::noise (500, 8);
    const auto second = vt::noise (70, 9);
    SingleConvolver conv;
    conv.init (32, first.data(), first.size());
    const auto x = vt::noise (400, 10);
    // Fills the history through the old, longer response, so the second init has something to
    // clear.
    run (conv, x, { 400 });
    conv.init (32, second.data(), second.size());
    // 70 samples in blocks of 32 need 3 segments, down from 16 for the first response.
    EXPECT_EQ (conv.getSegmentCount(), 3u);
    const auto y = run (conv, x, vt::chunkLengths (x.size(), 0, 40, 3));
    EXPECT_LE (vt::relativeError (y, vt::directConvolution (x, second, x.size())), 1e-5);
}

TEST (SingleConvolver, ProcessAllocatesNothingAndRestoresTheFloatingPointMode)
{
    const auto h = vt::noise (2000, 11);
    SingleConvolver conv;
    conv.init (128, h.data(), h.size());
    const auto x = vt::noise (5000, 12);
    std::vector<float> y (x.size());
    const auto modeBefore = floatingPointMode();
    // Built before the counter starts, as are the vectors, so that only process and reset can add
    // to the count.
    const auto lengths = vt::chunkLengths (x.size(), 0, 300, 5);
    {
        vt::AllocationCounter allocations;
        size_t done = 0;
        for (auto n : lengths)
        {
            conv.process (x.data() + done, y.data() + done, n);
            done += n;
        }
        conv.reset();
        EXPECT_EQ (allocations.count(), 0);
    }
    EXPECT_EQ (floatingPointMode(), modeBefore);
}

TEST (Buffer, ResizeToTheSameSizeStillZeroes)
{
    kestrel::Buffer<float> buffer (16);
    for (size_t i = 0; i < 16; ++i)
        buffer[i] = 1.0f;
    const auto* before = buffer.get();
    buffer.resize (16);
    // The same address shows that the memory was reused, so the zeros below come from clearing it
    // and not from a fresh allocation.
    EXPECT_EQ (buffer.get(), before);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ (buffer[i], 0.0f);
}

} // namespace
