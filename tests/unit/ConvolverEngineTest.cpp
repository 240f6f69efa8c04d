#include "core/VelmoraAudioProcessor.h"
#include "dsp/ConvolverEngine.h"
#include "unit/AllocationCounter.h"
#include "unit/ConvolutionReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace vt = velmora::test;
using kestrel::ConvolverEngine;

namespace
{

juce::AudioBuffer<float> noiseBuffer (int channels, int n, uint32_t seed, float scale = 0.5f)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int ch = 0; ch < channels; ++ch)
    {
        // Each channel gets its own seed, so swapped or merged channels show up as differences.
        const auto v = vt::noise ((size_t) n, seed + (uint32_t) ch, scale);
        b.copyFrom (ch, 0, v.data(), n);
    }
    return b;
}

juce::AudioBuffer<float> constant (int channels, int n, float value)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, n);
    return b;
}

juce::MemoryBlock encode (juce::AudioFormat&& format, const juce::AudioBuffer<float>& b, double rate, int bits)
{
    juce::MemoryBlock data;
    {
        // The writer takes over the stream and finishes the file when it is destroyed, so it has
        // to go out of scope before data is returned; that is what the inner block is for.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (data, false), rate, (unsigned) b.getNumChannels(), bits, {}, 0));
        writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    }
    return data;
}

std::vector<float> channel (const juce::AudioBuffer<float>& b, int ch)
{
    return { b.getReadPointer (ch), b.getReadPointer (ch) + b.getNumSamples() };
}

juce::AudioBuffer<float> preparedOf (const ConvolverEngine& e)
{
    juce::AudioBuffer<float> copy;
    e.copyPreparedIr (copy);
    return copy;
}

// Rebuild at once on this thread with the given edit values.
void rebuild (ConvolverEngine& e, float pitch, float start, float end, float fadeIn = 0.0f, float fadeInCurve = 0.5f,
              float fadeOut = 1.0f, float fadeOutCurve = 0.5f)
{
    e.setParameters (1.0f, pitch, start, end, fadeIn, fadeInCurve, fadeOut, fadeOutCurve, true);
    // Calling loadImpulseResponse directly skips the countdown and the fades that process would go
    // through. If the assertion fails, it returns from this helper only and the calling test goes
    // on.
    ASSERT_TRUE (e.loadImpulseResponse());
}

struct ChangeCounter : juce::ChangeListener
{
    int count = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
};

void dispatchMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

//==============================================================================
struct BlockSizes
{
    double hostBlock;
    int minimumTail, irLength;
    int head, tail, convolverHead;
};

class EngineBlockSizes : public ::testing::TestWithParam<BlockSizes> {};

// Every call pays transforms of twice the head, so hosts that announce more than they send
// (8192, then 64-sample calls) must not get a larger head.
TEST_P (EngineBlockSizes, HeadIsCappedAndNeverLongerThanTheResponseNeeds)
{
    const auto p = GetParam();
    ConvolverEngine e;
    e.minimumTailBlockSize = p.minimumTail;
    ASSERT_TRUE (e.prepare (noiseBuffer (1, p.irLength, 1), 48000.0, 48000.0, p.hostBlock, 1.0f));
    EXPECT_EQ (e.headBlockSize, p.head);
    EXPECT_EQ (e.tailBlockSize, p.tail);
    EXPECT_EQ (e.leftConvolver->getHeadBlockSize(), (size_t) p.convolverHead);
    EXPECT_EQ (e.rightConvolver->getHeadBlockSize(), (size_t) p.convolverHead);
    EXPECT_EQ (e.leftConvolver->getTailBlockSize(), (size_t) p.tail);

    rebuild (e, 0.5f, 0.0f, 1.0f); // a rebuild keeps the sizes
    EXPECT_EQ (e.leftConvolver->getHeadBlockSize(), (size_t) p.convolverHead);
    EXPECT_EQ (e.leftConvolver->getTailBlockSize(), (size_t) p.tail);
}

INSTANTIATE_TEST_SUITE_P (Table, EngineBlockSizes, ::testing::Values (
    BlockSizes { 8192, 8192, 20000, 256, 8192, 256 }, BlockSizes { 4096, 8192, 20000, 256, 8192, 256 },
    BlockSizes { 512, 8192, 20000, 256, 8192, 256 }, BlockSizes { 64, 8192, 20000, 256, 8192, 256 },
    BlockSizes { 32, 8192, 20000, 256, 8192, 256 }, BlockSizes { 16, 8192, 20000, 128, 8192, 128 },
    BlockSizes { 1, 8192, 20000, 8, 8192, 8 }, BlockSizes { 0, 8192, 20000, 256, 8192, 256 },
    BlockSizes { -1, 8192, 20000, 256, 8192, 256 }, BlockSizes { 100, 8192, 20000, 256, 8192, 256 },
    BlockSizes { 8192, 32, 20000, 256, 512, 256 }, BlockSizes { 512, 1024, 20000, 256, 1024, 256 },
    BlockSizes { 512, 0, 20000, 256, 8192, 256 }, BlockSizes { 8192, 8192, 36, 256, 8192, 64 },
    BlockSizes { 8192, 8192, 100, 256, 8192, 128 }, BlockSizes { 2, 8192, 36, 16, 8192, 16 }));

TEST (ConvolverEngine, ResamplesToTheHostRateWithLengthAndLoudnessKept)
{
    ConvolverEngine e;
    const auto source = constant (2, 4410, 0.01f);
    ASSERT_TRUE (e.prepare (source, 44100.0, 48000.0, 512, 1.0f));
    const auto prepared = preparedOf (e);
    // 4410 samples become 4800 and the level falls from 0.01 to 0.01 × 44100 / 48000 = 0.0091875,
    // so the sum over the response stays at 44.1.
    EXPECT_EQ (prepared.getNumSamples(), (int) std::ceil (4410.0 * 48000.0 / 44100.0));
    EXPECT_EQ (prepared.getNumChannels(), 2);
    for (int i = 100; i < 4000; i += 97)
        EXPECT_NEAR (prepared.getSample (1, i), 0.01f * 44100.0f / 48000.0f, 1e-6f) << i;

    ConvolverEngine same;
    const auto x = noiseBuffer (2, 1000, 3);
    ASSERT_TRUE (same.prepare (x, 44100.0, 44100.0, 512, 1.0f));
    const auto copy = preparedOf (same);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (channel (copy, ch), channel (x, ch));
}

struct Normalisation
{
    float left, right; // constant levels; right < 0: mono
    double expectedGain;
};

class EngineNormalisation : public ::testing::TestWithParam<Normalisation> {};

TEST_P (EngineNormalisation, ScalesByTheSmallerChannelFactorWithinItsClamp)
{
    const auto p = GetParam();
    const int n = 100;
    juce::AudioBuffer<float> b (p.right < 0 ? 1 : 2, n);
    juce::FloatVectorOperations::fill (b.getWritePointer (0), p.left, n);
    if (p.right >= 0)
        juce::FloatVectorOperations::fill (b.getWritePointer (1), p.right, n);
    ConvolverEngine e;
    // A negative gain argument asks the engine to work out the factor itself; 1.0f in the other
    // tests keeps the level as it is.
    ASSERT_TRUE (e.prepare (b, 48000.0, 48000.0, 64, -1.0f));
    EXPECT_NEAR (e.normaliseGain, p.expectedGain, p.expectedGain * 1e-6);
    EXPECT_NEAR (e.sourceIr.getSample (0, 7), p.left * p.expectedGain, 1e-6);
}

INSTANTIATE_TEST_SUITE_P (Table, EngineNormalisation, ::testing::Values (
    Normalisation { 0.1f, -1.0f, 1.0 },     // unit energy: unchanged
    Normalisation { 1e-6f, -1.0f, 2.0 },    // very quiet: stops at 2
    Normalisation { 100.0f, -1.0f, 0.005 }, // very loud: stops at 0.005
    Normalisation { 0.0f, -1.0f, 2.0 },     // silent: infinite, clamped
    Normalisation { 0.05f, 0.2f, 0.5 },     // stereo: the smaller factor
    Normalisation { 0.0f, 0.05f, 2.0 }));

struct Pitch
{
    float pitch;
    double lengthFactor;
};

class EnginePitch : public ::testing::TestWithParam<Pitch> {};

TEST_P (EnginePitch, StretchesTheResponseAndKeepsItsLoudnessPerTime)
{
    const auto p = GetParam();
    ConvolverEngine e;
    ASSERT_TRUE (e.prepare (constant (1, 1000, 0.02f), 48000.0, 48000.0, 256, 1.0f));
    rebuild (e, p.pitch, 0.0f, 1.0f);
    const auto prepared = preparedOf (e);
    EXPECT_EQ (prepared.getNumSamples(), (int) std::ceil (1000 * p.lengthFactor));
    // A response stretched 8 times has 8 times the samples at an eighth of the level, 0.02 / 8 =
    // 0.0025. The sample in the middle is read because it lies clear of both ends.
    EXPECT_NEAR (prepared.getSample (0, prepared.getNumSamples() / 2), 0.02 / p.lengthFactor, 1e-6);
    EXPECT_NEAR (e.preparedSeconds.load(), prepared.getNumSamples() / 48000.0, 1e-12);
}

// The rows fit two straight lines that meet at pitch 0.5, where the length is unchanged: 8 - 14p
// below it (0.25 gives 4.5) and 1.5 - p above it (0.75 gives 0.75).
INSTANTIATE_TEST_SUITE_P (Table, EnginePitch, ::testing::Values (
    Pitch { 0.5f, 1.0 }, Pitch { 1.0f, 0.5 }, Pitch { 0.75f, 0.75 }, Pitch { 0.0f, 8.0 }, Pitch { 0.25f, 4.5 }));

struct Trim
{
    int length;
    float start, end;
    int first, count;
};

class EngineTrim : public ::testing::TestWithParam<Trim> {};

TEST_P (EngineTrim, KeepsTheSegmentAndNeverPassesTheEnd)
{
    const auto p = GetParam();
    juce::AudioBuffer<float> ramp (1, p.length);
    // Each sample has its own value, and division by 1024 is exact in a float, so the first
    // prepared sample tells at which index the segment starts. This needs a pitch of 0.5 and the
    // default fades of rebuild, which leave that sample alone.
    for (int i = 0; i < p.length; ++i)
        ramp.setSample (0, i, (float) (i + 1) / 1024.0f);
    ConvolverEngine e;
    ASSERT_TRUE (e.prepare (ramp, 48000.0, 48000.0, 256, 1.0f));
    rebuild (e, 0.5f, p.start, p.end);
    const auto prepared = preparedOf (e);
    ASSERT_EQ (prepared.getNumSamples(), p.count);
    EXPECT_EQ (prepared.getSample (0, 0), ramp.getSample (0, p.first));
}

// The first index is start × length, limited to the last one: 1.0 gives 999, not 1000. An end
// before the start acts like an equal one, so start 0.3 with end 0.0 keeps 64 samples from 300,
// while start 0.99 has just 1000 - 990 = 10 left.
INSTANTIATE_TEST_SUITE_P (Table, EngineTrim, ::testing::Values (
    Trim { 1000, 0.0f, 1.0f, 0, 1000 }, Trim { 1000, 0.25f, 0.5f, 250, 250 },
    Trim { 1000, 0.5f, 0.5f, 500, 64 },  // start = end: 64 samples of a long response
    Trim { 50, 0.5f, 0.5f, 25, 1 },      // ... one of a short one
    Trim { 1000, 0.99f, 0.2f, 990, 10 }, // ... but never past the end
    Trim { 1000, 1.0f, 1.0f, 999, 1 },
    Trim { 1000, 0.3f, 0.0f, 300, 64 }));

TEST (ConvolverEngine, FadeValuesReachTheRebuiltResponse)
{
    ConvolverEngine e;
    ASSERT_TRUE (e.prepare (constant (2, 1000, 0.02f), 48000.0, 48000.0, 256, 1.0f));
    rebuild (e, 0.5f, 0.0f, 1.0f, 0.2f, 0.5f, 0.9f, 0.3f);
    EXPECT_EQ (e.fadeCurves.fadeIn.load(), 0.2f);
    EXPECT_EQ (e.fadeCurves.fadeOutCurve.load(), 0.3f);
    juce::AudioBuffer<float> expected (constant (2, 1000, 0.02f));
    // The engine's own curves make the expected response, so this shows that the values arrive and
    // are applied over the full length, and says nothing about the shape of the curves.
    e.fadeCurves.applyFadeCurves (expected, 1000);
    const auto prepared = preparedOf (e);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (channel (prepared, ch), channel (expected, ch));
}

TEST (ConvolverEngine, DecodesWavAndFlacFromMemory)
{
    const auto stereo = noiseBuffer (2, 3000, 5, 0.25f);
    const auto wav = encode (juce::WavAudioFormat(), stereo, 44100.0, 32);
    ConvolverEngine e;
    EXPECT_DOUBLE_EQ (e.sourceSeconds.load(), 42.42);
    EXPECT_DOUBLE_EQ (e.preparedSeconds.load(), 42.42);
    ASSERT_TRUE (e.loadFromMemory (wav.getData(), wav.getSize(), 44100.0, 512, 1.0f));
    EXPECT_TRUE (e.loaded.load());
    EXPECT_EQ (e.channelCount, 2);
    EXPECT_DOUBLE_EQ (e.sourceSeconds.load(), 3000 / 44100.0);
    // JUCE writes 32-bit WAV as floating point, and the file rate equals the host rate, so
    // decoding gives back the exact samples.
    EXPECT_EQ (channel (preparedOf (e), 1), channel (stereo, 1));

    const auto flac = encode (juce::FlacAudioFormat(), noiseBuffer (1, 2000, 6, 0.25f), 48000.0, 24);
    ASSERT_TRUE (e.loadFromMemory (flac.getData(), flac.getSize(), 48000.0, 512, -1.0f));
    EXPECT_EQ (e.channelCount, 1);
    EXPECT_EQ (e.irLength, 2000);
}

TEST (ConvolverEngine, UnreadableDataChangesNothing)
{
    ConvolverEngine e;
    const char garbage[] = "definitely not audio data, just some bytes";
    EXPECT_FALSE (e.loadFromMemory (garbage, sizeof (garbage), 48000.0, 512, -1.0f));
    EXPECT_FALSE (e.loaded.load());
    EXPECT_FALSE (e.busy.load());

    ASSERT_TRUE (e.prepare (noiseBuffer (2, 500, 7), 48000.0, 48000.0, 512, 1.0f));
    EXPECT_FALSE (e.loadFromMemory (garbage, sizeof (garbage), 48000.0, 512, -1.0f));
    EXPECT_TRUE (e.loaded.load());
    EXPECT_EQ (e.irLength, 500);
}

TEST (ConvolverEngine, SetParametersBeforeALoadStoresNothingAndRepeatsReportOnce)
{
    ConvolverEngine e;
    e.setParameters (1, 0.5f, 0, 1, 0, 0.5f, 1, 0.5f, true);
    EXPECT_EQ (e.editValues[1].load(), -1.0f);
    EXPECT_EQ (e.reloadCountdown.load(), ConvolverEngine::disarmed);

    ASSERT_TRUE (e.prepare (noiseBuffer (1, 500, 8), 48000.0, 48000.0, 512, 1.0f));
    ChangeCounter counter;
    e.addChangeListener (&counter);
    // Any message left over from prepare is delivered here and then discarded, so that the counts
    // below belong to setParameters alone.
    dispatchMessages();
    counter.count = 0;

    e.setParameters (1, 0.7f, 0, 1, 0, 0.5f, 1, 0.5f, false);
    EXPECT_EQ (e.reloadCountdown.load(), 480); // 10 ms at 48 kHz
    e.setParameters (1, 0.3f, 0, 1, 0, 0.5f, 1, 0.5f, false);
    EXPECT_EQ (e.reloadCountdown.load(), 768); // 16 ms when pitching down
    dispatchMessages();
    EXPECT_EQ (counter.count, 0);
    // New values arm the countdown without a message, while calls that repeat the stored values do
    // send one; three of them before the loop runs arrive as a single callback.
    for (int i = 0; i < 3; ++i)
        e.setParameters (1, 0.3f, 0, 1, 0, 0.5f, 1, 0.5f, false);
    dispatchMessages();
    EXPECT_EQ (counter.count, 1);
    e.removeChangeListener (&counter);
}

TEST (ConvolverEngine, BusyEngineGivesUpWithoutStealingTheFlag)
{
    ConvolverEngine e;
    ASSERT_TRUE (e.prepare (noiseBuffer (1, 500, 9), 48000.0, 48000.0, 512, 1.0f));
    e.busy = true; // another operation holds it
    e.irReady = false;
    EXPECT_FALSE (e.loadImpulseResponse()); // waits 15 × 110 ms
    // A call that gives up must not clear busy, because the flag belongs to the operation that set
    // it; irReady stays false as well, since no rebuild took place.
    EXPECT_TRUE (e.busy.load());
    EXPECT_FALSE (e.irReady.load());
    EXPECT_FALSE (e.prepare (noiseBuffer (1, 600, 9), 48000.0, 48000.0, 512, 1.0f));
    EXPECT_EQ (e.irLength, 500);
    e.busy = false;
}

//==============================================================================
// The audio side

TEST (ConvolverEngineAudio, BeforeALoadOnlyTheMixedPathChangesTheBlock)
{
    ConvolverEngine e;
    const auto x = noiseBuffer (2, 256, 10);
    auto a = x, b = x, c = x;
    e.process (a, 256);
    e.processPost (b, 256);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (channel (a, ch), channel (x, ch));
        EXPECT_EQ (channel (b, ch), channel (x, ch));
    }
    kestrel::RampedValue mix;
    mix.setCurrentAndTargetValue (0.25f);
    e.processMixed (c, 256, mix);
    // Without a response no wet signal is added, but the dry share is still scaled by 1 - mix =
    // 0.75. The mix value was set without a ramp, so this holds from the first sample.
    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ (c.getSample (1, i), x.getSample (1, i) * 0.75f);
}

TEST (ConvolverEngineAudio, UnloadEmptiesTheEngineOnTheNextBlock)
{
    ConvolverEngine e;
    ASSERT_TRUE (e.prepare (noiseBuffer (2, 500, 11), 48000.0, 48000.0, 128, 1.0f));
    ChangeCounter counter;
    e.addChangeListener (&counter);
    dispatchMessages();
    counter.count = 0;

    e.unload();
    const auto x = noiseBuffer (2, 128, 12);
    auto block = x;
    // The unload has taken effect by the end of this call at the latest, so the listener and the
    // empty response are checked after it.
    e.process (block, 128);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (channel (block, ch), channel (x, ch));
    dispatchMessages();
    EXPECT_EQ (counter.count, 1);
    const auto empty = preparedOf (e);
    EXPECT_EQ (empty.getNumChannels(), 2);
    EXPECT_EQ (empty.getNumSamples(), 1);
    EXPECT_EQ (empty.getSample (0, 0), 0.0f);
    e.removeChangeListener (&counter);
}

TEST (ConvolverEngineAudio, TheBlockThatEmptiesTheEngineOnlySwapsPointers)
{
    ConvolverEngine e;
    ASSERT_TRUE (e.prepare (noiseBuffer (2, 20000, 26, 0.01f), 48000.0, 48000.0, 256, 1.0f));
    e.unload();
    auto block = noiseBuffer (2, 256, 27);
    const vt::RealtimeViolationCounter counter;
    e.process (block, 256);
    EXPECT_EQ (counter.allocations(), 0);
    EXPECT_EQ (counter.deallocations(), 0); // the old pair is not destroyed here either
    EXPECT_EQ (counter.threadStarts(), 0);
    EXPECT_EQ (counter.mutexLocks(), 0);
    EXPECT_FALSE (e.recreateConvolvers.load());
    EXPECT_EQ (preparedOf (e).getNumSamples(), 1);
}

struct Layout
{
    int channels;
    int hostBlock, callLength; // calls may be longer than the prepared block; 0: seeded lengths up to 700
};

class EngineConvolution : public ::testing::TestWithParam<Layout> {};

TEST_P (EngineConvolution, OutputEqualsDirectConvolutionPerChannel)
{
    const auto p = GetParam();
    const auto ir = noiseBuffer (p.channels, 20000, 13, 0.01f);
    ConvolverEngine e;
    e.minimumTailBlockSize = 1024; // all three convolver stages
    ASSERT_TRUE (e.prepare (ir, 48000.0, 48000.0, p.hostBlock, 1.0f));
    const int n = 30000;
    auto x = noiseBuffer (2, n, 14);
    auto y = x;
    int done = 0;
    for (const auto length : vt::chunkLengths ((size_t) n, (size_t) p.callLength, 700, 15))
    {
        const int len = (int) length;
        juce::AudioBuffer<float> part (y.getArrayOfWritePointers(), 2, done, len);
        e.process (part, len);
        done += len;
    }
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto h = channel (ir, p.channels == 2 ? ch : 0);
        EXPECT_LE (vt::relativeError (channel (y, ch), vt::directConvolution (channel (x, ch), h, (size_t) n)), 1e-5) << ch;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, EngineConvolution, ::testing::Values (
    Layout { 1, 64, 64 }, Layout { 2, 256, 256 }, Layout { 2, 256, 100 }, Layout { 2, 64, 9000 }, Layout { 1, 512, 6000 },
    Layout { 2, 8192, 64 }, Layout { 2, 8192, 0 }, Layout { 2, 8192, 8192 }, Layout { 1, 1024, 1 }));

TEST (ConvolverEngineAudio, SilentResponseNeverSendsTheDrySignalThroughTheWetPath)
{
    ConvolverEngine e;
    ASSERT_TRUE (e.prepare (constant (2, 300, 1e-7f), 48000.0, 48000.0, 64, 1.0f));
    auto block = noiseBuffer (2, 64, 15);
    e.process (block, 64);
    // The response is nearly silent but loaded, so the output has to be exactly zero; an engine
    // without a response would pass the input through.
    EXPECT_EQ (block.getMagnitude (0, 64), 0.0f);
    auto post = noiseBuffer (2, 64, 15);
    e.processPost (post, 64);
    EXPECT_EQ (post.getMagnitude (0, 64), 0.0f);
}

// Runs 64-sample blocks of a constant 1 until the engine is idle again; returns the output
// of channel 0. Sleeps while the loading thread works, as a real-time stream would.
std::vector<float> playThroughRebuild (ConvolverEngine& e, int maxBlocks, std::vector<int>* states = nullptr)
{
    std::vector<float> out;
    // The engine is also idle while the countdown runs, so being idle marks the end only once
    // another state has been seen.
    bool started = false;
    for (int b = 0; b < maxBlocks; ++b)
    {
        auto block = constant (2, 64, 1.0f);
        e.process (block, 64);
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + 64);
        if (states != nullptr)
            states->push_back (e.loadState.load());
        started = started || e.loadState.load() != -1;
        if (e.loadState.load() == 2)
            juce::Thread::sleep (1);
        // A countdown still armed means another edit is waiting, and the loop goes on through its
        // rebuild too. If no rebuild ever starts, all maxBlocks blocks are played.
        if (started && e.loadState.load() == -1 && e.reloadCountdown.load() == ConvolverEngine::disarmed)
            break;
    }
    return out;
}

// Parks a thread inside a signal handler until released: a rebuild that outlasts any stop's
// wait, at a point where it holds no lock.
std::atomic<bool> parkedThreadHeld { false };
std::atomic<bool> parkedThreadArrived { false };

void parkThisThread (int)
{
    parkedThreadArrived = true;
    while (parkedThreadHeld.load())
        sched_yield();
}

TEST (ConvolverEngine, AStopThatOutlastsItsWaitLetsTheRebuildEndBeforeTheNextStarts)
{
    ConvolverEngine e;
    ASSERT_TRUE (e.prepare (noiseBuffer (2, 3000, 22, 0.05f), 48000.0, 48000.0, 64, 1.0f));
    e.setParameters (1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f, true);
    e.reloadCountdown = ConvolverEngine::disarmed;

    // The rebuild waits for `busy`, held here as another load would, and is parked there.
    struct sigaction action {}, previous {};
    action.sa_handler = parkThisThread;
    sigemptyset (&action.sa_mask);
    ASSERT_EQ (sigaction (SIGUSR2, &action, &previous), 0);
    e.busy = true;
    e.loadState = 2;
    ASSERT_TRUE (e.startThread());
    while (e.progress.load() != 0.5)
        juce::Thread::yield();
    parkedThreadHeld = true;
    parkedThreadArrived = false;
    ASSERT_EQ (pthread_kill ((pthread_t) e.getThreadId(), SIGUSR2), 0);
    while (! parkedThreadArrived.load())
        juce::Thread::yield();

    // A new request: the block stops the rebuild, waiting 500 ms in vain.
    e.loadState = 0;
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    e.process (block, 64);
    EXPECT_TRUE (e.isThreadRunning());
    // Past the fade-out, the next rebuild still waits for the stopped one to end.
    for (int b = 0; b < 40; ++b)
        e.process (block, 64);
    EXPECT_EQ (e.loadState.load(), 1);
    EXPECT_TRUE (e.busy.load());

    parkedThreadHeld = false;
    e.busy = false;
    playThroughRebuild (e, 20000);
    sigaction (SIGUSR2, &previous, nullptr);
    EXPECT_EQ (e.loadState.load(), -1);
    EXPECT_FALSE (e.busy.load());
    EXPECT_EQ (preparedOf (e).getNumSamples(), (int) std::ceil (3000 * (1.0 + 14.0 * 0.25))); // the new rebuild's
}

// The waveform view copies a ten-second response and is held up half-way (parked, as a
// preempted thread would be); the audio thread's block that empties the engine goes on.
TEST (ConvolverEngineAudio, NeverWaitsForTheViewsCopyOfTheResponse)
{
    ConvolverEngine e;
    ASSERT_TRUE (e.prepare (noiseBuffer (2, 480000, 23, 0.01f), 48000.0, 48000.0, 64, 1.0f));
    std::atomic<bool> stop { false };
    std::atomic<int> copies { 0 };
    std::thread view ([&]
    {
        juce::AudioBuffer<float> copy; // the same size each time: after the first, only copying
        while (! stop.load())
        {
            e.copyPreparedIr (copy);
            ++copies;
        }
    });
    while (copies.load() < 2)
        juce::Thread::yield();
    struct sigaction action {}, previous {};
    action.sa_handler = parkThisThread;
    sigemptyset (&action.sa_mask);
    ASSERT_EQ (sigaction (SIGUSR2, &action, &previous), 0);
    parkedThreadHeld = true;
    parkedThreadArrived = false;
    ASSERT_EQ (pthread_kill (view.native_handle(), SIGUSR2), 0);
    while (! parkedThreadArrived.load())
        juce::Thread::yield();

    e.unload(); // the next block installs empty convolvers
    juce::WaitableEvent blockDone;
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 64);
        block.clear();
        e.process (block, 64);
        blockDone.signal();
    });
    EXPECT_TRUE (blockDone.wait (10000)) << "the audio thread waited for the copy";

    parkedThreadHeld = false;
    audio.join();
    stop = true;
    view.join();
    sigaction (SIGUSR2, &previous, nullptr);
    EXPECT_EQ (preparedOf (e).getNumSamples(), 1);
}

// Blocks back to back while the engine's thread rebuilds again and again: a block that meets
// the rebuild's install (the convolvers being swapped) is still held at the fade-out floor.
TEST (ConvolverEngineAudio, ABlockDuringARebuildsInstallStaysSilent)
{
    ConvolverEngine e;
    ASSERT_TRUE (e.prepare (noiseBuffer (2, 64, 24, 0.3f), 48000.0, 48000.0, 64, 1.0f));
    juce::AudioBuffer<float> block (2, 64);
    int rebuilds = 0, loudBlocksWhileLoading = 0;
    for (int guard = 0; rebuilds < 50 && guard < 20000000; ++guard)
    {
        if (e.loadState.load() == -1 && e.reloadCountdown.load() == ConvolverEngine::disarmed)
        {
            ++rebuilds;
            e.setParameters (1.0f, rebuilds % 2 == 0 ? 0.5f : 0.52f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f, true);
        }
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), 1.0f, 64);
        const auto before = e.loadState.load();
        e.process (block, 64);
        if (before == 2 && e.loadState.load() == 2 && block.getMagnitude (0, 64) > 1e-6f)
            ++loudBlocksWhileLoading;
    }
    EXPECT_EQ (rebuilds, 50);
    EXPECT_EQ (loudBlocksWhileLoading, 0);
}

// A reset asked for by another thread (a host's message thread) while blocks run. With a
// response of one delayed impulse, a reset between blocks leaves each output sample either the
// delayed input or silence; one under a running block leaves a mixture, or worse.
TEST (ConvolverEngineAudio, AResetFromAnotherThreadNeverMeetsARunningBlock)
{
    constexpr int delay = 1500; // in the first tail stage, past a tail block of 1024
    juce::AudioBuffer<float> ir (2, delay + 1);
    ir.clear();
    ir.setSample (0, delay, 1.0f);
    ir.setSample (1, delay, 1.0f);
    ConvolverEngine e;
    e.minimumTailBlockSize = 1024;
    ASSERT_TRUE (e.prepare (ir, 48000.0, 48000.0, 64, 1.0f));

    // One reset every 40 blocks, asked for as a block ends, so it meets the next one's start.
    std::atomic<bool> done { false };
    std::atomic<int> blocksDone { 0 };
    std::thread menu ([&]
    {
        for (int last = 0; ! done.load();)
            if (const auto b = blocksDone.load(); b / 40 != last / 40)
            {
                last = b;
                e.resetConvolvers();
            }
    });
    constexpr int blocks = 20000;
    int heard = 0;
    const auto x = vt::noise ((size_t) blocks * 64, 25, 1.0f);
    int wrong = 0;
    for (int b = 0; b < blocks; ++b)
    {
        juce::AudioBuffer<float> block (2, 64);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, x.data() + b * 64, 64);
        e.process (block, 64);
        for (int i = 0; i < 64; ++i)
        {
            const auto n = b * 64 + i;
            const auto delayed = n >= delay ? x[(size_t) (n - delay)] : 0.0f;
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto y = block.getSample (ch, i);
                if (! (std::abs (y) < 1e-4f || std::abs (y - delayed) < 1e-4f))
                    ++wrong;
                heard += std::abs (y) >= 1e-4f ? 1 : 0;
            }
        }
        ++blocksDone;
    }
    done = true;
    menu.join();
    EXPECT_EQ (wrong, 0);
    EXPECT_GT (heard, 0); // the delayed input came through between resets
}

// A VST3 host may stop processing from its own processing thread, and the reset that follows
// can meet another thread holding the hand-over: here a reset from the message thread, parked
// half-way as a preempted thread on the same core would be. A real-time caller that waited
// for it there could keep it from ever running again. The engine alone, and the processor's
// reset of the engines it runs; and a host that moved its processing to a new real-time thread,
// which resets there before its first block (the blocks so far came from another thread).
struct ProcessingThreadReset
{
    const char* name;
    bool throughProcessor;
    bool audioCallFirst; // the resetting thread has made the audio calls
};

class ResetOnTheProcessingThread : public ::testing::TestWithParam<ProcessingThreadReset> {};

TEST_P (ResetOnTheProcessingThread, NeverWaitsForAHolder)
{
    cpu_set_t allowed;
    CPU_ZERO (&allowed);
    ASSERT_EQ (sched_getaffinity (0, sizeof (allowed), &allowed), 0);
    if (CPU_COUNT (&allowed) < 2)
        GTEST_SKIP() << "needs a core besides the one the two threads share";
    int core = CPU_SETSIZE - 1;
    while (! CPU_ISSET (core, &allowed))
        --core;
    cpu_set_t shared;
    CPU_ZERO (&shared);
    CPU_SET (core, &shared);

    std::unique_ptr<VelmoraAudioProcessor> processor;
    std::unique_ptr<ConvolverEngine> own;
    ConvolverEngine* engine = nullptr;
    std::function<void (juce::AudioBuffer<float>&)> runBlock;
    std::function<void()> reset;
    if (GetParam().throughProcessor)
    {
        processor = std::make_unique<VelmoraAudioProcessor>();
        processor->setRandomSeed (1);
        processor->setPlayConfigDetails (2, 2, 48000.0, 64);
        processor->prepareToPlay (48000.0, 64);
        engine = &processor->springEngines[processor->engineSlot.load()];
        ASSERT_TRUE (engine->loaded.load());
        runBlock = [&] (juce::AudioBuffer<float>& b)
        {
            juce::MidiBuffer midi;
            processor->processBlock (b, midi);
        };
        reset = [&] { processor->reset(); };
    }
    else
    {
        own = std::make_unique<ConvolverEngine>();
        engine = own.get();
        // 40 s of response: clearing its histories takes long enough to be caught doing it
        ASSERT_TRUE (engine->prepare (noiseBuffer (2, 1920000, 26, 0.01f), 48000.0, 48000.0, 64, 1.0f));
        runBlock = [&] (juce::AudioBuffer<float>& b) { engine->process (b, b.getNumSamples()); };
        reset = [&] { engine->resetConvolvers(); };
    }
    auto& e = *engine;
    const auto audioCallFirst = GetParam().audioCallFirst;
    if (! audioCallFirst)
    {
        juce::AudioBuffer<float> block (2, 64);
        for (int i = 0; i < 20; ++i)
        {
            block.clear();
            runBlock (block);
        }
    }
    struct sigaction action {}, previous {};
    action.sa_handler = parkThisThread;
    sigemptyset (&action.sa_mask);
    ASSERT_EQ (sigaction (SIGUSR2, &action, &previous), 0);

    std::atomic<int> step { 0 };
    std::atomic<bool> returned { false }, returnedWhileHeld { false };
    std::thread processing ([&]
    {
        pthread_setaffinity_np (pthread_self(), sizeof (shared), &shared);
        while (step.load() != 1)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        juce::AudioBuffer<float> block (2, 64);
        for (int i = 0; audioCallFirst && i < 20; ++i) // the audio calls mark this thread as the processing thread
        {
            block.clear();
            runBlock (block);
        }
        step = 2;
        while (step.load() != 3)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        reset();
        returnedWhileHeld = parkedThreadHeld.load();
        returned = true;
    });
    sched_param fifo {};
    fifo.sched_priority = 5;
    const bool realtime = pthread_setschedparam (processing.native_handle(), SCHED_FIFO, &fifo) == 0;
    step = 1;
    while (step.load() != 2)
        juce::Thread::yield();
    if (! realtime && ! audioCallFirst)
    {
        step = 3;
        processing.join();
        sigaction (SIGUSR2, &previous, nullptr);
        GTEST_SKIP() << "real-time scheduling is not permitted here";
    }

    // The holder, caught and parked while it holds the hand-over (clearing the histories). On
    // a loaded machine this thread may miss the moment: then it tries again.
    std::unique_ptr<std::thread> holder;
    std::atomic<bool> finished { false }; // outlives the holder kept, which sets it when let go
    for (int attempt = 0; attempt < 100 && holder == nullptr; ++attempt)
    {
        parkedThreadHeld = true;
        parkedThreadArrived = false;
        finished = false;
        auto candidate = std::make_unique<std::thread> ([&]
        {
            pthread_setaffinity_np (pthread_self(), sizeof (shared), &shared);
            e.resetConvolvers();
            finished = true;
            while (parkedThreadHeld.load()) // parked or not, it ends only when let go
                juce::Thread::yield();
        });
        while (! e.clearing.load() && ! finished.load())
            ;
        if (! finished.load())
        {
            ASSERT_EQ (pthread_kill (candidate->native_handle(), SIGUSR2), 0);
            while (! parkedThreadArrived.load())
                juce::Thread::yield();
        }
        if (e.clearing.load())
        {
            holder = std::move (candidate);
        }
        else
        {
            parkedThreadHeld = false;
            candidate->join();
        }
    }
    if (holder == nullptr)
    {
        step = 3;
        processing.join();
        sigaction (SIGUSR2, &previous, nullptr);
        GTEST_SKIP() << "never caught the holder inside the hand-over";
    }

    step = 3;
    for (int waited = 0; waited < 3000 && ! returned.load(); ++waited)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    // A caller still spinning at a real-time priority would starve the holder on their core.
    sched_param normal {};
    pthread_setschedparam (processing.native_handle(), SCHED_OTHER, &normal);
    parkedThreadHeld = false;
    holder->join();
    processing.join();
    sigaction (SIGUSR2, &previous, nullptr);
    EXPECT_TRUE (returnedWhileHeld.load()) << (realtime ? "a SCHED_FIFO 5 caller" : "a normal caller")
                                           << (audioCallFirst ? "" : " that had made no audio call")
                                           << " waited for the holder";

    // The reset left to the next block is its first step: the load state is idle before the
    // block's own step (which would take a pending rebuild from 2 to 3).
    e.loadState = 2;
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    runBlock (block);
    EXPECT_EQ (e.loadState.load(), -1);
}

INSTANTIATE_TEST_SUITE_P (Table, ResetOnTheProcessingThread,
                          ::testing::Values (ProcessingThreadReset { "Engine", false, true },
                                             ProcessingThreadReset { "Processor", true, true },
                                             ProcessingThreadReset { "EngineBeforeItsFirstBlock", false, false },
                                             ProcessingThreadReset { "ProcessorBeforeItsFirstBlock", true, false }),
                          [] (const auto& info) { return std::string (info.param.name); });

// Long audio calls while another thread resets and the worker prepares a new response, in
// turn: a call that began during the reset is blocked, and must touch nothing (output gain,
// fades, work buffer) that the preparation writes right after. Run under ThreadSanitizer.
TEST (ConvolverEngineAudio, ABlockedCallTouchesNothingTheNextInstallerWrites)
{
    ConvolverEngine e;
    const auto ir = noiseBuffer (2, 96000, 27, 0.01f); // a reset of two seconds' histories holds the hand-over a while
    ASSERT_TRUE (e.prepare (ir, 48000.0, 48000.0, 64, 1.0f));
    std::atomic<bool> stop { false };
    std::thread menu ([&]
    {
        while (! stop.load())
        {
            e.resetConvolvers();
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
    });
    std::atomic<int> prepares { 0 };
    std::thread worker ([&]
    {
        for (; prepares.load() < 50; ++prepares)
        {
            e.prepare (ir, 48000.0, 48000.0, 64, 1.0f);
            std::this_thread::sleep_for (std::chrono::milliseconds (1 + prepares.load() % 3));
        }
    });
    juce::AudioBuffer<float> block (2, 96000);
    bool finite = true;
    while (prepares.load() < 50)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.5f, block.getNumSamples());
        e.process (block, block.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                finite = finite && std::isfinite (block.getSample (ch, i));
    }
    stop = true;
    worker.join();
    menu.join();
    EXPECT_TRUE (finite);
}

TEST (ConvolverEngineAudio, EditFadesOutHoldsSilentAndFadesBackIn)
{
    // a unit impulse: the wet signal is the input, so the output shows the fades alone
    juce::AudioBuffer<float> impulse (2, 1);
    impulse.setSample (0, 0, 1.0f);
    impulse.setSample (1, 0, 1.0f);
    ConvolverEngine e;
    ASSERT_TRUE (e.prepare (impulse, 48000.0, 48000.0, 64, 1.0f));
    e.setParameters (1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f, true);

    std::vector<int> states;
    const auto out = playThroughRebuild (e, 5000, &states);
    ASSERT_EQ (e.loadState.load(), -1);

    // 480 samples of countdown end in block 8; block 9 starts the 25 ms (1200-sample) fade-out
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (out[(size_t) i], 1.0f) << i;
    EXPECT_EQ (states[7], 0);
    for (int k = 0; k < 1200; ++k)
        ASSERT_NEAR (out[(size_t) (512 + k)], 1.0f - (float) k / 1200.0f, 1e-3f) << k;

    // silent until the fade-in, which rises over 1200 samples, then the new response
    size_t riseStart = 512 + 1200;
    // At gain k / 1200 the first sample above 1e-4 is k = 1 (about 0.00083), so the search stops
    // one sample into the fade and the step back below finds its start.
    while (riseStart < out.size() && out[riseStart] < 1e-4f) // the floor, or a residue of the last step
        ++riseStart;
    --riseStart; // the fade-in opens at gain 0
    ASSERT_LT (riseStart + 1200, out.size());
    EXPECT_EQ (riseStart % 64, 0u); // a fade begins on a block boundary
    for (int k = 1; k < 1200; ++k)
        ASSERT_NEAR (out[riseStart + (size_t) k], (float) k / 1200.0f, 1e-3f) << k;
    for (size_t i = riseStart + 1201; i < out.size(); ++i)
        ASSERT_EQ (out[i], 1.0f) << i;
}

TEST (ConvolverEngineAudio, EditDuringARebuildWaitsForIdleAndZeroLengthCallsStepTheStates)
{
    ConvolverEngine e;
    ASSERT_TRUE (e.prepare (noiseBuffer (2, 3000, 16, 0.05f), 48000.0, 48000.0, 64, 1.0f));
    e.setParameters (1.0f, 0.6f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f, true);
    juce::AudioBuffer<float> block (2, 64);
    while (e.loadState.load() != 0)
    {
        block.clear();
        e.process (block, 64);
    }
    e.process (block, 0);
    EXPECT_EQ (e.loadState.load(), 1);

    e.setParameters (1.0f, 0.7f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f, false);
    const int armed = e.reloadCountdown.load();
    while (e.loadState.load() != -1)
    {
        block.clear();
        e.process (block, 64);
        // The countdown is held while a rebuild is under way. The check is skipped once the engine
        // is idle, because from then on the countdown may run again.
        if (e.loadState.load() != -1)
        {
            ASSERT_EQ (e.reloadCountdown.load(), armed);
        }
        juce::Thread::sleep (e.loadState.load() == 2 ? 1 : 0);
    }
    playThroughRebuild (e, 5000); // the second edit then runs its own rebuild
    EXPECT_EQ (e.editValues[1].load(), 0.7f);
    EXPECT_TRUE (e.irReady.load());
}

TEST (ConvolverEngineAudio, ResultAfterARebuildIsTheEditedResponse)
{
    for (int channels : { 1, 2 })
    {
        const auto ir = noiseBuffer (channels, 4000, 17, 0.05f);
        ConvolverEngine e;
        ASSERT_TRUE (e.prepare (ir, 48000.0, 48000.0, 64, 1.0f));
        e.setParameters (1.0f, 0.5f, 0.25f, 0.75f, 0.1f, 0.3f, 0.8f, 0.6f, true);

        juce::AudioBuffer<float> silence (2, 64);
        int guard = 0;
        do
        {
            // Silence keeps the engine's input history at zero, so the later output depends on x
            // alone. The block is cleared each time because process writes its output into it.
            silence.clear();
            e.process (silence, 64);
            juce::Thread::sleep (e.loadState.load() == 2 ? 1 : 0);
        } while ((e.loadState.load() != -1 || e.reloadCountdown.load() != ConvolverEngine::disarmed) && ++guard < 10000);
        ASSERT_EQ (e.loadState.load(), -1);

        // Start 0.25 and end 0.75 of 4000 samples keep 1000 to 2999, which makes 2000; pitch 0.5
        // leaves length and level alone, so only the fades remain to be applied.
        juce::AudioBuffer<float> expected (channels, 2000);
        for (int ch = 0; ch < channels; ++ch)
            expected.copyFrom (ch, 0, ir, ch, 1000, 2000);
        e.fadeCurves.applyFadeCurves (expected, 2000);

        const int n = 6000;
        const auto x = noiseBuffer (2, n, 18);
        auto y = x;
        for (int done = 0; done < n; done += 64)
        {
            const int len = std::min (64, n - done);
            juce::AudioBuffer<float> part (y.getArrayOfWritePointers(), 2, done, len);
            e.process (part, len);
        }
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LE (vt::relativeError (channel (y, ch),
                                          vt::directConvolution (channel (x, ch), channel (expected, channels == 2 ? ch : 0), (size_t) n)),
                       1e-5) << channels << " channels, channel " << ch;
    }
}

TEST (ConvolverEngineAudio, SteadyStateAllocatesNothing)
{
    ConvolverEngine e;
    ASSERT_TRUE (e.prepare (noiseBuffer (2, 48000, 19, 0.01f), 48000.0, 48000.0, 256, 1.0f));
    auto block = noiseBuffer (2, 256, 20);
    kestrel::RampedValue mix;
    mix.setCurrentAndTargetValue (0.5f);
    e.process (block, 256); // first call of a fresh stream
    vt::AllocationCounter allocations;
    for (int i = 0; i < 48000 * 10 / 256; ++i)
    {
        e.process (block, 256);
        e.processPost (block, 256);
        e.processMixed (block, 256, mix);
        // The block is fed back as input, so it is scaled down each round to keep the level from
        // building up.
        block.applyGain (0.01f);
    }
    EXPECT_EQ (allocations.count(), 0);
}

TEST (ConvolverEngineAudio, FastEditsDuringPlaybackSettle)
{
    ConvolverEngine e;
    ASSERT_TRUE (e.prepare (noiseBuffer (2, 20000, 21, 0.02f), 48000.0, 48000.0, 64, 1.0f));
    juce::Random rng (4);
    juce::AudioBuffer<float> block (2, 64);
    juce::AudioBuffer<float> view;
    for (int i = 0; i < 3000; ++i)
    {
        // Countdown and fades take at least 480 + 1200 + 1200 = 2880 samples, so edits 40 × 64 =
        // 2560 samples apart overlap the rebuild before them. The start stays below 0.3 and the
        // end at 0.5 or more, so the segment is not reversed.
        if (i % 40 == 0 && i < 2000)
            e.setParameters (1.0f, rng.nextFloat(), rng.nextFloat() * 0.3f, 0.5f + rng.nextFloat() * 0.5f,
                             rng.nextFloat() * 0.2f, rng.nextFloat(), 0.7f + rng.nextFloat() * 0.3f, rng.nextFloat(), false);
        if (i % 50 == 0)
            e.copyPreparedIr (view); // as the waveform view does
        auto x = noiseBuffer (2, 64, (uint32_t) i);
        e.process (x, 64);
        ASSERT_TRUE (std::isfinite (x.getMagnitude (0, 64)));
        if (i % 8 == 0)
            juce::Thread::sleep (1);
    }
    // The last edit comes at block 1960; this plays on so that a rebuild still under way can
    // finish before the engine must be idle with busy released.
    playThroughRebuild (e, 20000);
    EXPECT_EQ (e.loadState.load(), -1);
    EXPECT_FALSE (e.busy.load());
}

} // namespace
