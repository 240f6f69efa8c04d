/*
 * Decodes a whole recording on a background thread and plays its first channel on the audio
 * thread, one interpolated sample per call. setReader claims the buffer that is not playing and
 * starts the thread; run fills it and publishes the outcome in loadWord. getNextSample polls that
 * word through advanceLoadState and switches buffers once it reads decoded. The release stores and
 * acquire loads of loadWord make the filled buffer visible to the audio thread without a lock.
 */
#include "dsp/Playback.h"

#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace kestrel
{
namespace
{
constexpr int decodeChunk = 32768; // samples per read, so a stop request is seen quickly

// Source samples to advance per output sample: a 44100 Hz source on a 48000 Hz host at speed 1
// steps 0.91875. The floor keeps the read position moving forward.
double stepFor (double speed, double ratio) noexcept
{
    const auto s = speed * ratio;
    return s > 0.001 ? s : 0.001; // also catches NaN
}
} // namespace

Playback::Playback() : juce::Thread ("FilePlaybackThread")
{
    gain.reset (hostRate, 0.01);
    gain.setCurrentAndTargetValue (1.0f);
}

Playback::~Playback()
{
    // Waits for a setReader in progress, then stops the thread before the reader and sources that
    // decode uses are destroyed.
    const juce::ScopedLock sl (sourceLock);
    stopThread (1000);
}

void Playback::setHostSampleRate (double rate) noexcept
{
    // A rejected rate leaves the last one in force, so the division by hostRate in applyHostRate
    // never meets zero or NaN.
    if (rate > 0.0 && std::isfinite (rate))
        requestedHostRate.store (rate, std::memory_order_relaxed);
}

std::unique_ptr<juce::AudioFormatReader> Playback::createReaderFor (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    juce::AudioFormat* formats[] = { &flacFormat, &wavFormat, &aiffFormat, &oggFormat };
    for (auto* format : formats)
    {
        // The reader owns the stream; the format deletes it when it cannot read the data.
        if (auto* r = format->createReaderFor (new juce::MemoryInputStream (data, numBytes, false), true))
            return std::unique_ptr<juce::AudioFormatReader> (r);
    }
    return {};
}

void Playback::setReader (std::unique_ptr<juce::AudioFormatReader> newReader, bool shouldLoop)
{
    const juce::ScopedLock sl (sourceLock);

    // The old reader and the buffer being filled stay untouched until the decode has stopped.
    stopThread (1000);

    // Claim the buffer the audio thread does not play. While the state reads "requested" the
    // audio thread neither takes over a source nor switches buffers.
    auto word = loadWord.load (std::memory_order_acquire);
    // A failed exchange reloads word, so if the audio thread has just switched buffers, the retry
    // carries the new index and decodeTarget below is still the buffer not being played.
    while (! loadWord.compare_exchange_weak (word, pack (requested, activeOf (word)), std::memory_order_acq_rel))
    {
    }
    decodeTarget = 1 - activeOf (word);

    loaded.store (false, std::memory_order_release);
    reader = std::move (newReader);
    requestedLoop = shouldLoop;
    if (reader != nullptr)
        recordingGiven.store (true, std::memory_order_release);

    startThread (juce::Thread::Priority::highest);
}

void Playback::randomiseStart() noexcept { randomStartRequested.store (true, std::memory_order_release); }

void Playback::setGain (float newGain) noexcept { gainTarget.store (newGain, std::memory_order_relaxed); }

//==============================================================================
void Playback::run()
{
    const auto active = activeOf (loadWord.load (std::memory_order_acquire));
    loadWord.store (pack (loading, active), std::memory_order_release);

    const bool ok = decode (sources[(size_t) decodeTarget]);

    // A stopped decode stays "loading" (silent) for whoever stopped it.
    if (threadShouldExit())
        return;

    // The state first: whoever sees `loaded` also finds the source ready to take over.
    loadWord.store (pack (ok ? decoded : failed, active), std::memory_order_release);
    loaded.store (ok, std::memory_order_release);
}

bool Playback::decode (Source& source)
{
    if (reader == nullptr)
        return false;

    const auto channels = (int) reader->numChannels;
    const auto length = reader->lengthInSamples;
    const auto rate = reader->sampleRate;

    // The sample buffer and lengthInSamples count in int, so longer sources are refused; the
    // negated comparison also catches a NaN rate.
    if (channels <= 0 || length <= 0 || length > std::numeric_limits<int>::max()
        || ! (rate > 0.0) || ! std::isfinite (rate))
        return false;

    try
    {
        source.samples.setSize (channels, (int) length, false, true, false);
        source.samples.clear();

        std::vector<float*> destinations ((size_t) channels);
        for (juce::int64 start = 0; start < length; start += decodeChunk)
        {
            if (threadShouldExit())
                return false;

            // The last read is shorter: 70000 samples are read as 32768, 32768 and 4464.
            const auto n = (int) std::min<juce::int64> (decodeChunk, length - start);
            for (int c = 0; c < channels; ++c)
                destinations[(size_t) c] = source.samples.getWritePointer (c, (int) start);

            if (! reader->read (destinations.data(), channels, start, n))
                return false;
        }
    }
    catch (const std::bad_alloc&)
    {
        // a header that claims more than memory holds
        source.samples.setSize (0, 0);
        return false;
    }

    source.numChannels = channels;
    source.lengthInSamples = (int) length;
    source.sampleRate = rate;
    source.loop = requestedLoop;
    return true;
}

//==============================================================================
void Playback::applyHostRate (double rate) noexcept
{
    hostRate = rate;
    rateRatio = sourceRate / hostRate;
    step = stepFor (speed, rateRatio);
    gain.reset (rate, 0.01);
}

void Playback::takeOver (const Source& source) noexcept
{
    numChannels = source.numChannels;
    lengthInSamples = source.lengthInSamples;
    sourceRate = source.sampleRate;
    loop = source.loop;
    channel0 = source.samples.getReadPointer (0);

    rateRatio = sourceRate / hostRate;
    speed = (double) (float) speed;
    step = stepFor (speed, rateRatio);

    readPosition = 0.0;
    ended = false;
    ready = true;
}

void Playback::pickRandomStart() noexcept
{
    if (lengthInSamples > 100)
    {
        // With 1101 samples the range is 1000, so the start falls on 1 to 1000; with 101 it is 0
        // and the start is 1.
        const auto range = lengthInSamples - 101;
        readPosition = 1.0 + (range > 0 ? random.nextInt (range) : 0);
    }
}

void Playback::advanceLoadState() noexcept
{
    // Done before the switch, so a source taken over in this same call gets its step from the new
    // rate.
    const auto rate = requestedHostRate.load (std::memory_order_relaxed);
    if (rate != hostRate)
        applyHostRate (rate);

    auto word = loadWord.load (std::memory_order_acquire);
    switch (stateOf (word))
    {
        case requested:
        case loading:
            ready = false;
            break;

        case decoded:
        {
            const auto next = 1 - activeOf (word);
            if (loadWord.compare_exchange_strong (word, pack (finished, next), std::memory_order_acq_rel))
                takeOver (sources[(size_t) next]);
            else
                ready = false; // a new source was requested meanwhile
            break;
        }

        case failed:
            // The active index is kept, and ready stays false in the finished state until a later
            // source is taken over. If the exchange fails, a newer request holds the word and the
            // next call handles it.
            loadWord.compare_exchange_strong (word, pack (finished, activeOf (word)), std::memory_order_acq_rel);
            ready = false;
            break;

        default:
            break;
    }

    // A request waits here until a source is ready and is cleared as it is used; the plain load
    // spares the usual case the costlier exchange.
    if (ready && randomStartRequested.load (std::memory_order_relaxed)
        && randomStartRequested.exchange (false, std::memory_order_acquire))
        pickRandomStart();
}

float Playback::getNextSample() noexcept
{
    advanceLoadState();

    if (! ready || numChannels <= 0)
        return 0.0f;

    gain.setTarget (gainTarget.load (std::memory_order_relaxed));
    const auto g = gain.getNextValue();
    // At zero gain the read position stands still, so playback resumes where it went silent; the
    // ramp has already advanced.
    if (g <= 0.0f)
        return 0.0f;

    const auto n = lengthInSamples;
    const auto p = readPosition;
    const int i = p >= 1.0 ? (p < (double) n ? (int) p : n - 1) : 0; // NaN gives 0
    const auto f = (float) (p - i);
    auto j = i + 1;

    // With n = 1000 and p = 999.25, i is 999, f is 0.25 and j is 1000: a loop blends in sample 0,
    // while a one-shot has no neighbour and ends without moving, so later calls end here too until
    // the position is reset.
    if (j >= n)
    {
        if (! loop)
        {
            ended = true;
            return 0.0f;
        }
        j -= n;
    }
    if (loop)
        ended = false;

    readPosition = p + step;
    const auto y = (channel0[i] * (1.0f - f) + channel0[j] * f) * g;

    // A loop keeps the overshoot, so 1000.25 of 1000 becomes 0.25 and the pitch holds across the
    // seam. A one-shot returns silence in place of y on this crossing.
    if (readPosition >= (double) n)
    {
        if (! loop)
        {
            ended = true;
            return 0.0f;
        }
        readPosition -= (double) n;
        if (readPosition >= (double) n)
            readPosition = std::fmod (readPosition, (double) n); // a step longer than the source
    }
    return y;
}
} // namespace kestrel
