#include "dsp/ConvolverEngine.h"

#include <cmath>
#include <limits>

namespace kestrel
{
namespace
{
// 480 gives 512, 512 stays 512, and values up to 1 give 1. The cap at 2^30 keeps the shift from
// overflowing an int.
int nextPowerOfTwo (double v) noexcept
{
    int p = 1;
    while ((double) p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

// Every call pays a transform pair of twice the head, however short the call, and every head
// block the products of tail / head segments. Measured, 256 is the best head for calls of 32 to
// 128 samples and within a sixth of the best from 16 to 256, while a head as large as an
// announced 8192 costs seventeen times more on 64-sample calls. Hosts announce more than they
// send, so the announcement only lowers the head (calls of at most b samples do best near 8b).
constexpr int headBlockLimit = 256;

int headBlockForHostBlock (double b) noexcept
{
    return b < 1.0 ? headBlockLimit : juce::jmin (headBlockLimit, nextPowerOfTwo (8.0 * b)); // b < 1: not known
}

// A response shorter than the head gains nothing from it: the transforms only grow.
size_t headBlockForLength (int headBlock, int length) noexcept
{
    return (size_t) juce::jmin (headBlock, nextPowerOfTwo ((double) length));
}

double nowMs() noexcept { return juce::Time::getMillisecondCounterHiRes(); }

void silence (juce::AudioBuffer<float>& block, int n) noexcept
{
    block.clear (0, 0, n);
    block.clear (1, 0, n);
}

// A view of samples [offset, offset + n) of the block's channels; refers, never allocates.
juce::AudioBuffer<float> view (juce::AudioBuffer<float>& block, int offset, int n) noexcept
{
    return juce::AudioBuffer<float> (block.getArrayOfWritePointers(), juce::jmin (2, block.getNumChannels()), offset, n);
}
} // namespace

class ConvolverEngine::AudioCall
{
public:
    explicit AudioCall (ConvolverEngine& e) noexcept : engine (e)
    {
        engine.audioThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
        engine.audioActive.store (true);
        isBlocked = engine.installing.load();
        // A blocked call touches nothing an installer writes (convolvers, gain, fades, work
        // buffer), so the installer need not wait for it: back to back blocks would otherwise
        // hold it off for long.
        if (isBlocked)
            engine.audioActive.store (false, std::memory_order_release);
        else
            engine.carryOutPendingReset();
    }
    ~AudioCall()
    {
        if (! isBlocked)
            engine.audioActive.store (false, std::memory_order_release);
    }
    bool blocked() const noexcept { return isBlocked; }

private:
    ConvolverEngine& engine;
    bool isBlocked = false;
};

ConvolverEngine::ConvolverEngine() : juce::Thread ("ConvolverEngineParameters")
{
    fadeInRamp.fadingOut = 0;
    fadeOutRamp.fadingOut = 0;
    outputGain.setCurrentAndTargetValue (1.0f);
    workBuffer.clear();

    // The true marks WAV as the default format.
    formatManager.registerFormat (new juce::WavAudioFormat(), true);
    formatManager.registerFormat (new juce::AiffAudioFormat(), false);
    formatManager.registerFormat (new juce::FlacAudioFormat(), false);
    formatManager.registerFormat (new juce::OggVorbisAudioFormat(), false);

    // From here on both pointers are set, which canConvolve() needs because it dereferences them
    // unchecked.
    leftConvolver = std::make_unique<Convolver>();
    rightConvolver = std::make_unique<Convolver>();
}

ConvolverEngine::~ConvolverEngine()
{
    // A rebuild is never killed: it ends at its next check, and the members it uses stay
    // until it has.
    if (isThreadRunning() && ! stopRebuild (3000))
        waitForThreadToExit (-1);
}

bool ConvolverEngine::stopRebuild (int timeoutMs) noexcept
{
    // Killing the thread would cancel it wherever it stands (a destructor included) and let
    // the next one start beside it. Instead it is told to stop, discards what it built, and
    // counts as running until it has ended.
    rebuildGeneration.fetch_add (1);
    signalThreadShouldExit();
    notify();
    const bool ended = waitForThreadToExit (timeoutMs);
    if (ended)
        progress.store (10.0);
    return ended;
}

bool ConvolverEngine::rebuildStopped (unsigned generation) const noexcept
{
    if (rebuildGeneration.load() != generation)
        return true;
    return getThreadId() == juce::Thread::getCurrentThreadId() && threadShouldExit();
}

//==============================================================================
bool ConvolverEngine::waitWhileBusy()
{
    // Bounded poll (15 × 110 ms), not a lock. The engine's own thread also gives up when told
    // to exit, so a stop never waits out the poll.
    const bool onEngineThread = getThreadId() == juce::Thread::getCurrentThreadId();
    // Sixteen tries with fifteen waits between them, about 1.65 s in total.
    for (int attempt = 0; attempt <= 15; ++attempt)
    {
        bool expected = false;
        // On true the caller owns busy and has to clear it on each way out, or later loads would
        // time out here.
        if (busy.compare_exchange_strong (expected, true))
            return true;
        if (attempt == 15)
            break;
        for (int slice = 0; slice < 11; ++slice)
        {
            // Checked every 10 ms slice, so an exit request does not have to wait for the whole
            // 110 ms.
            if (onEngineThread && threadShouldExit())
                return false;
            juce::Thread::sleep (10);
        }
    }
    return false;
}

void ConvolverEngine::finishLoad (bool ownsBusy) noexcept
{
    // The audio side may fade back in with whatever convolvers are installed. An operation
    // that never got `busy` leaves it to its holder, which raises irReady when it is done.
    if (ownsBusy)
    {
        irReady.store (true);
        busy.store (false);
    }
    progress.store (10.0);
    lastLoadMs.store (nowMs() - loadStartMs.load());
}

bool ConvolverEngine::beginInstall() noexcept
{
    // An audio call lasts one block at most, unless it is stopping this very thread: then the
    // rebuild gives way instead of waiting for it.
    // One holder at a time: installs, and resets asked for between blocks.
    const bool onEngineThread = getThreadId() == juce::Thread::getCurrentThreadId();
    for (bool expected = false; ! installing.compare_exchange_weak (expected, true); expected = false)
    {
        if (onEngineThread && threadShouldExit())
            return false;
        juce::Thread::yield();
    }
    while (audioActive.load())
    {
        if (onEngineThread && threadShouldExit())
        {
            installing.store (false);
            return false;
        }
        juce::Thread::yield();
    }
    return true;
}

// The release makes what was changed during the install visible to the audio call that reads the
// flag as false.
void ConvolverEngine::endInstall() noexcept { installing.store (false, std::memory_order_release); }

bool ConvolverEngine::install (std::unique_ptr<Convolver> left, std::unique_ptr<Convolver> right,
                               juce::AudioBuffer<float>& prepared, std::optional<unsigned> generation)
{
    SharedIr published = std::make_shared<const juce::AudioBuffer<float>> (std::move (prepared));
    if (! beginInstall())
        return false;
    if (generation && rebuildStopped (*generation))
    {
        endInstall(); // a stopped rebuild's result is never installed
        return false;
    }
    leftConvolver.swap (left);
    rightConvolver.swap (right);
    {
        const juce::SpinLock::ScopedLockType lock (preparedIrLock);
        preparedIr.swap (published);
    }
    preparedIrEmptied.store (false, std::memory_order_release);
    endInstall();
    return true; // the old pair and response go here, off the audio path (each stops its tail thread)
}

void ConvolverEngine::copyPreparedIr (juce::AudioBuffer<float>& destination) const
{
    if (preparedIrEmptied.load (std::memory_order_acquire))
    {
        destination.setSize (2, 1);
        destination.clear();
        return;
    }
    // Only the pointer is taken under the lock: a long copy never holds up an installer.
    SharedIr held;
    {
        const juce::SpinLock::ScopedLockType lock (preparedIrLock);
        held = preparedIr;
    }
    if (held != nullptr)
        destination.makeCopyOf (*held);
    else
        destination.setSize (0, 0);
}

//==============================================================================
void ConvolverEngine::releaseAfterFailure() noexcept
{
    // Nothing that can throw runs inside a hand-over, so only `busy` is held here.
    irReady.store (true);
    progress.store (10.0);
    busy.store (false);
}

bool ConvolverEngine::loadFromMemory (const void* data, size_t numBytes, double hostRate, double hostBlock, float gain)
{
    if (! waitWhileBusy())
        return false;
    try
    {
        return loadWhileBusy (data, numBytes, hostRate, hostBlock, gain);
    }
    catch (...)
    {
        releaseAfterFailure(); // an allocation failed: the next load must still get `busy`
        throw;
    }
}

bool ConvolverEngine::loadWhileBusy (const void* data, size_t numBytes, double hostRate, double hostBlock, float gain)
{
    reader.reset (formatManager.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, numBytes, false)));

    const bool readable = reader != nullptr && reader->numChannels > 0 && reader->lengthInSamples > 0
                          && reader->lengthInSamples <= std::numeric_limits<int>::max() && reader->sampleRate > 0.0;
    if (! readable)
    {
        busy.store (false); // unreadable data changes nothing
        return false;
    }
    loaded.store (false);

    const auto length = (int) reader->lengthInSamples;
    fileBuffer.setSize ((int) reader->numChannels, length);
    fileBuffer.clear();
    reader->read (&fileBuffer, 0, length, 0, true, true);

    // Keeps `busy` into the preparation, so no other load slips in between.
    return prepareWhileBusy (fileBuffer, reader->sampleRate, hostRate, hostBlock, gain);
}

bool ConvolverEngine::prepare (const juce::AudioBuffer<float>& buffer, double irRate, double hostRate, double hostBlock, float gain)
{
    if (! waitWhileBusy())
        return false;
    try
    {
        return prepareWhileBusy (buffer, irRate, hostRate, hostBlock, gain);
    }
    catch (...)
    {
        releaseAfterFailure();
        throw;
    }
}

bool ConvolverEngine::prepareWhileBusy (const juce::AudioBuffer<float>& buffer, double r, double fs, double b, float g)
{
    progress.store (0.5);
    loaded.store (false);

    if (buffer.getNumChannels() < 1 || buffer.getNumSamples() < 1 || ! (r > 0.0) || ! (fs > 0.0))
    {
        progress.store (10.0);
        irReady.store (true);
        busy.store (false);
        return false;
    }

    // Allocated before the hand-over, so nothing inside it can throw.
    juce::AudioBuffer<float> grownWorkBuffer;
    if ((int) b > workBuffer.getNumSamples())
    {
        grownWorkBuffer.setSize (2, (int) b + 1);
        grownWorkBuffer.clear();
    }

    beginInstall(); // the audio side reads what follows
    recreateConvolvers.store (false); // a new response supersedes a pending empty one
    auto retiredLeft = std::move (spareLeft); // freed here, off the audio thread
    auto retiredRight = std::move (spareRight);
    outputGain.reset (fs, 0.01);

    hostBlockSize = (int) b;
    headBlockSize = headBlockForHostBlock (b);
    const auto minimumTail = minimumTailBlockSize.load();
    tailBlockSize = juce::jmax (minimumTail < 1 ? 8192 : minimumTail, 2 * headBlockSize);

    if (grownWorkBuffer.getNumSamples() > 0)
        std::swap (workBuffer, grownWorkBuffer);

    progress.store (1.0);
    sampleRate.store (fs);
    loadState.store (-1);
    const auto step = (float) (1.0 / (0.025 * fs));
    fadeInRamp.step = step;
    fadeOutRamp.step = step;
    fadeInRamp.fadingOut = 0;
    fadeInRamp.gain = fadeInRamp.floor;
    fadeOutRamp.fadingOut = 1;
    fadeOutRamp.gain = 1.0f;
    endInstall();

    progress.store (2.0);
    channelCount = buffer.getNumChannels();
    irSampleRate = r;
    irLength = buffer.getNumSamples();
    sourceIr.setSize (channelCount, irLength);
    sourceIr.clear();
    progress.store (3.0);
    sourceIr.copyFrom (0, 0, buffer, 0, 0, irLength);
    if (channelCount >= 2)
        sourceIr.copyFrom (1, 0, buffer, 1, 0, irLength);

    sourceSeconds.store ((double) irLength / r);

    progress.store (4.0);
    if (g > 0.0f)
    {
        sourceIr.applyGain (g);
        normaliseGain = g;
    }
    else
    {
        auto energy = [this] (int ch)
        {
            double sum = 0.0;
            const auto* x = sourceIr.getReadPointer (ch);
            for (int i = 0; i < irLength; ++i)
                sum += (double) x[i] * (double) x[i];
            return sum;
        };
        double factor = 1.0 / std::sqrt (energy (0)); // a silent channel gives infinity: the clamp makes it 2
        if (channelCount >= 2)
            factor = std::min (factor, 1.0 / std::sqrt (energy (1)));
        factor = juce::jlimit (0.005, 2.0, std::isnan (factor) ? 2.0 : factor);
        normaliseGain = factor;
        if (std::abs (factor - 1.0) > (double) std::numeric_limits<float>::epsilon())
            sourceIr.applyGain ((float) factor);
    }

    progress.store (5.0);
    juce::AudioBuffer<float> prepared;
    resampleToHostRate (sourceIr, r, prepared, fs);

    progress.store (6.0);
    auto left = std::make_unique<Convolver>();
    auto right = std::make_unique<Convolver>();
    progress.store (7.0);
    const auto length = (size_t) prepared.getNumSamples();
    const auto head = headBlockForLength (headBlockSize, (int) length);
    left->init (head, (size_t) tailBlockSize, prepared.getReadPointer (0), length);
    right->init (head, (size_t) tailBlockSize, prepared.getReadPointer (channelCount >= 2 ? 1 : 0), length);

    progress.store (8.0);
    install (std::move (left), std::move (right), prepared);
    loaded.store (true);
    irReady.store (true);
    busy.store (false);
    sendChangeMessage();
    progress.store (10.0);
    return true;
}

// Converts from rate s to rate d with the two member interpolators, so callers must hold busy.
// From 96 kHz to 48 kHz q is 2, and 10000 samples become 5000.
void ConvolverEngine::resampleToHostRate (const juce::AudioBuffer<float>& source, double s,
                                          juce::AudioBuffer<float>& destination, double d)
{
    if (std::abs (s - d) < 1e-6)
    {
        destination.makeCopyOf (source);
        return;
    }

    const double q = s / d;
    const int sourceLength = source.getNumSamples();
    const int length = (int) std::ceil ((double) sourceLength / q);
    destination.setSize (source.getNumChannels(), length);
    destination.clear();

    // The bounded form feeds zeros past the end instead of reading beyond the source.
    leftInterpolator.reset();
    leftInterpolator.process (q, source.getReadPointer (0), destination.getWritePointer (0), length, sourceLength, 0);
    if (channelCount >= 2 && source.getNumChannels() >= 2)
    {
        rightInterpolator.reset();
        rightInterpolator.process (q, source.getReadPointer (1), destination.getWritePointer (1), length, sourceLength, 0);
    }
    // Convolution sums over the samples, so half as many samples would give half the level;
    // multiplying by q makes up for it.
    destination.applyGain ((float) q);
}

void ConvolverEngine::unload()
{
    if (! loaded.load())
        return;
    loaded.store (false);
    if (waitWhileBusy())
        busy.store (false);
    if (isThreadRunning())
        stopRebuild (1000);
    // Built here, so the audio thread only swaps pointers; a pair left from the last emptying
    // (the audio side touches the spares only while an emptying is pending) goes here too.
    if (! recreateConvolvers.load())
    {
        spareLeft = std::make_unique<Convolver>();
        spareRight = std::make_unique<Convolver>();
    }
    recreateConvolvers.store (true);
}

void ConvolverEngine::settlePendingEmptying()
{
    if (! recreateConvolvers.load() || ! beginInstall())
        return;
    if (recreateConvolvers.load())
        createConvolvers();
    auto retiredLeft = std::move (spareLeft);
    auto retiredRight = std::move (spareRight);
    endInstall();
}

//==============================================================================
void ConvolverEngine::setParameters (float gain, float pitch, float start, float end, float fadeIn, float fadeInCurve,
                                     float fadeOut, float fadeOutCurve, bool force)
{
    if (! loaded.load())
        return;

    // The order is that of editValues: loadImpulseResponse() reads gain, pitch, start and end from
    // indices 0 to 3.
    const float values[8] = { gain, pitch, start, end, fadeIn, fadeInCurve, fadeOut, fadeOutCurve };
    bool same = true;
    for (int i = 0; i < 8; ++i)
        same = same && values[i] == editValues[i].load();

    if (! force && same)
    {
        // A call that repeats the stored values starts no rebuild; the first one after an edit
        // sends the pending change message.
        if (changePending.exchange (false))
            sendChangeMessage();
        return;
    }

    for (int i = 0; i < 8; ++i)
        editValues[i].store (values[i]);
    changePending.store (true);
    fadeCurves.set (fadeIn, fadeInCurve, fadeOut, fadeOutCurve, 80.0f);

    const double fs = sampleRate.load();
    // Each changed call restarts the countdown, so a control being dragged leads to one rebuild
    // once it rests. At 48 kHz the wait is 480 samples, or 768 for a pitch below 0.5, plus 24000
    // while a rebuild is running.
    int countdown = (int) (fs * (pitch < 0.5f ? 0.016 : 0.01));
    if (isThreadRunning())
        countdown += (int) (fs * 0.5);
    // Armed after the values are stored, because the rebuild it leads to reads them.
    reloadCountdown.store (countdown);
}

bool ConvolverEngine::loadImpulseResponse()
{
    // Any stop from here on makes this rebuild give up, on whichever thread it runs.
    const auto generation = rebuildGeneration.load();
    loadStartMs.store (nowMs());
    progress.store (0.5);

    // A stop before `busy` is ours still lets the audio side fade back in.
    if (rebuildStopped (generation))
    {
        irReady.store (true);
        finishLoad (false);
        return false;
    }
    if (! waitWhileBusy())
    {
        if (rebuildStopped (generation))
            irReady.store (true);
        finishLoad (false);
        return false;
    }
    try
    {
        return rebuildWhileBusy (generation);
    }
    catch (...)
    {
        finishLoad (true); // an allocation failed: the response in use stays
        return false;
    }
}

bool ConvolverEngine::rebuildWhileBusy (unsigned generation)
{
    irReady.store (false);
    auto abandon = [this]
    {
        finishLoad (true);
        return false;
    };

    const float gainValue = editValues[0].load();
    const float pitchValue = editValues[1].load();
    const double gain = gainValue < 0.0f ? 1.0 : gainValue;
    const double pitch = pitchValue < 0.0f ? 0.5 : juce::jmin (1.0, (double) pitchValue);
    double start = juce::jmax (0.0, (double) editValues[2].load());
    double end = editValues[3].load() < 0.0f ? 1.0 : (double) editValues[3].load();

    const int length = irLength;
    if (length == 0 || sourceIr.getNumChannels() == 0)
        return abandon();

    // The segment to keep.
    if (start >= 1.0)
        start = 0.99999;
    if (end <= 0.0)
        end = 0.00001;
    const int first = juce::jmin ((int) ((double) length * start), length);
    const double e = start >= end ? start + 0.00001 : end;
    const int last = juce::jmin ((int) ((double) length * e), length);
    int count = last - first;
    if (count < 1)
        count = length > 64 ? 64 : 1;
    count = juce::jmin (count, length - first);

    const int channels = sourceIr.getNumChannels();
    juce::AudioBuffer<float> trimmed (channels, count);
    trimmed.clear();
    trimmed.copyFrom (0, 0, sourceIr, 0, first, count);
    if (channels >= 2)
        trimmed.copyFrom (1, 0, sourceIr, 1, first, count);

    progress.store (1.0);
    if (rebuildStopped (generation))
        return abandon();

    juce::AudioBuffer<float> pitched;
    if (pitch != 0.5)
    {
        const double stretch = pitch > 0.5 ? 1.0 - (pitch - 0.5) : 1.0 + 14.0 * (0.5 - pitch);
        const int pitchedLength = (int) std::ceil ((double) count * stretch);
        pitched.setSize (channels, pitchedLength);
        pitched.clear();
        juce::LagrangeInterpolator* interpolators[2] = { &leftInterpolator, &rightInterpolator };
        for (int ch = 0; ch < juce::jmin (2, channels); ++ch)
        {
            interpolators[ch]->reset();
            interpolators[ch]->process (1.0 / stretch, trimmed.getReadPointer (ch), pitched.getWritePointer (ch),
                                        pitchedLength, count, 0);
        }
        pitched.applyGain ((float) (1.0 / stretch));
    }
    else
    {
        pitched.makeCopyOf (trimmed);
    }

    progress.store (2.0);
    if (rebuildStopped (generation))
        return abandon();

    progress.store (3.0);
    fadeCurves.applyFadeCurves (pitched, pitched.getNumSamples());

    if (rebuildStopped (generation))
        return abandon();
    progress.store (4.0);
    juce::AudioBuffer<float> prepared;
    resampleToHostRate (pitched, irSampleRate, prepared, sampleRate.load());

    progress.store (5.0);
    if (gain != 1.0)
        prepared.applyGain ((float) gain);
    progress.store (6.0);
    progress.store (7.0);
    if (rebuildStopped (generation))
        return abandon();

    progress.store (8.0);
    preparedSeconds.store ((double) prepared.getNumSamples() / sampleRate.load());
    if (rebuildStopped (generation))
        return abandon();

    // Built aside and swapped in whole, so a stop at any point leaves a consistent pair.
    auto left = std::make_unique<Convolver>();
    auto right = std::make_unique<Convolver>();
    const auto preparedLength = (size_t) prepared.getNumSamples();
    const auto head = headBlockForLength (headBlockSize, (int) preparedLength);
    left->init (head, (size_t) tailBlockSize, prepared.getReadPointer (0), preparedLength);
    right->init (head, (size_t) tailBlockSize,
                 prepared.getReadPointer (prepared.getNumChannels() >= 2 && channelCount >= 2 ? 1 : 0), preparedLength);

    if (rebuildStopped (generation))
        return abandon();

    if (! install (std::move (left), std::move (right), prepared, generation))
        return abandon();
    progress.store (9.0);
    loaded.store (true);
    irReady.store (true);
    busy.store (false);
    sendChangeMessage();
    lastLoadMs.store (nowMs() - loadStartMs.load());
    progress.store (10.0);
    return true;
}

// One rebuild per start of the thread; advanceLoadState() starts it anew for the next edit.
void ConvolverEngine::run()
{
    if (! threadShouldExit())
        loadImpulseResponse();
}

//==============================================================================
bool ConvolverEngine::canConvolve() const noexcept
{
    return irReady.load (std::memory_order_acquire) && leftConvolver->isInitialised() && rightConvolver->isInitialised();
}

// Writes the wet signal to the start of workBuffer whatever the offset, so n must fit that buffer.
// The convolvers carry state from call to call, so chunks must come once and in order.
void ConvolverEngine::convolveInto (const juce::AudioBuffer<float>& block, int offset, int n) noexcept
{
    leftConvolver->process (block.getReadPointer (0) + offset, workBuffer.getWritePointer (0), (size_t) n);
    rightConvolver->process (block.getReadPointer (1) + offset, workBuffer.getWritePointer (1), (size_t) n);
}

// State 2 goes on using the fade-out ramp that state 1 ran to its end, and state 3 uses the
// fade-in ramp. In the other states the block is left as it is.
void ConvolverEngine::applyLoadFade (juce::AudioBuffer<float>& block, int offset, int n) noexcept
{
    const int state = loadState.load();
    if (state != 1 && state != 2 && state != 3)
        return;
    auto part = view (block, offset, n);
    (state == 3 ? fadeInRamp : fadeOutRamp).process (part, n);
}

void ConvolverEngine::process (juce::AudioBuffer<float>& block, int n) noexcept
{
    AudioCall call (*this);
    if (block.getNumChannels() < 2)
        return;
    n = juce::jlimit (0, block.getNumSamples(), n);
    // A load installs only while unloaded (the block passes); a rebuild or a reset holds the
    // hand-over while loaded, and the wet signal is silence meanwhile.
    if (call.blocked())
    {
        if (loaded.load (std::memory_order_acquire))
            silence (block, n);
        return;
    }
    if (recreateConvolvers.load())
    {
        createConvolvers(); // swaps in the empty pair unload() built
        return;
    }
    if (! loaded.load (std::memory_order_acquire))
        return;

    advanceLoadState();
    const bool ready = canConvolve();

    for (int offset = 0; offset < n; offset += chunkSize())
    {
        const int len = juce::jmin (chunkSize(), n - offset);
        // Without usable convolvers the wet signal is silence, never the dry one.
        if (ready)
            convolveInto (block, offset, len);
        else
            workBuffer.clear (0, len);

        auto* out0 = block.getWritePointer (0) + offset;
        auto* out1 = block.getWritePointer (1) + offset;
        const auto* wet0 = workBuffer.getReadPointer (0);
        const auto* wet1 = workBuffer.getReadPointer (1);
        for (int i = 0; i < len; ++i)
        {
            const float g = outputGain.getNextValue();
            out0[i] = g * wet0[i];
            out1[i] = g * wet1[i];
        }
        applyLoadFade (block, offset, len);
    }
    updateReloadCountdown (n);
}

void ConvolverEngine::processPost (juce::AudioBuffer<float>& block, int n) noexcept
{
    AudioCall call (*this);
    if (block.getNumChannels() < 2)
        return;
    n = juce::jlimit (0, block.getNumSamples(), n);
    if (call.blocked()) // as in process()
    {
        if (loaded.load (std::memory_order_acquire))
            silence (block, n);
        return;
    }
    if (recreateConvolvers.load())
    {
        createConvolvers();
        return;
    }
    if (! loaded.load (std::memory_order_acquire))
        return;

    advanceLoadState();
    const bool ready = irReady.load (std::memory_order_acquire);
    const bool runs = canConvolve();

    for (int offset = 0; offset < n; offset += chunkSize())
    {
        const int len = juce::jmin (chunkSize(), n - offset);
        if (runs)
        {
            convolveInto (block, offset, len);
            block.copyFrom (0, offset, workBuffer, 0, 0, len);
            block.copyFrom (1, offset, workBuffer, 1, 0, len);
        }
        else if (ready)
        {
            // a response that is silent after trimming: its output is silence
            block.clear (0, offset, len);
            block.clear (1, offset, len);
        }
        applyLoadFade (block, offset, len);
    }
    updateReloadCountdown (n);
}

// Cross-fades from the input to the wet signal by mix. With nothing loaded it goes on with a
// silent wet side instead of returning, so the dry share and the mix ramp continue.
void ConvolverEngine::processMixed (juce::AudioBuffer<float>& block, int n, RampedValue& mix) noexcept
{
    AudioCall call (*this);
    if (block.getNumChannels() < 2)
        return;
    n = juce::jlimit (0, block.getNumSamples(), n);
    if (call.blocked())
    {
        // as in process(): the wet side is silent for this block, with no load fade
        auto* x0 = block.getWritePointer (0);
        auto* x1 = block.getWritePointer (1);
        for (int i = 0; i < n; ++i)
        {
            const float m = mix.getNextValue();
            // The mix formula with a wet value of 0: at a mix of 0.25, three quarters of the input
            // remain.
            x0[i] -= x0[i] * m;
            x1[i] -= x1[i] * m;
        }
        return;
    }
    if (recreateConvolvers.load())
    {
        createConvolvers();
        return;
    }

    advanceLoadState();
    const bool ready = loaded.load (std::memory_order_acquire) && canConvolve();

    for (int offset = 0; offset < n; offset += chunkSize())
    {
        const int len = juce::jmin (chunkSize(), n - offset);
        if (ready)
            convolveInto (block, offset, len);
        else
            workBuffer.clear (0, len);

        auto* x0 = block.getWritePointer (0) + offset;
        auto* x1 = block.getWritePointer (1) + offset;
        const auto* wet0 = workBuffer.getReadPointer (0);
        const auto* wet1 = workBuffer.getReadPointer (1);
        for (int i = 0; i < len; ++i)
        {
            const float m = mix.getNextValue();
            x0[i] += (wet0[i] - x0[i]) * m;
            x1[i] += (wet1[i] - x1[i]) * m;
        }
        applyLoadFade (block, offset, len);
    }
    updateReloadCountdown (n);
}

void ConvolverEngine::advanceLoadState() noexcept
{
    switch (loadState.load())
    {
        case 0:
            if (isThreadRunning())
                stopRebuild (500); // blocks the audio thread up to 500 ms: a rebuild still running
            fadeOutRamp.start();
            loadState.store (1);
            break;

        case 1:
            if (! fadeOutRamp.isRunning() && ! isThreadRunning())
            {
                resetHistories(); // sets the state to -1, so the state is set after it
                irReady.store (false);
                // Starting a thread allocates: the one exception of the audio path here. If it
                // cannot start, the old response stays and the wet signal fades back in.
                if (! startThread (juce::Thread::Priority::highest))
                    irReady.store (true);
                loadState.store (2);
            }
            break;

        case 2:
            if (irReady.load (std::memory_order_acquire) && ! isThreadRunning())
            {
                fadeInRamp.start();
                loadState.store (3);
            }
            break;

        case 3:
            if (! fadeInRamp.isRunning())
                loadState.store (-1);
            break;

        default:
            break;
    }
}

void ConvolverEngine::updateReloadCountdown (int n) noexcept
{
    int countdown = reloadCountdown.load();
    if (countdown > 0)
    {
        if (loadState.load() != -1)
            return; // paused until the running rebuild is over
        // Counts in samples, so the delay does not depend on the block size: 480 with blocks of
        // 256 goes to 224, then −32, and fires on the second block.
        countdown -= n;
        reloadCountdown.store (countdown);
    }
    if (countdown <= 0 && countdown != disarmed)
    {
        // The disarmed value keeps a used-up countdown from firing again on the next block.
        reloadCountdown.store (disarmed);
        if (isThreadRunning())
        {
            stopRebuild (1000); // blocks the audio thread up to 1 s: an edit met a running rebuild
            // Tries again after 1.5 s, 72000 samples at 48 kHz, so the edit that met the running
            // rebuild is still applied.
            reloadCountdown.store ((int) (1.5 * sampleRate.load()));
        }
        else
        {
            // The next audio call picks this up in advanceLoadState() and begins the fade-out.
            loadState.store (0);
        }
    }
}

void ConvolverEngine::resetConvolvers() noexcept
{
    if (! loaded.load())
        return;
    // A real-time caller spinning here could keep a holder on its core from ever running: the
    // audio calls' thread, or any real-time one (a host's new processing thread may reset
    // before its first block).
    if (juce::Thread::getCurrentThreadId() == audioThread.load (std::memory_order_relaxed)
        || realtimePolicyOfCaller() != SCHED_OTHER)
    {
        resetConvolversWithoutWaiting();
        return;
    }
    // The hand-over an install uses waits for a running block to end and holds the next one
    // off the convolvers until the reset is done.
    if (! beginInstall())
        return; // this engine's own thread, told to stop: the hand-over was not taken
    resetHistories();
    endInstall();
}

bool ConvolverEngine::tryResetConvolvers() noexcept
{
    if (! loaded.load())
        return true;
    bool expected = false;
    if (! installing.compare_exchange_strong (expected, true))
        return false;
    // as in beginInstall: an audio call that began before the hand-over was taken runs on
    const bool free = ! audioActive.load();
    if (free)
        resetHistories();
    endInstall();
    return free;
}

void ConvolverEngine::resetConvolversWithoutWaiting() noexcept
{
    if (! tryResetConvolvers())
        resetPending.store (true, std::memory_order_release);
}

void ConvolverEngine::carryOutPendingReset() noexcept
{
    if (resetPending.load (std::memory_order_acquire) && resetPending.exchange (false))
        resetHistories();
}

void ConvolverEngine::resetHistories() noexcept
{
    if (! loaded.load())
        return;
    clearing.store (true);
    leftConvolver->reset();
    rightConvolver->reset();
    loadState.store (-1);
    clearing.store (false);
}

void ConvolverEngine::createConvolvers()
{
    loaded.store (false);
    // The empty pair unload() built goes in; the old pair waits in its place, to be freed off
    // the audio thread by the next load, emptying or the destructor.
    if (spareLeft != nullptr && spareRight != nullptr)
    {
        leftConvolver.swap (spareLeft);
        rightConvolver.swap (spareRight);
    }
    preparedIrEmptied.store (true, std::memory_order_release); // the view then shows one silent sample
    recreateConvolvers.store (false);
    sendChangeMessage();
}

} // namespace kestrel
