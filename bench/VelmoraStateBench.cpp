// The state element's costs on the message thread, and how long each holds the callback
// lock (the audio callback waits that long at most).
#include "core/KestrelProcessor.h"
#include "core/SharedData.h"
#include "core/VelmoraParameters.h"
#include "core/VelmoraState.h"

#include <benchmark/benchmark.h>

namespace
{
juce::StringArray springModelNames()
{
    juce::StringArray names;
    const auto shared = SharedData::getSharedData();
    for (int i = 0; i < shared->modelCount; ++i)
        names.add (shared->getSpringModel (i).name);
    return names;
}

/** The 35 parameters and the state store, no audio chain. */
class StateOnlyProcessor : public KestrelProcessor
{
public:
    StateOnlyProcessor()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("In", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    {
        parameters.build (*this, VelmoraParameters::makeSpringTypeChoices (springModelNames()),
            [this] (const juce::String&, float) { parametersChanged = true; });
        juce::Random random (3);
        for (auto* p : getParameters())
            p->setValueNotifyingHost (random.nextFloat());
        lockedParameterText = "Input|Bypass";
        lockedParameters = { "Input", "Bypass" };
        presetPath = "/presets/Some Preset.qvp";
    }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void getStateInformation (juce::MemoryBlock& d) override { stateStore.getStateInformation (d); }
    void setStateInformation (const void* d, int n) override { stateStore.setStateInformation (d, n); }

    VelmoraParameters parameters;
    std::atomic<bool> editorVisible { false };
    VelmoraState stateStore { *this, editorVisible };
};
} // namespace

// Writing: the whole of createStateXml runs under the lock.
static void stateCreateXml (benchmark::State& state)
{
    StateOnlyProcessor processor;
    for (auto _ : state)
        benchmark::DoNotOptimize (processor.stateStore.createStateXml());
}
BENCHMARK (stateCreateXml)->Unit (benchmark::kMicrosecond);

// Reading: the part of a load under the lock (values and migration, no host notification).
static void stateValuesUnderLock (benchmark::State& state)
{
    StateOnlyProcessor processor;
    const auto element = processor.stateStore.createStateXml();
    for (auto _ : state)
        benchmark::DoNotOptimize (VelmoraState::valuesFor (*element, processor.getParameters(), false, processor.lockedParameters));
}
BENCHMARK (stateValuesUnderLock)->Unit (benchmark::kMicrosecond);

// A host's save and load of the whole block (parse, 35 gestures and notifications).
static void stateHostRoundTrip (benchmark::State& state)
{
    StateOnlyProcessor processor;
    juce::MemoryBlock block;
    for (auto _ : state)
    {
        processor.getStateInformation (block);
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }
}
BENCHMARK (stateHostRoundTrip)->Unit (benchmark::kMicrosecond);

// A preset saved (temporary file, rename, read back) and loaded, in the temporary folder.
static void presetSaveAndLoad (benchmark::State& state)
{
    StateOnlyProcessor processor;
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("velmora-bench-" + juce::Uuid().toString() + ".qvp");
    for (auto _ : state)
    {
        if (processor.stateStore.savePresetFile (file.getFullPathName()).isNotEmpty())
            state.SkipWithError ("preset not saved");
        processor.stateStore.loadPresetFile (file.getFullPathName());
    }
    file.deleteFile();
}
BENCHMARK (presetSaveAndLoad)->Unit (benchmark::kMicrosecond);
