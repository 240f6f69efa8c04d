#pragma once

#include "dsp/Convolver.h"
#include "dsp/FadeCurveSettings.h"
#include "dsp/FadeRamp.h"
#include "dsp/RampedValue.h"
#include "dsp/Realtime.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <optional>

namespace kestrel
{

/** Turns an impulse response into a pair of convolvers (one per output channel) and applies it
    to stereo blocks. Loading (decode, normalise, resample, build) runs on the caller's thread,
    which must not be the audio thread unless the caller accepts the cost; edits of pitch,
    trim and fades are rebuilt on the engine's own "ConvolverEngineParameters" thread while the
    audio side fades the wet signal out and back in.

    Hand-overs are lock-free: `busy` serialises the heavy operations, `loaded` and `irReady`
    gate the audio side, and a short handshake keeps a loader from swapping convolvers while an
    audio call is using them. Finished loads are announced with change messages. */
class ConvolverEngine : public juce::Timer, public juce::Thread, public juce::ChangeBroadcaster
{
public:
    ConvolverEngine();
    ~ConvolverEngine() override;

    //==============================================================================
    // Loading: worker, message or engine thread.

    /** Decodes WAV, AIFF, FLAC or Ogg Vorbis bytes (not copied; they must outlive the engine's
        reader) and prepares them. gain <= 0 normalises automatically. Returns false when
        the engine stayed busy, or the data is unreadable; the previous state then stays. */
    bool loadFromMemory (const void* data, size_t numBytes, double hostSampleRate, double hostBlockSize, float gain);

    /** Normalises, resamples to the host rate and installs a response as loaded; the edit
        values apply from the next rebuild. Returns false if nothing was installed. */
    bool prepare (const juce::AudioBuffer<float>& buffer, double irRate, double hostSampleRate, double hostBlockSize, float gain);

    /** Drops the response; the next audio call installs empty convolvers. */
    void unload();

    /** Stores the editor's values and arms a rebuild (ignored while nothing is loaded). */
    void setParameters (float gain, float pitch, float start, float end, float fadeIn, float fadeInCurve,
                        float fadeOut, float fadeOutCurve, bool force);

    /** The rebuild applying the edit values; normally on the engine's thread. Returns true when
        new convolvers were installed. */
    bool loadImpulseResponse();

    /** A copy of the response the convolvers hold, for the waveform view; safe during rebuilds,
        and made outside any lock an installer takes. */
    void copyPreparedIr (juce::AudioBuffer<float>& destination) const;

    //==============================================================================
    // Audio thread. The block has at least two channels; n may exceed the prepared block size.

    /** Wet signal times outputGain, faded around rebuilds. */
    void process (juce::AudioBuffer<float>& block, int n) noexcept KESTREL_REALTIME;
    /** Wet signal alone, faded around rebuilds; the dry block while nothing is loaded, and
        silence while a loaded engine's convolvers are held by a rebuild. */
    void processPost (juce::AudioBuffer<float>& block, int n) noexcept KESTREL_REALTIME;
    /** Moves the block from dry to wet by mix, faded around rebuilds. */
    void processMixed (juce::AudioBuffer<float>& block, int n, RampedValue& mix) noexcept KESTREL_REALTIME;

    /** Clears the convolver histories. Off the audio thread a running block ends first, and one
        that starts meanwhile goes on without the convolvers (silent); it waits for an installer
        that holds the hand-over. On the thread the audio calls run on (a host may reset from
        there between blocks), or on any real-time thread (a host's new processing thread, before
        its first block), it never waits: see resetConvolversWithoutWaiting. */
    void resetConvolvers() noexcept;
    /** Clears the histories now if the hand-over is free, else leaves the reset to the next
        audio call, which carries it out first. */
    void resetConvolversWithoutWaiting() noexcept KESTREL_REALTIME;
    /** The same between blocks, without waiting: false, and nothing cleared, while an
        installer, a reset or an audio call holds the hand-over; the caller tries again. */
    bool tryResetConvolvers() noexcept KESTREL_REALTIME;
    /** Replaces both convolvers by the empty pair unload() built: on the audio thread it only
        swaps pointers. */
    void createConvolvers();
    /** Carries out a pending emptying now, between blocks and off the audio thread (a prepare),
        so the next audio call has nothing to do. */
    void settlePendingEmptying();

    //==============================================================================
    static constexpr int disarmed = -9999999;
    static constexpr double notComputed = 42.42;

    std::atomic<bool> recreateConvolvers { false };
    std::atomic<int> reloadCountdown { disarmed }; // samples until the audio side starts a rebuild
    std::atomic<int> loadState { -1 };             // -1 idle, 0 requested, 1 fading out, 2 loading, 3 fading in
    std::atomic<double> progress { 10.0 };         // 0.5 … 9 while working, 10 idle; shown as progress / 10
    std::atomic<double> lastLoadMs { 0.0 };
    std::atomic<double> loadStartMs { 0.0 };
    FadeRamp fadeInRamp { 0.01f, 1.0f, 0.0f, 0 };
    FadeRamp fadeOutRamp { 0.01f, 1.0f, 0.0f, 0 };
    std::atomic<double> sampleRate { 44100.0 };
    double irSampleRate = 44100.0;
    int hostBlockSize = 0;
    int channelCount = 0;
    int irLength = 0;
    int headBlockSize = 256; // never above 256, whatever the host announces; a short response's convolvers use less
    int tailBlockSize = 512;
    RampedValue outputGain;
    double normaliseGain = 1.0;
    juce::AudioBuffer<float> sourceIr;   // the loaded, normalised response at its own rate
    juce::AudioBuffer<float> workBuffer { 2, 4096 };
    juce::AudioBuffer<float> fileBuffer;
    std::atomic<bool> loaded { false };
    std::atomic<bool> irReady { false };
    std::atomic<bool> changePending { true };
    std::unique_ptr<Convolver> leftConvolver, rightConvolver;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioFormatManager formatManager;
    juce::LagrangeInterpolator leftInterpolator, rightInterpolator;
    FadeCurveSettings fadeCurves;
    std::atomic<float> editValues[8] { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };
    std::atomic<bool> busy { false };
    std::atomic<bool> clearing { false };
    std::atomic<double> sourceSeconds { notComputed };
    std::atomic<double> preparedSeconds { notComputed };
    std::atomic<int> minimumTailBlockSize { 8192 };

private:
    void timerCallback() override {}
    void run() override;

    bool waitWhileBusy();
    /** Tells a running rebuild to stop and waits up to timeoutMs; true once it has ended. */
    bool stopRebuild (int timeoutMs) noexcept;
    bool rebuildStopped (unsigned generation) const noexcept;
    void finishLoad (bool ownsBusy) noexcept;
    void releaseAfterFailure() noexcept;
    bool loadWhileBusy (const void* data, size_t numBytes, double hostSampleRate, double hostBlockSize, float gain);
    bool rebuildWhileBusy (unsigned generation);
    bool prepareWhileBusy (const juce::AudioBuffer<float>& buffer, double irRate, double hostSampleRate,
                           double hostBlockSize, float gain);
    void resampleToHostRate (const juce::AudioBuffer<float>& source, double sourceRate,
                             juce::AudioBuffer<float>& destination, double destinationRate);
    bool install (std::unique_ptr<Convolver> left, std::unique_ptr<Convolver> right, juce::AudioBuffer<float>& prepared,
                  std::optional<unsigned> generation = {});

    void resetHistories() noexcept KESTREL_REALTIME; // inside an audio call only
    void carryOutPendingReset() noexcept KESTREL_REALTIME;
    void advanceLoadState() noexcept KESTREL_REALTIME;
    void updateReloadCountdown (int n) noexcept KESTREL_REALTIME;
    bool canConvolve() const noexcept;
    void convolveInto (const juce::AudioBuffer<float>& block, int offset, int n) noexcept KESTREL_REALTIME;
    void applyLoadFade (juce::AudioBuffer<float>& block, int offset, int n) noexcept KESTREL_REALTIME;
    int chunkSize() const noexcept { return workBuffer.getNumSamples(); }

    // Audio calls mark themselves active; an installer raises `installing` and waits for them
    // to leave, so it never swaps state under a running call. Neither side takes a lock.
    class AudioCall;
    bool beginInstall() noexcept;
    void endInstall() noexcept;
    std::atomic<bool> audioActive { false };
    std::atomic<juce::Thread::ThreadID> audioThread { nullptr }; // of the last audio call
    std::atomic<bool> resetPending { false };
    std::atomic<unsigned> rebuildGeneration { 0 }; // one more at every stop
    std::atomic<bool> installing { false };

    // The response at the host rate, as the convolvers hold it: immutable once published, so a
    // reader copies it outside the lock, which guards only the pointer (read it with copyPreparedIr()).
    using SharedIr = std::shared_ptr<const juce::AudioBuffer<float>>;
    SharedIr preparedIr;
    std::atomic<bool> preparedIrEmptied { false }; // by createConvolvers, which takes no lock
    // The empty pair unload() builds for createConvolvers; after the swap, the pair swapped out.
    std::unique_ptr<Convolver> spareLeft, spareRight;
    mutable juce::SpinLock preparedIrLock;
};

} // namespace kestrel
