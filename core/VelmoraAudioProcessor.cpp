#include "VelmoraAudioProcessor.h"

#include "core/PluginIdentity.h"
#include "dsp/StereoWidth.h"
#include "dsp/TrimImpulseResponse.h"
#include "editor/VelmoraProcessorEditor.h"

#include <BinaryData.h>

#include <cmath>
#include <cstdlib>

namespace
{
constexpr int watchdogTimer = 1;
constexpr int watchdogPeriodMs = 130;
constexpr float outputLimit = 5.623413f; // +15 dB

const char* const caseSoundResources[6] = { "CaseSound0_ogg", "CaseSound1_ogg", "CaseSound2_ogg",
                                            "CaseSound3_ogg", "CaseSound4_ogg", "CaseSound5_ogg" };

// Linear gain to decibels with a floor of -100, so that a gain of 0 does not hand minus infinity
// to a filter. A gain of 1 gives 0 dB, and 0.000001 (-120 dB) gives -100.
float decibelsOrFloor (float gain) noexcept
{
    return gain > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (gain)) : -100.0f;
}

/** The seed a test or render process asked for, when the variable holds a whole number. */
std::optional<juce::int64> seedFromEnvironment()
{
    const auto* text = std::getenv (VelmoraAudioProcessor::randomSeedVariable);
    if (text == nullptr)
        return {};
    const auto value = juce::String (text).trim();
    const auto digits = value.startsWithChar ('-') ? value.substring (1) : value;
    if (digits.isEmpty() || digits.length() > 18 || ! digits.containsOnly ("0123456789"))
        return {};
    return value.getLargeIntValue();
}

/** Block views over the first n samples of both channels, for the engines' buffer calls. */
juce::AudioBuffer<float> stereoView (juce::AudioBuffer<float>& buffer, int start, int n) noexcept
{
    // Refers to the host's own channel memory without copying, so whatever the engines write lands
    // in the host buffer. The buffer must have two channels.
    return juce::AudioBuffer<float> (buffer.getArrayOfWritePointers(), 2, start, n);
}
} // namespace

VelmoraAudioProcessor::VelmoraAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , workerThread (*this)
    , notifications (juce::String (velmora::identity::name) + "News")
    , sharedData (SharedData::getSharedData())
{
    modelCount = juce::jlimit (0, 29, sharedData->modelCount);
    if (const auto seed = seedFromEnvironment())
        setRandomSeed (*seed);
    watchdogTicks = 0;
    setBypassed (false);
    loadGlobalSettings();
    lookAndFeel = std::make_unique<kestrel::KestrelLookAndFeel>();

    emphasisFilter.setType (4);
    emphasisFilter.setFrequency (2000.0);
    emphasisFilter.setQ (2.5);

    widthDelay.setDelayRampSeconds (0.01f);
    widthDelay.prepare (widthDelay.sampleRate);

    juce::StringArray modelNames;
    for (int i = 0; i < 31; ++i)
    {
        emphasisFrequencies[i] = i < modelCount ? sharedData->getSpringModel (i).emphasisFrequency : 2000.0f;
        if (i < modelCount)
            modelNames.add (sharedData->getSpringModel (i).name);
    }

    inputLowPass.mode = 0;
    inputLowPass.setCutoff (20000.0f);
    inputHighPass.mode = 2;
    inputHighPass.setCutoff (20.0f);
    drive.setModeA (2);
    drive.setModeB (2);
    drive.setCurveB (0.83f, true);
    drive.setCurveA (0.64f, true);
    drive.setBlend (0.72f);
    drive.setParallel (false);

    for (int i = 0; i < 6; ++i)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (caseSoundResources[i], size);
        if (data == nullptr || size <= 0)
            continue;
        knockReaders[i].reset (oggFormat.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));
        if (knockReaders[i] == nullptr)
            continue;
        const auto length = (int) knockReaders[i]->lengthInSamples;
        knockBuffers[i].setSize (1, length);
        knockBuffers[i].clear();
        knockReaders[i]->read (&knockBuffers[i], 0, length, 0, true, false);
    }

    springTypeChoices = VelmoraParameters::makeSpringTypeChoices (modelNames);
    parameters.build (*this, springTypeChoices, [this] (const juce::String&, float) { parametersChanged.store (true, std::memory_order_release); });

    // A preset's model swap goes through the fades of the next blocks; host state and the
    // clipboard bring the engines to the new model at once, while processing is suspended.
    stateStore.onModelReload = [this] (bool fromPreset)
    {
        // A change under way runs on and takes the preset's model at its load step or right
        // after it: starting it again from idle would let the wet signal jump back in mid-fade.
        if (fromPreset)
            return;
        // The load waits for the worker's rebuild, and the watchdog waits for the load.
        const juce::ScopedLock lock (modelChangeLock);
        if (workerThread.isThreadRunning())
            workerThread.waitForThreadToExit (5000);
        modelChangeState = 0;
        modelIndex = getTargetModel();
        engineSlot = getTargetSlot();
        takeReloadRequest(); // a new tail size goes into this rebuild, not a second one later
        rebuildEngines (modelIndex);
    };
    // Not forced: a rebuild of an unchanged response would fade the wet signal out and in
    // again on every host load during playback.
    stateStore.onHostStateLoaded = [this] { pushIrEditorParameters (getTargetSlot(), false); };
    stateStore.loadDefaultPreset();

    startTimer (watchdogTimer, watchdogPeriodMs);
    notifications.refreshNotifications();
}

VelmoraAudioProcessor::~VelmoraAudioProcessor()
{
    // The timer first: a destructor on a thread other than the message thread must not
    // meet a watchdog tick half-way through the members.
    stopTimer (watchdogTimer);
    // Stopped after the timer, because a watchdog tick can start this thread again through
    // updateModelChange.
    if (workerThread.isThreadRunning())
        workerThread.stopThread (5000);
}

//==============================================================================
int VelmoraAudioProcessor::getModelCount() const noexcept { return modelCount; }

// The index the parameter asks for, from 0 up to and including modelCount. With 23 models, 0 to 22
// are springs and 23 is "off". It can differ from modelIndex, the model now in the engines, while
// a change is under way.
int VelmoraAudioProcessor::getTargetModel() const noexcept
{
    if (parameters.springType == nullptr)
        return 0;
    return juce::jlimit (0, getModelCount(), parameters.springType->getIndex());
}

// Slot 1 holds the full response and slot 0 the shortened one, as rebuildWhileHeld fills them.
int VelmoraAudioProcessor::getTargetSlot() const noexcept
{
    return parameters.decay != nullptr && parameters.decay->get() ? 1 : 0;
}

// Unity for the "off" index, which has no record in the table.
float VelmoraAudioProcessor::modelWetGain (int m) const noexcept
{
    return m >= 0 && m < modelCount ? sharedData->models.getReference (m).wetGain : 1.0f;
}

//==============================================================================
void VelmoraAudioProcessor::loadGlobalSettings()
{
    settings.loadMakerSettings();
    const auto maker = settings.getMakerOptions();
    leftHandedMouse = maker.leftHandedMouse;
    darkTheme = maker.darkTheme;
    accelerateGui = maker.accelerateGui;

    settings.loadProductSettings();
    const auto product = settings.getProductOptions();
    // Values from the settings file are pulled into range: a stored window size of 3 becomes 2.
    windowSize = juce::jlimit (0.5, 2.0, product.windowSize);
    brightness = juce::jlimit (-0.5f, 0.5f, product.brightness);
    contrast = juce::jlimit (-0.5f, 0.5f, product.contrast);
    // At zero brightness and contrast the shared images are left as they are, which spares a
    // render pass for each new instance.
    if (brightness != 0.0f || contrast != 0.0f)
        sharedData->setBrightnessContrast (brightness, contrast, {});

    caseSoundEnabled = product.caseSound;
    // Called here from the constructor, before parameters.build, which is why setTailBlockSize
    // checks springType for null.
    setTailBlockSize (product.tailBlockSize);
    loadIrInAudioThread = product.loadIrInAudioThread;
    reduceCpuLoad = product.reduceCpuLoad;
}

// Writes the product options only; the maker settings read in loadGlobalSettings are not written
// back. The result is that of the save.
bool VelmoraAudioProcessor::saveGlobalSettings()
{
    kestrel::GlobalSettings::ProductOptions options;
    options.windowSize = juce::jlimit (0.5, 2.0, windowSize);
    options.brightness = brightness;
    options.contrast = contrast;
    options.caseSound = caseSoundEnabled;
    options.tailBlockSize = tailBlockSize;
    options.loadIrInAudioThread = loadIrInAudioThread;
    options.reduceCpuLoad = reduceCpuLoad;
    return settings.saveProductOptions (options);
}

//==============================================================================
void VelmoraAudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto hostGaveRateAndSize = newSampleRate > 0.0 && maximumExpectedSamplesPerBlock >= 1;
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    blockSize = maximumExpectedSamplesPerBlock >= 1 ? maximumExpectedSamplesPerBlock : 256;
    resizeInternalBuffers (blockSize);

    // round (0.01 fs) samples; the half sample keeps the ramp's floor() from losing one.
    const auto rampSeconds = (std::round (0.01 * sampleRate) + 0.5) / sampleRate;
    for (auto* p : parameters.inMemberOrder())
    {
        if (auto* f = dynamic_cast<kestrel::KestrelParameterFloat*> (p))
            f->resetSmoothing (sampleRate, rampSeconds);
        else if (auto* b = dynamic_cast<kestrel::KestrelParameterBool*> (p))
            b->resetSmoothing (sampleRate, rampSeconds);
    }
    eqEnableMix.setCurrentAndTargetValue (parameters.eqEnable->getValue());
    eqEnableMix.reset (sampleRate, rampSeconds);
    softClipMix.setCurrentAndTargetValue (parameters.softClip->getValue());
    softClipMix.reset (sampleRate, rampSeconds);

    kestrel::prepareFadeRamps ({ &processedFadeIn, &dryFadeIn, &processedFadeOut, &dryFadeOut }, sampleRate, 20.0);
    updateSmoothingCoefficients();
    emphasisFilter.prepare (sampleRate, 0.01f);
    inputLowPass.setSampleRate (sampleRate);
    inputHighPass.setSampleRate (sampleRate);

    compressor.setSampleRate (sampleRate);
    compressor.setRatio (0.4942);
    compressor.setAttack (10.0);
    compressor.setRelease (120.0);

    // Only a run that asked for repeatable output starts the wobble and modulation again
    // from its seed; otherwise they go on from the instance's own random state.
    if (fixedSeed)
    {
        gainWobble.random.setSeed (*fixedSeed + 0x5e11);
        for (int i = 0; i < 2; ++i)
            gainWobble.wobbleLfos[i].setRandomSeed (*fixedSeed + 0x7ab1e + i);
        modulatedDelay.rateLfo.setRandomSeed (*fixedSeed + 0x0d1a7);
    }

    circuitEq.setSampleRate (sampleRate);
    drive.prepare (sampleRate);
    gainWobble.prepare (sampleRate);
    modulatedDelay.prepare (sampleRate);
    preDelay.prepare (sampleRate);
    widthDelay.prepare (sampleRate);
    widthMix.reset (sampleRate, 0.01);
    width.reset (sampleRate, 0.01);

    const auto widthValue = parameters.stereoWidth->getValue();
    widthMix.setCurrentAndTargetValue (widthValue < 0.5f ? 0.0f : (widthValue - 0.5f) * 2.0f);
    const auto noiseValue = parameters.noise->getValue();
    noiseGain.reset (sampleRate, 0.01);
    noiseGain.setCurrentAndTargetValue (noiseValue * noiseValue);

    noiseEnvelope.setup ((int) sampleRate, 5.0, 2000.0, 1.0f);
    outputMeter.setup ((int) sampleRate, 66.0, 1550.0, 1.0f);

    knockRate = 44100.0 / sampleRate;
    for (auto& player : noisePlayers)
        if (player.hasRecording())
            player.setHostSampleRate (sampleRate);

    // Audio is stopped here, so the engines are brought to the selected model and decay
    // now, at this rate and size: a change made while the host was stopped is not lost,
    // and playback starts on a settled response.
    if (workerThread.isThreadRunning())
        workerThread.waitForThreadToExit (5000);

    if (hostGaveRateAndSize && (sampleRate != preparedSampleRate || blockSize != preparedBlockSize))
    {
        preparedSampleRate = sampleRate;
        preparedBlockSize = blockSize;
        loadBodyImpulses();
        builtModelIndex = -1;
        builtEngineSlot = -1;
    }

    takeReloadRequest(); // a tail size chosen while stopped
    modelIndex = getTargetModel();
    engineSlot = getTargetSlot();
    modelChangeState = 0;
    rebuildEngines (modelIndex);
    for (auto& engine : springEngines)
    {
        settleEngineRebuild (engine);
        engine.settlePendingEmptying(); // a model switched off while stopped: not on the first block
    }
    // The noise loop decodes on its own thread; playback starts once it has.
    if (modelIndex.load() < modelCount)
        for (int waited = 0; waited < 3000 && ! noisePlayers[modelIndex.load()].isLoaded(); waited += 2)
            juce::Thread::sleep (2);
    modelFadeOut.finish();
    modelFadeIn.finish();

    modelGain.reset (sampleRate, 0.01);
    modelGain.setCurrentAndTargetValue (modelWetGain (modelIndex));

    reset();
    applyPendingChanges();
    parametersChanged = false;
    prepared.store (true, std::memory_order_release);
}

// Nothing is freed: the engines keep their responses, so a later prepareToPlay at the same rate
// and size can skip the rebuild.
void VelmoraAudioProcessor::releaseResources() {}

void VelmoraAudioProcessor::reset()
{
    widthDelay.buffer.clear();
    widthDelay.writePosition = kestrel::FeedbackDelay::ringSize - 1;

    // A host may reset on its processing thread between blocks (VST3's setProcessing): there
    // a reset never waits for another thread, and one that cannot be done now is done first
    // thing in the next block. This covers engines that have had no audio call on that thread
    // yet; the engine itself also takes any real-time caller for the processing thread.
    const auto onAudioThread = juce::Thread::getCurrentThreadId() == audioThreadId.load (std::memory_order_relaxed);
    for (auto* engine : { &springEngines[engineSlot.load()], &hqEngine, &widthEngine })
    {
        if (onAudioThread)
            engine->resetConvolversWithoutWaiting();
        else
            engine->resetConvolvers();
    }

    // An unfinished model change carries on: restarting it from idle with the new index would
    // lose its load. Only a running fade-in starts again.
    if (modelChangeState.load() == 4)
        modelFadeIn.start();
}

//==============================================================================
void VelmoraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processHostBlock (buffer, false);
}

void VelmoraAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processHostBlock (buffer, true);
}

bool VelmoraAudioProcessor::bypassRequested() const noexcept
{
    return parameters.bypass->getValue() < 0.5f || hostBypassed.load (std::memory_order_relaxed);
}

void VelmoraAudioProcessor::processHostBlock (juce::AudioBuffer<float>& buffer, bool hostBypass) noexcept
{
    const auto ins = getTotalNumInputChannels();
    const auto outs = getTotalNumOutputChannels();
    const auto numSamples = buffer.getNumSamples();
    const auto channels = buffer.getNumChannels();

    for (auto ch = juce::jmin (ins, 2); ch < juce::jmin (outs, channels); ++ch)
        buffer.clear (ch, 0, numSamples);

    audioThreadId.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);

    // Before the first preparation the internal buffers have no storage: the input goes back.
    if (! prepared.load (std::memory_order_acquire))
        return;

    if (++blockCounter > 100)
        blockCounter = 1;

    playHead = getPlayHead();
    if (playHead != nullptr)
        if (const auto position = playHead->getPosition())
            positionInfo = *position;

    const auto hostBypassChanged = hostBypassed.exchange (hostBypass, std::memory_order_relaxed) != hostBypass;
    if (parametersChanged.exchange (false, std::memory_order_acq_rel))
        applyPendingChanges();
    else if (hostBypassChanged)
        setBypassed (bypassRequested());

    if (channels < ins || ins < 1 || ins > 2)
        return;

    // A host may send more than it announced: the chain runs on pieces of at most blockSize.
    for (int pos = 0; pos < numSamples; pos += blockSize)
    {
        const auto n = juce::jmin (blockSize, numSamples - pos);

        if (ins == 2)
        {
            auto block = stereoView (buffer, pos, n);
            processCore (block, n);
        }
        else
        {
            workBuffer.copyFrom (0, 0, buffer, 0, pos, n);
            workBuffer.copyFrom (1, 0, buffer, 0, pos, n);
            processCore (workBuffer, n);
            buffer.copyFrom (0, pos, workBuffer, 0, 0, n);
            if (outs >= 2 && channels >= 2)
                buffer.copyFrom (1, pos, workBuffer, 1, 0, n);
        }
    }
}

// The whole chain for one piece of at most blockSize samples, in place. The order of the stages is
// part of the sound, and updateModelChange must stay ahead of the spring engine so that the engine
// and fade used below match the state just reached.
void VelmoraAudioProcessor::processCore (juce::AudioBuffer<float>& block, int n) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    // A zero here tells the watchdog that audio is running, which keeps it from stepping the model
    // change at the same time.
    watchdogTicks.store (0, std::memory_order_relaxed);
    takeKnockRequest();

    auto* left = block.getWritePointer (0);
    auto* right = block.getWritePointer (1);

    // Fully bypassed: the block goes out untouched, while the meter and the equaliser are fed
    // silence so that they settle instead of holding their last values. A model change also rests,
    // since updateModelChange is not reached.
    if (bypassFadeComplete)
    {
        dryBuffer.clear (0, n);
        outputMeter.process (n, dryBuffer.getArrayOfReadPointers());
        circuitEq.processBlock (dryBuffer.getWritePointer (0), dryBuffer.getWritePointer (1), n);
        return;
    }

    // Taken ahead of the input gain, filters and drive, so none of them reaches the dry part of
    // the mix.
    for (int ch = 0; ch < 2; ++ch)
        dryBuffer.copyFrom (ch, 0, block, ch, 0, n);

    parameters.input->applySmoothedGain (left, right, n);
    inputLowPass.processStereo (left, right, n);
    inputHighPass.processStereo (left, right, n);
    drive.process (left, right, n, *parameters.drive);

    // Read once, before updateModelChange can move modelIndex, so the stages before and after the
    // spring agree within a block.
    const auto modelSelected = modelIndex.load (std::memory_order_relaxed) < modelCount;

    if (modelSelected)
    {
        compress (left, right, n);
        mixKnock (left, right, n);
        preDelay.processStereo (left, right, n);
    }

    updateModelChange();

    // The model at this table position is fed the average of both channels, with the left
    // inverted: 0.6 and 0.2 become -0.4 and 0.4. The test is on the position, so placing a model
    // ahead of it in the table would move the treatment to another one.
    if (modelIndex.load (std::memory_order_relaxed) == 18)
        for (int i = 0; i < n; ++i)
        {
            const auto t = (left[i] + right[i]) * 0.5f;
            right[i] = t;
            left[i] = -t;
        }

    springEngines[engineSlot.load (std::memory_order_relaxed)].process (block, n);

    // Read after the step above, so a fade that has just been started shapes this very block.
    // States 2 and 3 stay on the finished fade-out, which keeps the wet signal silent during the
    // load.
    const auto state = modelChangeState.load (std::memory_order_relaxed);
    if (state >= 1 && state <= 3)
        modelFadeOut.process (block, n);
    else if (state == 4)
        modelFadeIn.process (block, n);

    for (int i = 0; i < n; ++i)
    {
        const auto g = modelGain.getNextValue();
        left[i] *= g;
        right[i] *= g;
    }

    if (modelSelected)
    {
        // Noise joins after the spring, the model fade and the model gain, so none of these
        // affects it; the high-quality, width and emphasis stages do.
        mixNoise (left, right, n);
        if (parameters.hq->get())
            runHighQuality (block, n);
        widthEngine.processMixed (block, n, widthMix);
        kestrel::processStereoWidth (width, left, right, n);
        // Only the right channel is delayed; the offset between the sides adds to the width.
        widthDelay.processMono (right, n);
        emphasisFilter.process (left, right, n);

        // Inverts the wet signal alone, before the mix, so it changes how wet and dry add up.
        if (parameters.phaseInvert->get())
            block.applyGain (0, n, -1.0f);
    }

    // True puts the equaliser on the wet signal only, false on the finished mix. The value is held
    // for the block, so a switch in the middle cannot run the equaliser twice or skip it.
    const auto eqBeforeMix = parameters.eqMode->get();
    if (eqBeforeMix)
        runEqualiser (left, right, n);

    const auto* dryLeft = dryBuffer.getReadPointer (0);
    const auto* dryRight = dryBuffer.getReadPointer (1);
    for (int i = 0; i < n; ++i)
    {
        const auto w = parameters.wet->getNextSmoothedValue();
        const auto d = parameters.dry->getNextSmoothedValue();
        left[i] = d * dryLeft[i] + w * left[i];
        right[i] = d * dryRight[i] + w * right[i];
    }

    if (! eqBeforeMix)
        runEqualiser (left, right, n);

    // Metered before the clip, so levels above the limit still show.
    outputMeter.process (n, block.getArrayOfReadPointers());

    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::clip (block.getWritePointer (ch), block.getReadPointer (ch), -outputLimit,
                                           outputLimit, n);

    applyBypassCrossFade (block, n);
}

void VelmoraAudioProcessor::compress (float* left, float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        compressor.processStereoSample (left + i, right + i);
}

// Adds one noise signal to both channels. The player follows the requested model, not the loaded
// one, so the noise changes as soon as the parameter does, ahead of the spring's fade.
void VelmoraAudioProcessor::mixNoise (float* left, float* right, int n) noexcept
{
    auto& player = noisePlayers[juce::jmin (getTargetModel(), 29)];
    const auto followEnvelope = parameters.noiseEnvelope->get();
    for (int i = 0; i < n; ++i)
    {
        auto y = player.getNextSample();
        // The envelope is fed the wet sum before this sample's noise is added, so the noise does
        // not drive its own level.
        if (followEnvelope)
            y *= noiseEnvelope.processSample (left[i] + right[i]) * 2.0f;
        const auto g = noiseGain.getNextValue();
        left[i] += y * g;
        right[i] += y * g;
    }
}

// An extra colouring of the wet signal: gain wobble, a soft saturation, a modulated delay and a
// further convolution, in that order.
void VelmoraAudioProcessor::runHighQuality (juce::AudioBuffer<float>& block, int n) noexcept
{
    auto* left = block.getWritePointer (0);
    auto* right = block.getWritePointer (1);
    gainWobble.process (left, right, n);

    constexpr auto tanhOfTenth = 0.0996679946f;
    for (auto* x : { left, right })
        for (int i = 0; i < n; ++i)
            x[i] = (x[i] + 0.35f * (std::tanh (0.9f * x[i]) / tanhOfTenth - x[i])) * 0.2356f;

    for (int i = 0; i < n; ++i)
        modulatedDelay.processSample (left + i, right + i);

    hqEngine.processPost (block, n);
}

// The equaliser runs even when switched off, so that eqEnableMix can ramp the effect out instead
// of cutting it. The soft clip has no such tail: it stops as soon as the equaliser is disabled.
void VelmoraAudioProcessor::runEqualiser (float* left, float* right, int n) noexcept
{
    eqEnableMix.setTarget (parameters.eqEnable->getValue());
    circuitEq.process (left, right, n, eqEnableMix);
    softClipMix.setTarget (parameters.softClip->getValue());
    if (parameters.eqEnable->get())
        kestrel::CircuitEq::softClip (left, right, n, softClipMix);
}

void VelmoraAudioProcessor::setRandomSeed (juce::int64 seed)
{
    fixedSeed = seed;
    knockRandom.setSeed (seed + 0x6b6e6f636b);
}

//==============================================================================
void VelmoraAudioProcessor::playCaseSound()
{
    knockSequence = (knockSequence + 1) % 6;
    knockRequestOffset.store ((double) knockRandom.nextFloat() * 0.5, std::memory_order_relaxed);
    knockRequestIndex.store (knockSequence, std::memory_order_release);
}

// Swapping in -1 takes each request just once. A new one restarts the playback from the beginning,
// even if a sound is still running.
void VelmoraAudioProcessor::takeKnockRequest() noexcept
{
    const auto index = knockRequestIndex.exchange (-1, std::memory_order_acquire);
    if (index < 0)
        return;
    knockIndex = index;
    knockOffset = knockRequestOffset.load (std::memory_order_relaxed);
    knockPosition = 0.0;
    knockPlaying.store (true, std::memory_order_release);
}

void VelmoraAudioProcessor::mixKnock (float* left, float* right, int n) noexcept
{
    if (! knockPlaying.load (std::memory_order_acquire))
        return;

    const auto& buffer = knockBuffers[knockIndex];
    const auto length = buffer.getNumSamples();
    const auto* samples = buffer.getReadPointer (0);
    // The random offset also speeds up playback, so quicker knocks are quieter: offset 0 gives
    // 0.49, and values near 0.5 come close to 0.24.
    const auto level = (float) (0.49 - 0.5 * knockOffset);

    for (int i = 0; i < n; ++i)
    {
        // Linear interpolation between neighbours: position 10.25 takes a quarter of sample 11 and
        // three quarters of sample 10. The test below stops before whole + 1 runs past the end.
        const auto whole = (int) knockPosition;
        const auto f = (float) (knockPosition - whole);
        if (whole + 1 >= length)
        {
            knockPlaying.store (false, std::memory_order_release);
            return;
        }
        const auto v = (f * samples[whole + 1] + (1.0f - f) * samples[whole]) * level;
        left[i] += v;
        right[i] += v;
        // At 44100 Hz with an offset of 0.25 the position moves 1.25 samples at a time, giving a
        // shorter and higher knock.
        knockPosition += knockOffset + knockRate;
        if (knockPosition >= length)
        {
            knockPlaying.store (false, std::memory_order_release);
            return;
        }
    }
}

//==============================================================================
void VelmoraAudioProcessor::applyPendingChanges() noexcept
{
    const auto& p = parameters;

    emphasisFilter.setFrequency (juce::jmax (1.0f, emphasisFrequencies[juce::jlimit (0, 30, modelIndex.load())]));
    emphasisFilter.setGainDb (decibelsOrFloor (p.emphasis->get()));

    inputLowPass.setCutoff (p.inputLowPass->get());
    inputHighPass.setCutoff (p.inputHighPass->get());

    const auto compressAmount = p.compress->getValue();
    compressor.setThreshold (-50.0 * compressAmount);
    compressor.makeupGain.setTarget (1.0f + 2.0f * compressAmount * compressAmount);

    const auto widthValue = p.stereoWidth->getValue();
    width.setTarget (widthValue);
    if (widthValue < 0.5f)
    {
        widthMix.setTarget (0.0f);
        widthDelay.setDelaySamples (0.0f);
    }
    else
    {
        const auto w = (widthValue - 0.5f) * 2.0f;
        widthMix.setTarget (w);
        widthDelay.setDelaySamples ((float) (w * 0.018 * sampleRate));
    }

    preDelay.setDelaySamples ((float) (p.preDelay->getValue() * 0.2 * sampleRate));

    circuitEq.setBassFrequency (p.bassFrequency->get());
    circuitEq.setMidFrequency (p.midFrequency->get());
    circuitEq.setTrebleFrequency (p.trebleFrequency->get());
    circuitEq.setBassGain (decibelsOrFloor (p.bassGain->get()));
    circuitEq.setMidGain (decibelsOrFloor (p.midGain->get()));
    circuitEq.setTrebleGain (decibelsOrFloor (p.trebleGain->get()));
    circuitEq.setMidQ (0.5f * std::pow (4.0f, p.midQ->getValue()));

    const auto noiseValue = p.noise->getValue();
    noiseGain.setTarget (noiseValue * noiseValue);

    if (modelCount > 0 && sharedData->driveSettings.size() > getTargetModel())
        drive.applySettings (sharedData->driveSettings.getReference (getTargetModel()));

    pushIrEditorParameters (engineSlot.load(), false);
    setBypassed (bypassRequested());
}

// Sends the response editor's values to one engine. Without force, values that match what a loaded
// engine already holds are dropped, because passing them on would arm a rebuild.
void VelmoraAudioProcessor::pushIrEditorParameters (int slot, bool force) noexcept
{
    const auto& p = parameters;
    auto& engine = springEngines[juce::jlimit (0, 1, slot)];
    const auto start = p.irStart->getValue();
    const auto on = p.irEditorEnable->get();
    // With the editor off, neutral values go out, so the whole response is used without fades. The
    // start is squared for finer control near the beginning: 0.5 becomes 0.25.
    const float values[8] = { 1.0f,
                              on ? p.irPitch->getValue() : 0.5f,
                              on ? start * start : 0.0f,
                              on ? p.irEnd->getValue() : 1.0f,
                              on ? p.irFadeIn->getValue() : 0.0f,
                              on ? p.irFadeInCurve->getValue() : 0.5f,
                              on ? p.irFadeOut->getValue() : 1.0f,
                              on ? p.irFadeOutCurve->getValue() : 0.5f };

    // A host that hands values back through its own number format (LV2 ports) may move them by
    // a rounding step; that is not an edit, and must not cost a fade-out and rebuild.
    if (! force && engine.loaded.load())
    {
        bool same = true;
        for (int i = 0; i < 8; ++i)
            same = same && std::abs (engine.editValues[i].load() - values[i]) < 1.0e-6f;
        if (same)
            return;
    }
    engine.setParameters (values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7], force);
}

bool VelmoraAudioProcessor::modelChangeDue() const noexcept
{
    return modelChangeState.load() != 0 || getTargetModel() != modelIndex.load() || getTargetSlot() != engineSlot.load()
           || reloadRequested.load (std::memory_order_acquire);
}

void VelmoraAudioProcessor::takeReloadRequest() noexcept
{
    if (reloadRequested.exchange (false))
    {
        builtModelIndex = -1;
        builtEngineSlot = -1;
    }
}

void VelmoraAudioProcessor::updateModelChange() noexcept
{
    const auto target = getTargetModel();
    const auto slot = getTargetSlot();
    const auto state = modelChangeState.load();

    if (! modelChangeDue())
        return;

    auto& engine = springEngines[engineSlot.load()];
    const auto workerRunning = workerThread.isThreadRunning();

    switch (state)
    {
        case 0:
            if (! engine.busy.load() && ! workerRunning)
            {
                modelFadeOut.start();
                modelChangeState = 1;
            }
            break;

        case 1:
            if (! modelFadeOut.isRunning() && ! engine.busy.load() && ! engine.clearing.load() && ! workerRunning)
            {
                // never waits here, on the audio thread: a held hand-over means the next block
                if (! engine.tryResetConvolvers())
                    break;
                modelChangeState = 2;
            }
            break;

        case 2:
            takeReloadRequest(); // the same model again, at the new tail size
            modelIndex = target;
            engineSlot = slot;
            springEngines[slot].loaded = false;
            if (loadIrInAudioThread.load())
            {
                if (! tryRebuildEngines (target))
                    break; // another rebuild holds the engines: try again next block
            }
            else if (! workerThread.startThread())
            {
                break;
            }
            modelChangeState = 3;
            break;

        case 3:
            if (! springEngines[engineSlot.load()].busy.load() && ! workerRunning)
            {
                // The new model's gain while its wet signal is still silent.
                modelGain.setCurrentAndTargetValue (modelWetGain (modelIndex.load()));
                parametersChanged = true; // the emphasis frequency of the new model
                modelFadeIn.start();
                modelChangeState = 4;
            }
            break;

        case 4:
            if (! modelFadeIn.isRunning())
                modelChangeState = 0;
            break;

        default:
            modelChangeState = 0;
            break;
    }
}

// Takes the flag that lets one thread at a time rebuild the engines. With wait it polls every 2
// ms; without, it gives up at once, as the audio thread needs. The holder must store false
// afterwards and must not ask again while holding it, as it would then wait for itself.
bool VelmoraAudioProcessor::beginRebuild (bool wait)
{
    while (rebuildRunning.exchange (true, std::memory_order_acquire))
    {
        if (! wait)
            return false;
        juce::Thread::sleep (2);
    }
    return true;
}

namespace
{
/** Ends a rebuild on every way out, an exception included; one that did not finish leaves no
    model recorded as built, so the next rebuild loads it again. */
struct RebuildRelease
{
    std::atomic<bool>& running;
    std::atomic<int>& builtModel;
    std::atomic<int>& builtSlot;
    bool finished = false;

    ~RebuildRelease()
    {
        if (! finished)
        {
            builtModel = -1;
            builtSlot = -1;
        }
        running.store (false, std::memory_order_release);
    }
};
} // namespace

void VelmoraAudioProcessor::rebuildEngines (int m)
{
    beginRebuild (true);
    RebuildRelease release { rebuildRunning, builtModelIndex, builtEngineSlot };
    rebuildWhileHeld (m);
    release.finished = true;
}

bool VelmoraAudioProcessor::tryRebuildEngines (int m)
{
    if (! beginRebuild (false))
        return false;
    RebuildRelease release { rebuildRunning, builtModelIndex, builtEngineSlot };
    rebuildWhileHeld (m);
    release.finished = true;
    return true;
}

void VelmoraAudioProcessor::rebuildWhileHeld (int m)
{
    const auto slot = engineSlot.load();

    // The engine may have been emptied for a model switch since the last build of (m, slot).
    if (m == builtModelIndex.load() && slot == builtEngineSlot.load()
        && (m >= modelCount || springEngines[slot].loaded.load()))
        return;
    builtModelIndex = m;
    builtEngineSlot = slot;

    if (m >= modelCount)
    {
        springEngines[0].unload();
        springEngines[1].unload();
        return;
    }

    const auto& model = sharedData->models.getReference (m);
    auto& shortEngine = springEngines[0];
    auto& longEngine = springEngines[1];
    longEngine.loadFromMemory (model.impulseResponseData, (size_t) model.impulseResponseSize, sampleRate, blockSize, -1.0f);

    juce::AudioBuffer<float> longResponse;
    longEngine.copyPreparedIr (longResponse);
    if (longResponse.getNumSamples() > 0)
    {
        const auto trimmed = kestrel::trimImpulseResponse (longResponse, 0.0, model.shortLength, 0.0, 0.5,
                                                           model.shortFadeOut, model.shortFadeOutCurve);
        shortEngine.prepare (trimmed, sampleRate, sampleRate, blockSize, -1.0f);
    }

    auto& player = noisePlayers[m];
    if (! player.hasRecording())
    {
        player.setHostSampleRate (sampleRate);
        if (fixedSeed)
            player.setRandomSeed (*fixedSeed + 0x4e015e + m);
        player.setReader (player.createReaderFor (model.noiseData, (size_t) model.noiseSize), true);
        player.randomiseStart();
        player.setGain (1.0f);
    }

    pushIrEditorParameters (slot, true);
    // The edit values are applied here, while the model fade holds the engine silent,
    // instead of by a second fade-out and fade-in of the engine's own once audio resumes.
    settleEngineRebuild (springEngines[slot]);
}

// Runs the armed rebuild on the calling thread, so it belongs where the engine is silent or no
// audio runs. Without an armed edit or a loaded response it does nothing.
void VelmoraAudioProcessor::settleEngineRebuild (kestrel::ConvolverEngine& engine)
{
    // An armed edit rebuild, done here and now instead of by the audio side after a fade.
    if (engine.reloadCountdown.load() == kestrel::ConvolverEngine::disarmed || ! engine.loaded.load())
        return;
    // Disarmed before the load, so the audio side does not start the same rebuild as well.
    engine.reloadCountdown = kestrel::ConvolverEngine::disarmed;
    engine.loadImpulseResponse();
    engine.loadState = -1;
}

void VelmoraAudioProcessor::setTailBlockSize (int size)
{
    tailBlockSize = size;
    const auto minimumTail = size < 1 ? 8192 : size;
    const auto changed = springEngines[0].minimumTailBlockSize.exchange (minimumTail) != minimumTail;
    springEngines[1].minimumTailBlockSize = minimumTail;

    // Not yet during construction, and not for the size in use, whose reload would only be a
    // wet gap. A model in use reloads at the new size through the model change's fades:
    // cleared and rebuilt here and now, its tails would stop with a click and the engine,
    // unloaded meanwhile, would pass its input to the wet path. A model still built while
    // "off" is selected is asked too, so that it is not kept at the old size if it comes
    // back before the switch to "off" has been carried out.
    if (parameters.springType != nullptr && changed
        && (getTargetModel() < modelCount || modelIndex.load() < modelCount))
        reloadRequested.store (true, std::memory_order_release);
}

// Sets the length of the model fades and puts both at their starting points. A full fade at 44100
// Hz takes about 1058 samples, or 15435 with reduced CPU load. As the gains are reset too, a call
// during a fade would make the level jump.
void VelmoraAudioProcessor::updateSmoothingCoefficients() noexcept
{
    const auto seconds = reduceCpuLoad.load() ? 0.35 : 0.024;
    const auto step = (float) (1.0 / (sampleRate * seconds));
    modelFadeIn.step = step;
    modelFadeIn.fadingOut = 0;
    modelFadeIn.gain = modelFadeIn.floor;
    modelFadeOut.step = step;
    modelFadeOut.fadingOut = 1;
    modelFadeOut.gain = 1.0f;
}

// The body responses do not depend on the model, so they are reloaded only when the rate or block
// size changes.
void VelmoraAudioProcessor::loadBodyImpulses()
{
    int size = 0;
    if (const auto* data = BinaryData::getNamedResource ("BodyHighQuality_wav", size))
        hqEngine.loadFromMemory (data, (size_t) size, sampleRate, blockSize, -1.0f);
    if (const auto* data = BinaryData::getNamedResource ("BodyWidth_wav", size))
        widthEngine.loadFromMemory (data, (size_t) size, sampleRate, blockSize, -1.0f);
}

//==============================================================================
void VelmoraAudioProcessor::timerCallback (int timerID)
{
    if (timerID == watchdogTimer)
        watchdog();
}

void VelmoraAudioProcessor::watchdog()
{
    // Before the first preparation there is no rate to load anything at.
    if (! prepared.load())
        return;

    if (watchdogTicks.load() > 10)
    {
        // A host may be loading state on a thread of its own: its rebuild goes first.
        const juce::ScopedLock lock (modelChangeLock);
        applyPendingChanges();

        // No audio runs, so nothing is heard of the fades: they end at once and the
        // sequence goes as far as it can (the load itself runs on the worker).
        for (int step = 0; step < 6 && modelChangeDue(); ++step)
        {
            modelFadeOut.finish();
            modelFadeIn.finish();
            const auto before = modelChangeState.load();
            updateModelChange();
            if (modelChangeState.load() == before)
                break;
        }

        const auto slot = getTargetSlot();
        auto& engine = springEngines[slot];
        if (! engine.busy.load())
        {
            pushIrEditorParameters (slot, false);
            if (engine.reloadCountdown.load() != kestrel::ConvolverEngine::disarmed && engine.loaded.load())
            {
                // Should audio resume during the rebuild, the engine holds its wet signal at
                // silence and fades the new response in, instead of passing the dry signal.
                engine.fadeOutRamp.finish();
                engine.loadState = 2;
                settleEngineRebuild (engine);
                engine.loadState = 2;
            }
        }

        // While a model change is under way the watchdog keeps stepping it every tick.
        watchdogTicks = modelChangeState.load() != 0 ? 10 : -30;
    }
    watchdogTicks += 1;
}

//==============================================================================
juce::AudioProcessorEditor* VelmoraAudioProcessor::createEditor()
{
    // The host side takes ownership of the editor and deletes it.
    return new VelmoraProcessorEditor (*this);
}

void VelmoraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    stateStore.getStateInformation (destData);
}

void VelmoraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A state that brings another model comes back through onModelReload, so this call can block
    // until the engines are rebuilt.
    stateStore.setStateInformation (data, sizeInBytes);
}
