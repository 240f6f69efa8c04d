#pragma once

#include "dsp/Realtime.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <memory>
#include <vector>

/** Stands between an LV2 host and the framework's LV2 instance so that the host learns every
    parameter's value. The framework's wrapper sends a patch:Set only for a change made while
    it listens, and ignores patch:Get, so a host would show 0 for every control of a fresh
    instance. This reports every value after instantiation and after each state restore
    (host state and presets), and the values a patch:Get asks for, on the notify port after
    the framework's own messages. Everything else goes to the framework as it came. */
class Lv2ValueReporter
{
public:
    /** The descriptors the module exports, made from the framework's. */
    static const LV2_Descriptor* descriptor (const LV2_Descriptor& framework);
    static const LV2UI_Descriptor* uiDescriptor (const LV2UI_Descriptor& framework);

private:
    Lv2ValueReporter (LV2_Handle inner, juce::AudioProcessor& processor, const LV2_URID_Map& map);

    void connect (uint32_t port, void* data);
    void run (uint32_t frames) noexcept;
    void readRequests() noexcept KESTREL_REALTIME;
    void appendValues (uint32_t capacity) noexcept KESTREL_REALTIME;
    void reportAll() noexcept;

    static const LV2_Descriptor* framework;
    LV2_Handle inner;
    std::vector<juce::AudioProcessorParameter*> parameters;
    std::vector<LV2_URID> propertyIds; // by parameter index
    std::unique_ptr<std::atomic<bool>[]> pending; // a value still to report, by parameter index
    uint32_t seqInputPort = 0, seqOutputPort = 0;
    const LV2_Atom_Sequence* input = nullptr;
    LV2_Atom_Sequence* output = nullptr;
    LV2_Atom_Forge forge; // initialised here: that maps URIs, which a host may lock for
    LV2_URID atomSequence, atomObject, atomBlank, atomUrid, patchGet, patchSet, patchProperty, patchValue;

    JUCE_DECLARE_NON_COPYABLE (Lv2ValueReporter)
};
