/*
 * Wraps the framework's LV2 plug-in so that the host is told parameter values as patch:Set
 * messages, added behind the framework's own events in the output atom sequence. Each instance
 * pairs the framework's handle with one pending flag per parameter. Construction, a state restore
 * and the host's patch:Get requests raise flags; the end of a block turns them into messages and
 * lowers them. The host holds the wrapper as its handle, so the entry points swap in the inner
 * handle before they call the framework, and the UI side does the same for instance-access.
 */
#include "Lv2ValueReporter.h"

#include "PluginEntry.h"

#include <lv2/atom/util.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <cstring>

// Set by descriptor() before the host can make an instance. It is static because the C entry
// points are lambdas without captures.
const LV2_Descriptor* Lv2ValueReporter::framework = nullptr;

Lv2ValueReporter::Lv2ValueReporter (LV2_Handle innerHandle, juce::AudioProcessor& processor, const LV2_URID_Map& map)
    : inner (innerHandle)
{
    const auto id = [&map] (const char* uri) { return map.map (map.handle, uri); };
    atomSequence = id (LV2_ATOM__Sequence);
    atomObject = id (LV2_ATOM__Object);
    atomBlank = id (LV2_ATOM__Blank);
    atomUrid = id (LV2_ATOM__URID);
    patchGet = id (LV2_PATCH__Get);
    patchSet = id (LV2_PATCH__Set);
    patchProperty = id (LV2_PATCH__property);
    patchValue = id (LV2_PATCH__value);
    lv2_atom_forge_init (&forge, const_cast<LV2_URID_Map*> (&map));

    // The framework's names for the parameters' properties: the plug-in's URI, ":", the ID.
    for (auto* p : processor.getParameters())
    {
        const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p);
        // An ID "input gain" ends the name as "input%20gain"; a parameter without an ID uses its
        // index.
        const auto name = juce::String (JucePlugin_LV2URI) + ":"
                        + juce::URL::addEscapeChars (withId != nullptr ? withId->getParameterID() : juce::String (p->getParameterIndex()), true);
        parameters.push_back (p);
        propertyIds.push_back (id (name.toRawUTF8()));
    }
    // Atomics can be neither copied nor moved, so this is an array sized once; its indices match
    // parameters and propertyIds.
    pending = std::make_unique<std::atomic<bool>[]> (parameters.size());
    reportAll();

    // The framework's port order: audio inputs, audio outputs, then the two atom sequences.
    seqInputPort = (uint32_t) (processor.getTotalNumInputChannels() + processor.getTotalNumOutputChannels());
    // With two inputs and two outputs, the sequences are ports 4 and 5.
    seqOutputPort = seqInputPort + 1;
}

// Only marks the values; each is read when its message is written, so repeated calls before a
// block still give one message per parameter.
void Lv2ValueReporter::reportAll() noexcept
{
    for (size_t i = 0; i < parameters.size(); ++i)
        pending[i].store (true, std::memory_order_release);
}

void Lv2ValueReporter::connect (uint32_t port, void* data)
{
    if (port == seqInputPort)
        input = static_cast<const LV2_Atom_Sequence*> (data);
    else if (port == seqOutputPort)
        output = static_cast<LV2_Atom_Sequence*> (data);
    framework->connect_port (inner, port, data);
}

// Requests are read first and values added last, so a patch:Get is answered in the same block if
// there is room, with the values as they stand after the framework has run.
void Lv2ValueReporter::run (uint32_t frames) noexcept
{
    readRequests();
    // the host sets an output's size to the room it gives; the framework overwrites it
    const auto capacity = output != nullptr ? output->atom.size : 0;
    framework->run (inner, frames);
    if (output != nullptr)
        appendValues (capacity);
}

void Lv2ValueReporter::readRequests() noexcept
{
    if (input == nullptr || input->atom.type != atomSequence)
        return;
    LV2_ATOM_SEQUENCE_FOREACH (input, event)
    {
        // Blank is the older type for the same object layout, which some hosts still send.
        if (event->body.type != atomObject && event->body.type != atomBlank)
            continue;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        if (object->body.otype != patchGet)
            continue;
        // Must start as null: the lookup leaves it untouched when the object has no such key. The
        // final 0 ends the list of keys.
        const LV2_Atom* property = nullptr;
        lv2_atom_object_get (object, patchProperty, &property, 0);
        if (property == nullptr)
        {
            // A patch:Get that names no property asks for all of them.
            reportAll();
            continue;
        }
        if (property->type != atomUrid)
            continue;
        const auto wanted = reinterpret_cast<const LV2_Atom_URID*> (property)->body;
        for (size_t i = 0; i < propertyIds.size(); ++i)
            if (propertyIds[i] == wanted)
                pending[i].store (true, std::memory_order_release);
    }
}

void Lv2ValueReporter::appendValues (uint32_t capacity) noexcept
{
    if (output->atom.type != atomSequence)
        return;
    // The room as the framework reads it, the whole buffer (some hosts count it so), which
    // leaves 8 bytes to spare with the others.
    const auto used = lv2_atom_pad_size (output->atom.size);
    // Also keeps the unsigned subtraction below from wrapping. With a capacity of 4096 and an
    // empty sequence, whose size is 8, used is 8 and 4080 bytes remain. Flags stay raised when
    // there is no room.
    if (capacity <= sizeof (LV2_Atom) + used)
        return;

    int64_t lastFrame = 0; // a sequence's events keep their order in time
    LV2_ATOM_SEQUENCE_FOREACH (output, event)
        lastFrame = std::max (lastFrame, event->time.frames);

    auto* tail = reinterpret_cast<uint8_t*> (output) + sizeof (LV2_Atom) + used;
    // Resets the forge's offset to 0, so from here it counts just the bytes added.
    lv2_atom_forge_set_buffer (&forge, tail, capacity - sizeof (LV2_Atom) - used);
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        // The flag is lowered before the value is read. A request that arrives in between raises
        // it again and is answered in the next block; lowering it afterwards would lose that
        // request.
        if (! pending[i].exchange (false, std::memory_order_acq_rel))
            continue;
        const auto* p = parameters[i];
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (p);
        // The host gets the parameter's own units: 0.5 on a linear range of -12 to 12 is sent as
        // 0.
        const auto value = ranged != nullptr ? ranged->convertFrom0to1 (ranged->getValue()) : p->getValue();

        const auto start = forge.offset;
        LV2_Atom_Forge_Frame frame;
        const bool written = lv2_atom_forge_frame_time (&forge, lastFrame) != 0
                          && lv2_atom_forge_object (&forge, &frame, 0, patchSet) != 0
                          && lv2_atom_forge_key (&forge, patchProperty) != 0
                          && lv2_atom_forge_urid (&forge, propertyIds[i]) != 0
                          && lv2_atom_forge_key (&forge, patchValue) != 0
                          && lv2_atom_forge_float (&forge, value) != 0;
        if (! written)
        {
            // Going back to the start drops the half-written message from the size set below. The
            // loop must end here, since the unfinished frame stays on the forge's stack until the
            // next set_buffer.
            forge.offset = start; // full: the rest go with the next block
            pending[i].store (true, std::memory_order_release);
            break;
        }
        // Closes the object; otherwise the next message's bytes would be counted into its size
        // too.
        lv2_atom_forge_pop (&forge, &frame);
    }
    // The size leaves out the atom's own header. A message takes 72 bytes, so two after an empty
    // sequence give 8 + 144 = 152.
    output->atom.size = (uint32_t) (used + forge.offset);
}

const LV2_Descriptor* Lv2ValueReporter::descriptor (const LV2_Descriptor& frameworkDescriptor)
{
    // Only the address is kept, so the framework's descriptor must outlive every instance.
    framework = &frameworkDescriptor;
    static const LV2_State_Interface state {
        [] (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle sh, uint32_t flags, const LV2_Feature* const* features) {
            const auto* s = static_cast<const LV2_State_Interface*> (framework->extension_data (LV2_STATE__interface));
            return s->save (static_cast<Lv2ValueReporter*> (h)->inner, store, sh, flags, features);
        },
        [] (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle sh, uint32_t flags, const LV2_Feature* const* features) {
            auto* self = static_cast<Lv2ValueReporter*> (h);
            const auto* s = static_cast<const LV2_State_Interface*> (framework->extension_data (LV2_STATE__interface));
            const auto status = s->restore (self->inner, retrieve, sh, flags, features);
            // Raised after the restore, so that the messages carry the restored values.
            self->reportAll();
            return status;
        }
    };
    static const LV2_Descriptor wrapped {
        frameworkDescriptor.URI,
        [] (const LV2_Descriptor*, double rate, const char* bundle, const LV2_Feature* const* features) -> LV2_Handle {
            const LV2_URID_Map* map = nullptr;
            for (auto* f = features; f != nullptr && *f != nullptr; ++f)
                if (std::strcmp ((*f)->URI, LV2_URID__map) == 0)
                    map = static_cast<const LV2_URID_Map*> ((*f)->data);
            // The result is dropped on purpose: the call after instantiate should yield the
            // processor made there, not one left from before.
            takePluginFilterMadeOnThisThread();
            auto* inner = framework->instantiate (framework, rate, bundle, features);
            auto* processor = takePluginFilterMadeOnThisThread();
            if (inner == nullptr || processor == nullptr || map == nullptr)
            {
                // The host gets no handle on failure and so can't clean up; the inner instance has
                // to be released here.
                if (inner != nullptr)
                    framework->cleanup (inner);
                return nullptr;
            }
            return new Lv2ValueReporter (inner, *processor, *map);
        },
        [] (LV2_Handle h, uint32_t port, void* data) { static_cast<Lv2ValueReporter*> (h)->connect (port, data); },
        [] (LV2_Handle h) { framework->activate (static_cast<Lv2ValueReporter*> (h)->inner); },
        [] (LV2_Handle h, uint32_t frames) { static_cast<Lv2ValueReporter*> (h)->run (frames); },
        [] (LV2_Handle h) { framework->deactivate (static_cast<Lv2ValueReporter*> (h)->inner); },
        [] (LV2_Handle h) {
            auto* self = static_cast<Lv2ValueReporter*> (h);
            // The wrapper's parameter pointers belong to the inner instance, so nothing may use
            // them after this.
            framework->cleanup (self->inner);
            delete self;
        },
        [] (const char* uri) -> const void* {
            // The framework's own interface would take the wrapper's handle for its own, so the
            // host gets the one that unwraps it.
            if (std::strcmp (uri, LV2_STATE__interface) == 0)
                return &state;
            return framework->extension_data (uri);
        }
    };
    return &wrapped;
}

const LV2UI_Descriptor* Lv2ValueReporter::uiDescriptor (const LV2UI_Descriptor& frameworkUi)
{
    static const LV2UI_Descriptor* frameworkUiDescriptor = &frameworkUi;
    // Only instantiate is replaced. The UI handle it returns is the framework's own, so the other
    // functions can be passed on directly.
    static const LV2UI_Descriptor wrapped {
        frameworkUi.URI,
        [] (const LV2UI_Descriptor*, const char* pluginUri, const char* bundle, LV2UI_Write_Function write,
            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle {
            // The framework's editor reaches its instance through instance-access: give it that one.
            std::vector<LV2_Feature> copies;
            // The host's features are const, so the changed pointer goes into copies.
            for (auto* f = features; f != nullptr && *f != nullptr; ++f)
                copies.push_back (**f);
            for (auto& f : copies)
                if (std::strcmp (f.URI, LV2_INSTANCE_ACCESS_URI) == 0 && f.data != nullptr)
                    f.data = static_cast<Lv2ValueReporter*> (f.data)->inner;
            // Filled only once copies is complete, because its growth would move the elements
            // these pointers refer to.
            std::vector<const LV2_Feature*> list;
            for (auto& f : copies)
                list.push_back (&f);
            list.push_back (nullptr);
            return frameworkUiDescriptor->instantiate (frameworkUiDescriptor, pluginUri, bundle, write, controller,
                                                       widget, list.data());
        },
        frameworkUi.cleanup,
        frameworkUi.port_event,
        frameworkUi.extension_data
    };
    return &wrapped;
}

// The module's entry points. The framework's are renamed on this target (see formats/CMakeLists.txt).
#undef lv2_descriptor
#undef lv2ui_descriptor

// Hosts count the index up from 0 until they get null, so the framework's null is passed on.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    const auto* f = velmoraFrameworkLv2Descriptor (index);
    return f == nullptr ? nullptr : Lv2ValueReporter::descriptor (*f);
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    const auto* f = velmoraFrameworkLv2uiDescriptor (index);
    return f == nullptr ? nullptr : Lv2ValueReporter::uiDescriptor (*f);
}
