/*
 * Stands in for the full processor in tests of saving and loading state. Its constructor builds
 * the parameters, hooks recorders into the state store and then, unless told not to, loads the
 * default preset; the host's state calls go straight to that store. Tests read the outcome from
 * the public members, while the audio methods do nothing.
 */
#pragma once

#include "core/KestrelProcessor.h"
#include "core/SharedData.h"
#include "core/VelmoraParameters.h"
#include "core/VelmoraState.h"

#include <vector>

/** The processor base with the plug-in's 35 parameters and its state, without the audio
    chain: the state's hooks only record that they ran. */
class StateTestProcessor : public KestrelProcessor
{
public:
    /* The base juce::AudioProcessor is initialised here because it is a virtual base, which the
       most derived class has to construct. */
    explicit StateTestProcessor (bool loadInitPreset = true)
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("In", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    {
        parameters.build (*this, VelmoraParameters::makeSpringTypeChoices (springModelNames()),
            [this] (const juce::String&, float) { parametersChanged = true; });
        stateStore.onModelReload = [this] (bool fromPreset)
        {
            modelReloads.push_back (fromPreset);
            /* Sampled inside the callback, as the suspension may be over once the load returns. It
               keeps the value of the latest reload only. */
            suspendedDuringReload = isSuspended();
        };
        stateStore.onHostStateLoaded = [this] { ++hostStateLoads; };
        /* Comes after the parameters and hooks are in place, so whatever hooks this load triggers
           are already in the records when a test starts. */
        if (loadInitPreset)
            stateStore.loadDefaultPreset();
    }

    /** The model names of the spring-model table, read once. */
    static juce::StringArray springModelNames()
    {
        static const juce::StringArray names = []
        {
            juce::StringArray n;
            const auto shared = SharedData::getSharedData();
            for (int i = 0; i < shared->modelCount; ++i)
                n.add (shared->getSpringModel (i).name);
            return n;
        }();
        return names;
    }

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void getStateInformation (juce::MemoryBlock& destData) override { stateStore.getStateInformation (destData); }
    void setStateInformation (const void* data, int sizeInBytes) override { stateStore.setStateInformation (data, sizeInBytes); }

    /* Finds the first parameter whose name matches exactly, or null. The 1024 is the longest name
       asked for, so that names are not cut short before the comparison. */
    juce::AudioProcessorParameter* byName (const juce::String& name) const
    {
        for (auto* p : getParameters())
            if (p->getName (1024) == name)
                return p;
        return nullptr;
    }

    /** Every parameter's normalised value, in host order. */
    std::vector<float> values() const
    {
        std::vector<float> v;
        for (auto* p : getParameters())
            v.push_back (p->getValue());
        return v;
    }

    VelmoraParameters parameters;
    std::atomic<bool> editorVisible { false };
    /* Takes references to the processor and to editorVisible, so it is declared after that flag
       and destroyed before it. */
    VelmoraState stateStore { *this, editorVisible };
    /* One entry per reload, in order, holding the fromPreset flag it was called with. */
    std::vector<bool> modelReloads;
    bool suspendedDuringReload = false;
    int hostStateLoads = 0;
};
