#pragma once

#include "dsp/RampedValue.h"
#include "dsp/Realtime.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <memory>

namespace kestrel
{
/** Plays one recording (channel 0) as a looping or one-shot sample at the host rate, with
    linear interpolation. The whole source is decoded into memory on "FilePlaybackThread";
    the audio thread only reads decoded sources: a new one is decoded into a second buffer
    and taken over by getNextSample once it is complete, so a source that plays or decodes
    is never freed or rewritten while in use. */
class Playback : private juce::Thread
{
public:
    Playback();
    ~Playback() override; // stops the decoding thread, waiting up to 1000 ms

    /** Any thread; getNextSample applies it (pitch and the 10 ms gain ramp). */
    void setHostSampleRate (double rate) noexcept;

    /** A reader over data that must outlive it, not copied (embedded FLAC, WAV, AIFF or Ogg
        Vorbis); null when no format reads it. */
    std::unique_ptr<juce::AudioFormatReader> createReaderFor (const void* data, size_t numBytes);

    /** Replaces the source and starts decoding it. Output is silent until the decoded source
        is taken over; an unreadable or empty source keeps it silent. Waits for a previous
        decode to stop. Message or worker thread only, never the audio thread. */
    void setReader (std::unique_ptr<juce::AudioFormatReader> newReader, bool shouldLoop);

    /** The next source, or the present one if it plays, starts at a random whole position
        in [1, length − 101] (sources of 100 samples or fewer keep their position). */
    void randomiseStart() noexcept;

    /** Before setReader: the random start positions then repeat from run to run. */
    void setRandomSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

    void setGain (float newGain) noexcept; // ramped over 10 ms

    /** True once a reader has been handed over, so a caller gives each player its source once. */
    bool hasRecording() const noexcept { return recordingGiven.load (std::memory_order_acquire); }

    /** True while the last source handed over has been decoded (any thread). */
    bool isLoaded() const noexcept { return loaded.load (std::memory_order_acquire); }

    float getNextSample() noexcept KESTREL_REALTIME;

    // The audio thread's view, for its own use.
    bool isReady() const noexcept { return ready; }
    bool hasEnded() const noexcept { return ended; }
    double getReadPosition() const noexcept { return readPosition; }
    double getStep() const noexcept { return step; }

private:
    enum LoadState { idle, requested, loading, decoded, failed, finished };

    // The load state and the index of the source the audio thread plays share one atomic,
    // so taking over a decoded source and claiming the other buffer cannot interleave.
    static int pack (int state, int active) noexcept { return active * 8 + state; }
    static int stateOf (int word) noexcept { return word % 8; }
    static int activeOf (int word) noexcept { return word / 8; }

    struct Source
    {
        juce::AudioBuffer<float> samples;
        int numChannels = 0;
        int lengthInSamples = 0;
        double sampleRate = 44100.0;
        bool loop = false;
    };

    void run() override;
    bool decode (Source& source);
    void advanceLoadState() noexcept KESTREL_REALTIME;
    void takeOver (const Source& source) noexcept KESTREL_REALTIME;
    void applyHostRate (double rate) noexcept KESTREL_REALTIME;
    void pickRandomStart() noexcept KESTREL_REALTIME;

    // Audio thread
    double readPosition = 0.0;
    double step = 1.0;
    double speed = 1.0;
    double hostRate = 44100.0;
    double sourceRate = 44100.0;
    double rateRatio = 1.0;
    int numChannels = 0;
    int lengthInSamples = 0;
    const float* channel0 = nullptr;
    RampedValue gain;
    bool loop = false;
    bool ended = false;
    bool ready = false;
    juce::Random random;

    // Handed between threads
    std::atomic<int> loadWord { pack (idle, 0) };
    std::atomic<double> requestedHostRate { 44100.0 };
    std::atomic<float> gainTarget { 1.0f };
    std::atomic<bool> randomStartRequested { false };
    std::atomic<bool> loaded { false };
    std::atomic<bool> recordingGiven { false };

    // Owned by the caller of setReader and, while it runs, the decoding thread
    juce::CriticalSection sourceLock; // serialises setReader and destruction (never the audio thread)
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::array<Source, 2> sources;
    int decodeTarget = 1;
    bool requestedLoop = false;

    juce::WavAudioFormat wavFormat;
    juce::AiffAudioFormat aiffFormat;
    juce::OggVorbisAudioFormat oggFormat;
    juce::FlacAudioFormat flacFormat;
};
} // namespace kestrel
