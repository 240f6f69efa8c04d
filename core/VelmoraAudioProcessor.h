#pragma once

#include "core/KestrelProcessor.h"
#include "core/PluginNotifications.h"
#include "core/SharedData.h"
#include "core/VelmoraParameters.h"
#include "core/VelmoraState.h"
#include "core/VelmoraThread.h"
#include "dsp/BiquadFilter.h"
#include "dsp/CircuitEq.h"
#include "dsp/ConvolverEngine.h"
#include "dsp/DriveStage.h"
#include "dsp/FadeRamp.h"
#include "dsp/FeedbackDelay.h"
#include "dsp/GainWobble.h"
#include "dsp/LevelFollower.h"
#include "dsp/ModulatedDelay.h"
#include "dsp/Playback.h"
#include "dsp/RampedValue.h"
#include "dsp/SimpleComp.h"
#include "dsp/SvfFilter.h"
#include "widgets/KestrelLookAndFeel.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <optional>

/** The plug-in's processor: the whole spring-reverb chain, its 35 parameters, the worker
    thread that loads spring models and the watchdog (timer 1) that keeps parameter changes
    and model changes going while the host sends no audio. Mono or stereo in, mono or stereo
    out (1→1, 1→2, 2→2); every DSP object is held by value. */
class VelmoraAudioProcessor : public KestrelProcessor, public juce::MultiTimer
{
public:
    VelmoraAudioProcessor();
    ~VelmoraAudioProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    /** The host's own bypass (the VST3 wrapper's parameter, LV2's enabled port, VST2's
        effSetBypass): the same cross-fade and pass-through as "Bypass", whose value stays. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override { return std::numeric_limits<double>::infinity(); }
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Timer 1 is the watchdog; other ids do nothing. */
    void timerCallback (int timerID) override;

    /** The whole effect on one stereo block of n samples, in place; n is at most blockSize. */
    void processCore (juce::AudioBuffer<float>& block, int n) noexcept KESTREL_REALTIME;

    /** Parameters to DSP settings. Audio thread, or the message thread while no audio runs. */
    void applyPendingChanges() noexcept KESTREL_REALTIME;
    /** One step of the model-change sequence (idle, fade-out, clear, load, fade-in). */
    void updateModelChange() noexcept KESTREL_REALTIME;
    /** Loads model m into both spring engines and its noise loop; model count or more unloads
        them. One rebuild at a time: a caller waits for a running one to end. Never the audio
        thread, unless "LoadIRinAudioThread" is on (see tryRebuildEngines). */
    void rebuildEngines (int m);
    /** As rebuildEngines, but gives up at once (false) while another rebuild runs. */
    bool tryRebuildEngines (int m);
    void pushIrEditorParameters (int slot, bool force) noexcept;
    /** size < 1 means automatic (8192). A selected model then reloads at a new size through
        the model change's fade-out, load and fade-in (stepped by the watchdog while no audio
        runs, or done by the next prepareToPlay or host-state rebuild); the size in use
        reloads nothing. */
    void setTailBlockSize (int size);
    /** The model fade length: 0.35 s with "ReduceCPUload", else 24 ms. */
    void updateSmoothingCoefficients() noexcept;
    void loadBodyImpulses();

    void loadGlobalSettings();
    bool saveGlobalSettings();

    /** Message thread: the next case sound at a random pitch, mixed in from the next block. */
    void playCaseSound();

    /** For repeatable runs only (tests, offline renders): every random generator of this
        instance starts from `seed`, and the wobble and modulation start again from it at each
        preparation, so two instances given the same seed render the same samples. Without
        it (the plug-in in a host) each instance seeds itself at random. Call before
        prepareToPlay, on the message thread. A whole number in the environment variable
        randomSeedVariable does the same for every instance a process builds. */
    void setRandomSeed (juce::int64 seed);
    static constexpr const char* randomSeedVariable = "VELMORA_RANDOM_SEED";

    int getModelCount() const noexcept;
    /** round("Spring Type") within [0, model count]; the count means no model. */
    int getTargetModel() const noexcept;
    /** The "Decay" slot: 1 "Long", 0 "Short". */
    int getTargetSlot() const noexcept;

    /** The 35 parameters in member order; the framework owns the objects. */
    VelmoraParameters parameters;
    juce::StringArray springTypeChoices;
    kestrel::RampedValue modelGain; // the loaded model's wet gain
    VelmoraThread workerThread;
    kestrel::ConvolverEngine springEngines[2]; // 0 "Short", 1 "Long"
    // Read by the worker and the editor; written by the audio thread (and the watchdog).
    std::atomic<int> modelIndex { 0 };
    std::atomic<int> builtModelIndex { -1 };
    std::atomic<int> builtEngineSlot { -1 };
    std::atomic<int> engineSlot { 0 };
    kestrel::FadeRamp modelFadeIn { 0.01f, 1.0f, 0.0f, 0 };
    kestrel::FadeRamp modelFadeOut { 0.01f, 1.0f, 0.0f, 1 };
    std::atomic<int> modelChangeState { 0 }; // 0 idle, 1 fading out, 2 clearing, 3 loading, 4 fading in
    std::atomic<bool> loadIrInAudioThread { false };
    std::atomic<bool> reduceCpuLoad { false };
    kestrel::BiquadFilter emphasisFilter;
    float emphasisFrequencies[31] {};
    kestrel::FeedbackDelay preDelay;
    kestrel::CircuitEq circuitEq;
    kestrel::DriveStage drive;
    kestrel::ConvolverEngine widthEngine;
    kestrel::RampedValue widthMix;
    kestrel::RampedValue width;
    kestrel::FeedbackDelay widthDelay; // the right channel only
    kestrel::SvfFilter inputLowPass;
    kestrel::SvfFilter inputHighPass;
    kestrel::ModulatedDelay modulatedDelay;
    kestrel::GainWobble gainWobble;
    kestrel::ConvolverEngine hqEngine;
    kestrel::Playback noisePlayers[30]; // one per model index
    kestrel::RampedValue noiseGain;
    kestrel::LevelFollower noiseEnvelope;
    kestrel::LevelFollower outputMeter; // the editor reads getLevel() × meterGain
    float meterGain = 2.0f;
    chunkware_simple::SimpleComp compressor;
    std::atomic<bool> caseSoundEnabled { true };
    std::atomic<bool> knockPlaying { false };
    juce::AudioBuffer<float> knockBuffers[6];
    double knockRate = 1.0;     // 44100 / host rate
    double knockOffset = 1.0;   // extra step and level reduction of the knock playing
    double knockPosition = 0.0; // in samples
    std::unique_ptr<juce::AudioFormatReader> knockReaders[6];
    int knockIndex = 0; // audio thread: the sound playing
    juce::WavAudioFormat wavFormat;
    juce::OggVorbisAudioFormat oggFormat;
    std::atomic<bool> irEditorVisible { false }; // the editor's, and any thread's that loads state
    /** Host state, preset files and the clipboard (loadPresetFile, savePresetFile, copy and paste). */
    VelmoraState stateStore { *this, irEditorVisible };
    std::atomic<int> tailBlockSize { 0 }; // 0: automatic
    kestrel::PluginNotifications notifications;
    std::unique_ptr<kestrel::KestrelLookAndFeel> lookAndFeel; // installed by the editor
    std::shared_ptr<SharedData> sharedData;
    std::atomic<int> watchdogTicks { 0 };

    // Smoothed switch values for the equaliser's and soft clip's own cross-fades.
    kestrel::RampedValue eqEnableMix;
    kestrel::RampedValue softClipMix;

private:
    void watchdog();
    void processHostBlock (juce::AudioBuffer<float>& buffer, bool hostBypass) noexcept KESTREL_REALTIME;
    /** "Bypass" below 0.5, or the host's own bypass. */
    bool bypassRequested() const noexcept;
    /** A sequence under way, a new model or slot, or a reload asked for. */
    bool modelChangeDue() const noexcept KESTREL_REALTIME;
    /** A reload asked for marks no model as built, so the next rebuild loads it again. */
    void takeReloadRequest() noexcept KESTREL_REALTIME;
    bool beginRebuild (bool wait);
    void rebuildWhileHeld (int m);
    void settleEngineRebuild (kestrel::ConvolverEngine& engine);
    void compress (float* left, float* right, int n) noexcept KESTREL_REALTIME;
    void mixNoise (float* left, float* right, int n) noexcept KESTREL_REALTIME;
    void runHighQuality (juce::AudioBuffer<float>& block, int n) noexcept KESTREL_REALTIME;
    void takeKnockRequest() noexcept KESTREL_REALTIME;
    void mixKnock (float* left, float* right, int n) noexcept KESTREL_REALTIME;
    void runEqualiser (float* left, float* right, int n) noexcept KESTREL_REALTIME;
    float modelWetGain (int m) const noexcept;

    int modelCount = 0; // of sharedData, kept here for the audio thread
    std::atomic<bool> prepared { false };
    std::atomic<bool> hostBypassed { false }; // written by the audio thread, read by the watchdog too
    std::atomic<juce::Thread::ThreadID> audioThreadId { nullptr }; // of the last block
    std::atomic<bool> rebuildRunning { false }; // one rebuildEngines at a time
    std::atomic<bool> reloadRequested { false }; // a new tail size for the model in use
    // Held by a host-state load and by the watchdog's steps, so neither meets the other's
    // model change half-way. Never the audio thread.
    juce::CriticalSection modelChangeLock;
    // A case sound asked for by the editor: index and offset, taken by the audio thread.
    std::atomic<int> knockRequestIndex { -1 };
    std::atomic<double> knockRequestOffset { 0.0 };
    int knockSequence = 0; // message thread: the last sound asked for, so each click takes the next
    juce::Random knockRandom;
    std::optional<juce::int64> fixedSeed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoraAudioProcessor)
};
