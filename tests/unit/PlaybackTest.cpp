#include "dsp/Playback.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using kestrel::Playback;

namespace
{
// Sample k of the test sources: exact in 24-bit FLAC. All samples are non-negative: the
// framework's FLAC reader left-shifts decoded samples, which UBSan rejects for negative ones.
float ramp (int k) { return (float) k / 1024.0f; }

// Channel 0 holds the ramp and the others a constant 0.5, so reading the wrong channel shows at
// once.
juce::MemoryBlock encode (juce::AudioFormat& format, int length, double rate, int channels = 1)
{
    // At least one sample is allocated even for length 0; the write below is then skipped, which
    // leaves a stream without samples.
    juce::AudioBuffer<float> audio (channels, std::max (length, 1));
    for (int c = 0; c < channels; ++c)
        for (int k = 0; k < length; ++k)
            audio.setSample (c, k, c == 0 ? ramp (k) : 0.5f);

    juce::MemoryBlock block;
    // The writer owns the output stream, and the stream fills block. The data is complete only
    // once the writer has been destroyed, so that must happen before block is returned.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::MemoryOutputStream (block, false), rate, (unsigned) channels, 24, {}, 0));
    EXPECT_NE (writer, nullptr);
    if (writer != nullptr && length > 0)
        writer->writeFromAudioSampleBuffer (audio, 0, length);
    writer.reset(); // finishes the stream
    return block;
}

juce::MemoryBlock flac (int length, double rate, int channels = 1)
{
    juce::FlacAudioFormat format;
    return encode (format, length, rate, channels);
}

/** Plays a source the way the processor hands one over; `data` must outlive the player. */
void load (Playback& p, const juce::MemoryBlock& data, bool loop)
{
    auto reader = p.createReaderFor (data.getData(), data.getSize());
    ASSERT_NE (reader, nullptr);
    p.setReader (std::move (reader), loop);
}

/** Polls as the audio thread would until the decoded source is taken over; returns the output
    of the call that took it over (its first sample), or NaN on a timeout. */
float firstSample (Playback& p)
{
    // The value is fetched before isReady is asked, because the call that takes the source over
    // already returns its first sample; another call would return the second. Up to 5000 polls
    // with a sleep of 1 ms limit the wait to roughly five seconds or a little more.
    for (int i = 0; i < 5000; ++i)
    {
        const auto y = p.getNextSample();
        if (p.isReady())
            return y;
        EXPECT_EQ (y, 0.0f);
        juce::Thread::sleep (1);
    }
    ADD_FAILURE() << "never became ready";
    return std::nanf ("");
}

/** Keeps polling for a while, checking that the player stays silent. */
void expectSilentFor (Playback& p, int milliseconds)
{
    for (int i = 0; i < milliseconds; ++i)
    {
        for (int k = 0; k < 10; ++k)
            ASSERT_EQ (p.getNextSample(), 0.0f);
        juce::Thread::sleep (1);
    }
    // Zeros alone would not prove that nothing was taken over, since the ramp itself starts with
    // 0.
    EXPECT_FALSE (p.isReady());
}

/** A source that holds its decoding thread until opened, and reports where and when it ran. */
struct Gate
{
    std::atomic<bool> open { false };
    std::atomic<bool> reading { false };
    std::atomic<bool> destroyed { false };
    // Set if the destructor runs while a readSamples call is still in progress.
    std::atomic<bool> destroyedWhileReading { false };
    std::atomic<int> reads { 0 };
    // Neither this nor threadId is atomic. Both are written before reading is set and used by the
    // test only after it has seen reading, which orders the accesses.
    juce::String threadName;
    std::thread::id threadId;
};

struct GatedReader : juce::AudioFormatReader
{
    // There is no input stream, as the samples are computed. The offset makes one source
    // distinguishable from another that plays the same ramp.
    GatedReader (std::shared_ptr<Gate> g, int length, float offset = 0.0f)
        : juce::AudioFormatReader (nullptr, "gated"), gate (std::move (g)), valueOffset (offset)
    {
        sampleRate = 44100.0;
        bitsPerSample = 32;
        lengthInSamples = length;
        numChannels = 1;
        // Declares that the int buffers passed to readSamples hold floats, which is why they are
        // cast there.
        usesFloatingPointData = true;
    }

    ~GatedReader() override
    {
        // Captured before destroyed is set, so the test can tell whether the reader was deleted
        // during a read.
        gate->destroyedWhileReading = gate->reading.load();
        gate->destroyed = true;
    }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int n) override
    {
        // Only the first read records the thread, so later blocks do not touch the plain fields
        // while the test looks at them.
        if (gate->reads++ == 0)
        {
            if (auto* t = juce::Thread::getCurrentThread())
                gate->threadName = t->getThreadName();
            gate->threadId = std::this_thread::get_id();
        }
        gate->reading = true;
        // The exit check lets a closed gate give way when the player stops its thread. Without it,
        // replacing the source or destroying the player would wait forever.
        while (! gate->open && ! juce::Thread::currentThreadShouldExit())
            juce::Thread::sleep (1);

        // A null entry stands for a channel the caller does not want. offset counts within the
        // destination, start within the source.
        for (int c = 0; c < numDest; ++c)
            if (dest[c] != nullptr)
                for (int k = 0; k < n; ++k)
                    reinterpret_cast<float*> (dest[c])[offset + k] = valueOffset + ramp ((int) start + k);
        gate->reading = false;
        return true;
    }

    // Shared ownership keeps the flags readable after the player has deleted the reader.
    std::shared_ptr<Gate> gate;
    float valueOffset;
};

void waitUntilReading (const Gate& g)
{
    for (int i = 0; i < 5000 && ! g.reading; ++i)
        juce::Thread::sleep (1);
    ASSERT_TRUE (g.reading.load());
}
} // namespace

//==============================================================================
struct RateCase
{
    double sourceRate, hostRate, expectedStep;
};

class PlaybackRate : public ::testing::TestWithParam<RateCase> {};

TEST_P (PlaybackRate, StepsBySourceOverHostRateAtLeastOneThousandth)
{
    const auto c = GetParam();
    const auto data = flac (2048, c.sourceRate);
    Playback p;
    p.setHostSampleRate (c.hostRate);
    load (p, data, true);

    EXPECT_NEAR (firstSample (p), ramp (0), 1.0e-6);
    EXPECT_EQ (p.getStep(), c.expectedStep);
    // The ramp is a straight line from 0, so interpolation at position n * step gives ramp (1) * n
    // * step. With a step of 0.5, call 3 reads position 1.5 and returns 1.5 / 1024.
    for (int n = 1; n <= 200; ++n)
    {
        const auto y = p.getNextSample();
        ASSERT_NEAR (y, ramp (1) * (float) (n * c.expectedStep), 1.0e-6) << n;
    }

    // A new host rate reaches a playing source.
    p.setHostSampleRate (c.hostRate * 2.0);
    // The new step is visible only after the next sample has been fetched.
    p.getNextSample();
    EXPECT_DOUBLE_EQ (p.getStep(), std::max (c.expectedStep / 2.0, 0.001));
}

INSTANTIATE_TEST_SUITE_P (Table, PlaybackRate, ::testing::Values (
    RateCase { 48000.0, 96000.0, 0.5 }, RateCase { 44100.0, 44100.0, 1.0 }, RateCase { 96000.0, 48000.0, 2.0 },
    RateCase { 22050.0, 44100.0, 0.5 }, RateCase { 50.0, 96000.0, 0.001 }, RateCase { 96.0, 96000.0, 0.001 }));

TEST (Playback, OneShotStopsAtTheSampleWhoseNextPositionPassesTheEnd)
{
    const auto data = flac (8, 44100.0);
    Playback p;
    load (p, data, false);

    EXPECT_NEAR (firstSample (p), ramp (0), 1.0e-6);
    // Samples 0 to 6 are heard. The call at position 7, whose next position would be 8, the
    // length, returns 0 and ends the source, so hasEnded is still false after this loop.
    for (int k = 1; k < 7; ++k)
        EXPECT_NEAR (p.getNextSample(), ramp (k), 1.0e-6) << k;
    EXPECT_FALSE (p.hasEnded());
    for (int k = 0; k < 100; ++k)
        ASSERT_EQ (p.getNextSample(), 0.0f);
    EXPECT_TRUE (p.hasEnded());
}

TEST (Playback, LoopWrapsReadAndInterpolationSeamlessly)
{
    constexpr int n = 8;
    const auto data = flac (n, 36000.0);
    Playback p;
    p.setHostSampleRate (48000.0); // step 0.75: exact, so the expected positions are too
    load (p, data, true);

    double position = 0.0;
    for (int call = 0; call < 200; ++call)
    {
        // Repeats the player's interpolation independently. At position 7.5 it mixes sample 7 with
        // sample 0, half each, giving 3.5 / 1024.
        const auto i = (int) position;
        const auto f = (float) (position - i);
        const auto expected = ramp (i) * (1.0f - f) + ramp ((i + 1) % n) * f;
        const auto y = call == 0 ? firstSample (p) : p.getNextSample();
        ASSERT_FLOAT_EQ (y, expected) << call;
        ASSERT_FALSE (p.hasEnded());
        position += 0.75;
        // The overshoot is kept: from 7.5 the step leads to 8.25, which becomes 0.25 and not 0.
        if (position >= n)
            position -= n;
    }
}

TEST (Playback, PlaysChannelZeroOfAStereoSource)
{
    const auto data = flac (512, 44100.0, 2);
    Playback p;
    load (p, data, true);
    EXPECT_NEAR (firstSample (p), ramp (0), 1.0e-6);
    for (int k = 1; k < 100; ++k)
        ASSERT_NEAR (p.getNextSample(), ramp (k), 1.0e-6);
}

//==============================================================================
struct StartCase
{
    int length;
    int lowest, highest; // range of the start position
};

class PlaybackRandomStart : public ::testing::TestWithParam<StartCase> {};

// Asked for right after the source is handed over, as the processor does, before its length is
// known: the start is taken once the source is decoded.
TEST_P (PlaybackRandomStart, StartsAtAWholePositionKeepingOneHundredSamplesClear)
{
    const auto c = GetParam();
    // The lengths in the table stay below 1024, where the ramp would reach 1.0, so the start
    // position can be read back as the sample times 1024.
    const auto data = flac (c.length, 44100.0);
    std::set<int> starts;
    for (int trial = 0; trial < 12; ++trial)
    {
        Playback p;
        load (p, data, true);
        p.randomiseStart();
        const auto start = firstSample (p) * 1024.0f;
        ASSERT_NEAR (start, std::round (start), 1.0e-3);
        ASSERT_GE (start, c.lowest - 1.0e-3);
        ASSERT_LE (start, c.highest + 1.0e-3);
        starts.insert ((int) std::round (start));
    }

    // Asked for while a source plays, the next sample jumps there.
    Playback p;
    load (p, data, true);
    firstSample (p);
    for (int trial = 0; trial < 200; ++trial)
    {
        p.randomiseStart();
        const auto start = p.getNextSample() * 1024.0f;
        ASSERT_GE (start, c.lowest - 1.0e-3);
        ASSERT_LE (start, c.highest + 1.0e-3);
        starts.insert ((int) std::round (start));
    }
    // A wide range only has to show more than 50 different starts. A narrow one must show each
    // position in the 212 draws, for example both 1 and 2 for length 103.
    if (c.highest - c.lowest > 100)
        EXPECT_GT (starts.size(), 50u);
    else
        EXPECT_EQ (starts.size(), (size_t) (c.highest - c.lowest + 1));
}

// The highest start is the length minus 101, but not less than 1: 1000 gives 899, 103 gives 2, 102
// gives 1, and 101 is raised from 0 to 1.
INSTANTIATE_TEST_SUITE_P (Table, PlaybackRandomStart, ::testing::Values (
    StartCase { 1000, 1, 899 }, StartCase { 101, 1, 1 }, StartCase { 102, 1, 1 }, StartCase { 103, 1, 2 }));

TEST (PlaybackRandomStart, ShortSourcesKeepTheirPosition)
{
    // Up to 100 samples leave no room for a random start, so the request changes nothing, whether
    // it comes before the decode or during play: samples 0, 1 and 2 follow one another.
    for (const int length : { 50, 100 })
    {
        const auto data = flac (length, 44100.0);
        Playback p;
        load (p, data, true);
        p.randomiseStart();
        EXPECT_NEAR (firstSample (p), ramp (0), 1.0e-6) << length;
        EXPECT_NEAR (p.getNextSample(), ramp (1), 1.0e-6) << length;
        p.randomiseStart();
        EXPECT_NEAR (p.getNextSample(), ramp (2), 1.0e-6) << length;
    }
}

//==============================================================================
TEST (Playback, DecodesOnItsOwnThreadAndStaysSilentUntilDone)
{
    auto gate = std::make_shared<Gate>();
    Playback p;
    EXPECT_FALSE (p.hasRecording());
    p.setReader (std::make_unique<GatedReader> (gate, 100000), true);
    // True as soon as a reader has been handed over, whereas isLoaded stays false until the decode
    // is done.
    EXPECT_TRUE (p.hasRecording());

    waitUntilReading (*gate);
    EXPECT_EQ (gate->threadName, "FilePlaybackThread");
    EXPECT_NE (gate->threadId, std::this_thread::get_id());
    expectSilentFor (p, 20);
    EXPECT_FALSE (p.isLoaded());

    gate->open = true;
    EXPECT_NEAR (firstSample (p), ramp (0), 1.0e-6);
    EXPECT_TRUE (p.isLoaded());
    EXPECT_NEAR (p.getNextSample(), ramp (1), 1.0e-6);
}

// A → B → A while A still decodes: the reader in use is released only after its decode stopped.
TEST (Playback, ReplacingASourceThatStillDecodesWaitsForItsThread)
{
    auto gateA = std::make_shared<Gate>();
    Playback p;
    p.setReader (std::make_unique<GatedReader> (gateA, 100000), true);
    waitUntilReading (*gateA);

    const auto b = flac (4096, 44100.0);
    load (p, b, true);
    // The gate was never opened, so the decode can have ended only through the exit request, and
    // the old reader is already gone when setReader returns.
    EXPECT_TRUE (gateA->destroyed);
    EXPECT_FALSE (gateA->destroyedWhileReading);

    auto gateA2 = std::make_shared<Gate>();
    gateA2->open = true;
    // The offset of 0.5 proves that this source is heard, since the one it replaces starts at 0.
    p.setReader (std::make_unique<GatedReader> (gateA2, 4096, 0.5f), true);
    EXPECT_NEAR (firstSample (p), 0.5f + ramp (0), 1.0e-6);
    EXPECT_NEAR (p.getNextSample(), 0.5f + ramp (1), 1.0e-6);
}

// A playing source keeps its buffer while its successor is decoded into the other one.
TEST (Playback, ReplacingAPlayingSourceNeverRewritesTheBufferInUse)
{
    const auto a = flac (4096, 44100.0);
    Playback p;
    load (p, a, true);
    firstSample (p);

    auto gate = std::make_shared<Gate>();
    p.setReader (std::make_unique<GatedReader> (gate, 4096, 0.25f), true);
    waitUntilReading (*gate);
    // The old source falls silent as soon as the new reader is handed over, even though the new
    // one is still being decoded.
    expectSilentFor (p, 10);
    gate->open = true;
    EXPECT_NEAR (firstSample (p), 0.25f + ramp (0), 1.0e-6);

    // and back again: the first buffer is reused for the third source
    load (p, a, false);
    EXPECT_NEAR (firstSample (p), ramp (0), 1.0e-6);
    EXPECT_NEAR (p.getNextSample(), ramp (1), 1.0e-6);
}

TEST (Playback, DestructionStopsADecodeInProgress)
{
    auto gate = std::make_shared<Gate>();
    {
        // The inner scope destroys the player while its decoding thread waits at the closed gate.
        Playback p;
        p.setReader (std::make_unique<GatedReader> (gate, 100000), true);
        waitUntilReading (*gate);
    }
    EXPECT_TRUE (gate->destroyed);
    EXPECT_FALSE (gate->destroyedWhileReading);
}

//==============================================================================
struct BadSource
{
    const char* name;
    juce::MemoryBlock (*make)();
};

void PrintTo (const BadSource& s, std::ostream* os) { *os << s.name; }

class PlaybackBadSource : public ::testing::TestWithParam<BadSource> {};

// Nothing is read out of bounds, the player stays silent, and what it played before is left
// alone (its position included).
TEST_P (PlaybackBadSource, LeavesThePlayerSilentAndThePreviousStateInPlace)
{
    const auto data = GetParam().make();
    // Each bad source is tried on a fresh player and on one that has already moved on from
    // position 0.
    for (const bool hadSource : { false, true })
    {
        Playback p;
        const auto good = flac (1000, 44100.0);
        double position = 0.0;
        if (hadSource)
        {
            load (p, good, true);
            firstSample (p);
            for (int k = 0; k < 10; ++k)
                p.getNextSample();
            position = p.getReadPosition();
        }

        // The reader is passed on without the check made in load, so that a failed creation
        // reaches setReader too.
        p.setReader (p.createReaderFor (data.getData(), data.getSize()), true);
        expectSilentFor (p, 50);
        EXPECT_FALSE (p.isLoaded());
        EXPECT_EQ (p.getReadPosition(), position);

        // and a good source afterwards plays normally
        load (p, good, true);
        EXPECT_NEAR (firstSample (p), ramp (0), 1.0e-6);
    }
}

// The first two rows hold no audio format at all; the last two are proper streams that contain no
// samples.
INSTANTIATE_TEST_SUITE_P (Table, PlaybackBadSource, ::testing::Values (
    BadSource { "empty", [] { return juce::MemoryBlock(); } },
    BadSource { "garbage", [] { juce::MemoryBlock m (4096); for (size_t i = 0; i < 4096; ++i) m[i] = (char) (i * 37 + 11); return m; } },
    BadSource { "zero-length FLAC", [] { return flac (0, 44100.0); } },
    BadSource { "zero-length WAV", [] { juce::WavAudioFormat wav; return encode (wav, 0, 44100.0); } }));

// The reader fills what it cannot decode with zeros, so such a source plays what it has.
class PlaybackTruncated : public ::testing::TestWithParam<size_t> {};

TEST_P (PlaybackTruncated, StaysInBounds)
{
    auto data = flac (100000, 44100.0);
    // The minimum keeps setSize from enlarging the block when the encoded stream is shorter than
    // the requested size.
    data.setSize (std::min (GetParam(), data.getSize()));
    Playback p;
    p.setReader (p.createReaderFor (data.getData(), data.getSize()), true);
    // Readiness is awaited but not required, because a stream cut this short may never be taken
    // over; the loop below then reads silence.
    for (int i = 0; i < 300 && ! p.isReady(); ++i)
    {
        p.getNextSample();
        juce::Thread::sleep (1);
    }
    // At one source sample per call, 200000 calls run twice through a full source of 100000
    // samples, so the wrap is covered as well.
    for (int i = 0; i < 200000; ++i)
        ASSERT_LE (std::abs (p.getNextSample()), 1.0f);
}

INSTANTIATE_TEST_SUITE_P (Table, PlaybackTruncated, ::testing::Values (size_t (60), size_t (5000), size_t (100000)));

TEST (Playback, GainRampsOverTenMilliseconds)
{
    const auto data = flac (4096, 48000.0);
    Playback p;
    p.setHostSampleRate (48000.0);
    load (p, data, true);
    firstSample (p);
    p.setGain (0.0f);
    // 480 steps down, then silence without advancing
    float y = 1.0f;
    // Ten milliseconds at 48000 Hz are 480 samples. After 479 of them the gain is still just above
    // 0, and the next call reaches silence.
    for (int k = 0; k < 479; ++k)
        y = p.getNextSample();
    EXPECT_GT (y, 0.0f);
    // Read before the first silent call, because from that call on the position must stand still.
    const auto position = p.getReadPosition();
    EXPECT_EQ (p.getNextSample(), 0.0f);
    EXPECT_EQ (p.getNextSample(), 0.0f);
    EXPECT_EQ (p.getReadPosition(), position);
}

TEST (Playback, AudioThreadCallsDoNotAllocate)
{
    const auto data = flac (48000, 44100.0);
    Playback p;
    load (p, data, true);
    p.randomiseStart();
    // Created after the handover, so the work of encoding and of setReader lies outside the count.
    velmora::test::AllocationCounter allocations;
    firstSample (p); // includes taking the decoded source over
    for (int k = 0; k < 100000; ++k)
        p.getNextSample();
    EXPECT_EQ (allocations.count(), 0);
}

// Run under ThreadSanitizer: an audio thread plays while sources are swapped under it.
TEST (Playback, ConcurrentSwapsWhilePlaying)
{
    const auto a = flac (3000, 44100.0);
    const auto b = flac (5000, 48000.0);
    Playback p;
    std::atomic<bool> stop { false };
    std::atomic<long> audible { 0 };
    std::thread audio ([&]
    {
        while (! stop)
            for (int k = 0; k < 64; ++k)
            {
                const auto y = p.getNextSample();
                if (y != 0.0f)
                    ++audible;
                if (! (std::abs (y) <= 1.0f))
                    ADD_FAILURE() << y;
            }
    });

    long heardBeforeLastSource = 0;
    for (int i = 0; i < 40; ++i)
    {
        load (p, i % 2 == 0 ? a : b, i % 3 != 0); // silent from here until the new source is taken over
        heardBeforeLastSource = audible.load();
        p.randomiseStart();
        p.setHostSampleRate (i % 2 == 0 ? 44100.0 : 96000.0);
        juce::Thread::sleep (i % 4);
    }
    // until the last source, once decoded, has been taken over and heard
    for (int waited = 0; waited < 60000 && audible.load() == heardBeforeLastSource; ++waited)
        juce::Thread::sleep (1);
    stop = true;
    audio.join();
    EXPECT_GT (audible.load(), heardBeforeLastSource) << "the last source was not heard within 60 s";
}
