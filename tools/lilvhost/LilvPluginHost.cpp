/*
 * Loads one LV2 plug-in through lilv and drives it block by block, with the calling code standing
 * in for a host application. The usual order is loadBundle, instantiate, activate, then run for
 * each block; instantiate binds the ports to buffers held by this object, so values pass through
 * that shared memory. Parameter messages gather in pendingEvents and reach the plug-in at the next
 * run, which then collects what the plug-in sent and carries out the work it scheduled, on the
 * caller's thread. State goes in and out as URI-keyed byte blocks, because the integer URIDs mean
 * something only within one host object.
 */
#include "LilvPluginHost.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/patch/patch.h>
#include <lv2/resize-port/resize-port.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velmora::tools
{
namespace
{
// Starting size for an atom port's buffer; instantiate may raise it to the port's declared minimum
// or, for outputs, replace it with outputAtomBytes.
constexpr size_t defaultAtomBytes = 8192;

// Frees the nodes it hands out when it leaves scope, so functions with several early returns need
// no cleanup of their own. Callers must not free these nodes or keep them longer than the Nodes
// object, which itself has to go before the world does.
struct Nodes
{
    explicit Nodes (LilvWorld* w) : world (w) {}
    ~Nodes()
    {
        for (auto* n : owned)
            lilv_node_free (n);
    }
    LilvNode* uri (const char* u)
    {
        owned.push_back (lilv_new_uri (world, u));
        return owned.back();
    }
    LilvWorld* world;
    std::vector<LilvNode*> owned;
};
// Compares each designation value of the port with the wanted one, as a port may carry several. A
// port with no designation gives the loop nothing to visit and the result stays false.
bool hasDesignation (LilvWorld* world, const LilvPlugin* plugin, const LilvPort* port, const LilvNode* designation)
{
    auto* predicate = lilv_new_uri (world, LV2_CORE__designation);
    LilvNodes* values = lilv_port_get_value (plugin, port, predicate);
    lilv_node_free (predicate);
    bool found = false;
    LILV_FOREACH (nodes, it, values)
        found = found || lilv_node_equals (lilv_nodes_get (values, it), designation);
    lilv_nodes_free (values);
    return found;
}
} // namespace

LilvPluginHost::LilvPluginHost()
{
    world = lilv_world_new();
    lilv_world_load_all (world); // LV2_PATH, or the system's bundles
}

// Tears down in dependency order: the instance is deactivated only if it was activated, then
// freed, and the world goes last because the plug-in data and the bundle nodes belong to it.
LilvPluginHost::~LilvPluginHost()
{
    if (instance != nullptr)
    {
        if (active)
            lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
    for (auto* b : bundles)
        lilv_node_free (b);
    lilv_world_free (world);
}

// Makes a bundle outside the LV2 search path known to the world, so it has to come before the
// instantiate call that looks the plug-in up. The node is kept in bundles until the destructor
// frees it.
void LilvPluginHost::loadBundle (const std::string& bundleDirectory)
{
    // A bundle URI must end in a slash, or relative URIs inside its manifest resolve against the
    // parent directory. "/x/foo.lv2" becomes "/x/foo.lv2/".
    auto* node = lilv_new_file_uri (world, nullptr, (bundleDirectory + "/").c_str());
    lilv_world_load_bundle (world, node);
    bundles.push_back (node);
}

// Returns the existing id for a known URI, or else appends the name and uses the new length as its
// id. The first URI therefore gets 1, the second 2, and 0 is never issued, since LV2 reserves it
// for "no URID". Entries must not be removed or reordered, because unmapUri finds a name by its
// position.
LV2_URID LilvPluginHost::urid (const char* uri)
{
    const auto it = uridTable.find (uri);
    if (it != uridTable.end())
        return it->second;
    uridNames.emplace_back (uri);
    return uridTable[uri] = (LV2_URID) uridNames.size();
}

LV2_URID LilvPluginHost::mapUri (LV2_URID_Map_Handle handle, const char* uri)
{
    return static_cast<LilvPluginHost*> (handle)->urid (uri);
}

// Reverses urid by indexing with id - 1, so id 1 reads names[0]. Zero and ids not yet issued give
// nullptr, which store and readNotifications rely on to drop unknown ids.
const char* LilvPluginHost::unmapUri (LV2_URID_Unmap_Handle handle, LV2_URID id)
{
    const auto& names = static_cast<LilvPluginHost*> (handle)->uridNames;
    return id >= 1 && id <= names.size() ? names[id - 1].c_str() : nullptr;
}

// Only queues the request; runWorker does the job after the block. The bytes are copied because
// the plug-in's data need not outlive this call. The handle must be the host object, as in the
// other static callbacks that cast it.
LV2_Worker_Status LilvPluginHost::scheduleWork (LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data)
{
    const auto* bytes = static_cast<const uint8_t*> (data);
    static_cast<LilvPluginHost*> (handle)->pendingWork.emplace_back (bytes, bytes + size);
    return LV2_WORKER_SUCCESS;
}

// Called by the plug-in from inside its work function. The copied response waits until runWorker
// has finished the jobs and passes it to work_response.
LV2_Worker_Status LilvPluginHost::respond (LV2_Worker_Respond_Handle handle, uint32_t size, const void* data)
{
    const auto* bytes = static_cast<const uint8_t*> (data);
    static_cast<LilvPluginHost*> (handle)->pendingResponses.emplace_back (bytes, bytes + size);
    return LV2_WORKER_SUCCESS;
}

// Writes messages of any log type to stderr alike and returns vfprintf's count, which is negative
// on an output error.
int LilvPluginHost::logVPrintf (LV2_Log_Handle, LV2_URID, const char* format, va_list args)
{
    return std::vfprintf (stderr, format, args);
}

int LilvPluginHost::logPrintf (LV2_Log_Handle handle, LV2_URID type, const char* format, ...)
{
    va_list args;
    va_start (args, format);
    const int n = logVPrintf (handle, type, format, args);
    va_end (args);
    return n;
}

// Finds the plug-in, creates its instance and connects a buffer to each audio, atom and control
// port. It succeeds at most once per host object, since an existing instance is refused. On
// failure the reason is left in lastError.
bool LilvPluginHost::instantiate (const std::string& pluginUri, double sampleRate, int maxBlockLength)
{
    if (instance != nullptr || sampleRate <= 0.0 || maxBlockLength <= 0)
    {
        lastError = "bad rate or block size, or already instantiated";
        return false;
    }
    Nodes nodes (world);
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), nodes.uri (pluginUri.c_str()));
    if (plugin == nullptr)
    {
        lastError = "no plug-in " + pluginUri;
        return false;
    }

    blockLength = maxBlockLength;
    rate = (float) sampleRate;
    // These ids are looked up once here so that run and readNotifications can compare integers
    // without searching the URI table in each block.
    sequenceType = urid (LV2_ATOM__Sequence);
    chunkType = urid (LV2_ATOM__Chunk);
    // The order must match the structured binding at the top of readNotifications, which unpacks
    // these six ids by position.
    notificationTypes = { urid (LV2_ATOM__Object), urid (LV2_ATOM__Float), urid (LV2_ATOM__URID),
                          urid (LV2_PATCH__Set), urid (LV2_PATCH__property), urid (LV2_PATCH__value) };
    const auto atomInt = urid (LV2_ATOM__Int);
    // The entries hold pointers to the values, so blockLength, minBlockLength and rate are members
    // that outlast this call. The zeroed last entry marks the end of the array for the plug-in.
    options = {
        { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), atomInt, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), atomInt, &minBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), atomInt, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, urid ("http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float), urid (LV2_ATOM__Float), &rate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    LV2_Feature mapFeature { LV2_URID__map, &map };
    LV2_Feature unmapFeature { LV2_URID__unmap, &unmap };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LV2_Feature scheduleFeature { LV2_WORKER__schedule, &schedule };
    LV2_Feature logFeature { LV2_LOG__log, &log };
    const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature,
                                      &scheduleFeature, &logFeature, nullptr };

    instance = lilv_plugin_instantiate (plugin, sampleRate, features);
    if (instance == nullptr)
    {
        lastError = "instantiation of " + pluginUri + " failed";
        return false;
    }
    // Null when the plug-in offers no worker interface, in which case runWorker returns at once.
    worker = static_cast<const LV2_Worker_Interface*> (lilv_instance_get_extension_data (instance, LV2_WORKER__interface));

    auto* audioClass = nodes.uri (LV2_CORE__AudioPort);
    auto* controlClass = nodes.uri (LV2_CORE__ControlPort);
    auto* atomClass = nodes.uri (LV2_ATOM__AtomPort);
    auto* inputClass = nodes.uri (LV2_CORE__InputPort);
    auto* controlDesignation = nodes.uri (LV2_CORE__control);
    auto* minimumSize = nodes.uri (LV2_RESIZE_PORT__minimumSize);

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> defaults (numPorts);
    // lilv reports NaN for a port without a default; the control branch below turns that into 0.
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
    // Sized in full before any port is connected, because the plug-in keeps addresses of single
    // elements. Resizing it later would leave those pointers dangling. It is indexed by port
    // number, so slots of non-control ports go unused.
    controls.assign (numPorts, 0.0f);
    // Reserving for the largest possible number of ports keeps the buffer objects from being
    // relocated as the loop adds more after earlier ones have been connected.
    audioIn.reserve (numPorts);
    audioOut.reserve (numPorts);
    atomIn.reserve (numPorts);
    atomOut.reserve (numPorts);
    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool isInput = lilv_port_is_a (plugin, port, inputClass);
        if (lilv_port_is_a (plugin, port, audioClass))
        {
            auto& buffers = isInput ? audioIn : audioOut;
            buffers.emplace_back ((size_t) maxBlockLength, 0.0f);
            lilv_instance_connect_port (instance, i, buffers.back().data());
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            size_t bytes = defaultAtomBytes;
            if (LilvNodes* sizes = lilv_port_get_value (plugin, port, minimumSize))
            {
                const LilvNode* s = lilv_nodes_get_first (sizes);
                if (s != nullptr && lilv_node_is_int (s))
                    bytes = std::max (bytes, (size_t) lilv_node_as_int (s));
                // The declared minimum can only enlarge the buffer: with 4096 it stays at 8192,
                // with 65536 it grows to 65536.
                lilv_nodes_free (sizes);
            }
            // A positive outputAtomBytes overrides both the default and the port's declared
            // minimum, and may be smaller than either.
            if (! isInput && outputAtomBytes > 0)
                bytes = outputAtomBytes;
            auto& buffers = isInput ? atomIn : atomOut;
            // The first atom input is taken as a fallback and a later one designated as control
            // replaces it. With an undesignated port followed by a designated one, the index goes
            // from 0 to 1. This must run before emplace_back, while atomIn.size() is still the
            // index of the buffer about to be added.
            if (isInput && (controlAtomInput < 0 || hasDesignation (world, plugin, port, controlDesignation)))
                controlAtomInput = (int) atomIn.size();
            buffers.emplace_back (bytes);
            lilv_instance_connect_port (instance, i, buffers.back().storage.data());
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
            lilv_instance_connect_port (instance, i, &controls[i]);
        }
        else
        {
            lilv_instance_connect_port (instance, i, nullptr);
        }
    }
    return true;
}

// Returns -1 for an unknown symbol or before a plug-in has been found, so callers can test for a
// negative index.
int LilvPluginHost::portIndex (const std::string& symbol) const
{
    if (plugin == nullptr)
        return -1;
    auto* node = lilv_new_string (world, symbol.c_str());
    const LilvPort* port = lilv_plugin_get_port_by_symbol (plugin, node);
    lilv_node_free (node);
    return port == nullptr ? -1 : (int) lilv_port_get_index (plugin, port);
}

// Writes straight into the float the port is connected to, so the plug-in sees it at its next run.
// The value is stored as given, without clamping to the port's range.
bool LilvPluginHost::setControl (const std::string& symbol, float value)
{
    const auto i = portIndex (symbol);
    // control answers NaN for a port that is not a control, so the finite test turns away audio
    // and atom ports, whose slots in controls are connected to nothing.
    if (i < 0 || ! std::isfinite (control (symbol)))
        return false;
    controls[(size_t) i] = value;
    return true;
}

// Reads the shared slot: for an input the last value set, for an output what the plug-in last
// wrote, or the default before that. NaN stands for a missing port or one of another class.
float LilvPluginHost::control (const std::string& symbol) const
{
    Nodes nodes (world);
    const auto i = portIndex (symbol);
    if (i < 0 || ! lilv_port_is_a (plugin, lilv_plugin_get_port_by_index (plugin, (uint32_t) i), nodes.uri (LV2_CORE__ControlPort)))
        return std::nanf ("");
    return controls[(size_t) i];
}

// Searches the outputs for one marked as latency, by either the reportsLatency property or the
// latency designation, and rounds its current value, so 63.6 gives 64. Until the plug-in has
// written the port this is only its default. Without such a port the answer is 0.
int LilvPluginHost::latencySamples() const
{
    if (plugin == nullptr)
        return 0;
    Nodes nodes (world);
    auto* reportsLatency = nodes.uri (LV2_CORE__reportsLatency);
    auto* latencyDesignation = nodes.uri (LV2_CORE__latency);
    auto* outputClass = nodes.uri (LV2_CORE__OutputPort);
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        if (lilv_port_is_a (plugin, port, outputClass)
            && (lilv_port_has_property (plugin, port, reportsLatency) || hasDesignation (world, plugin, port, latencyDesignation)))
            return (int) std::lround (controls[i]);
    }
    return 0;
}

bool LilvPluginHost::setPathParameter (const std::string& propertyUri, const std::string& path)
{
    // The extra 256 bytes cover the object header, both keys, the property atom, the path's
    // terminator and padding.
    return queuePatchSet (propertyUri, path.size() + 256, [&] (LV2_Atom_Forge& forge)
                          { lv2_atom_forge_path (&forge, path.c_str(), (uint32_t) path.size()); });
}

bool LilvPluginHost::setFloatParameter (const std::string& propertyUri, float value)
{
    return queuePatchSet (propertyUri, 256, [&] (LV2_Atom_Forge& forge) { lv2_atom_forge_float (&forge, value); });
}

// Builds a patch:Set object with a property and a value, then hands it to queueEvent, which copies
// it, so the local buffer may go afterwards. The caller's bytes must cover the whole message, not
// just the value; forgeValue has to write exactly one atom, as it follows the value key.
bool LilvPluginHost::queuePatchSet (const std::string& propertyUri, size_t bytes,
                                    const std::function<void (LV2_Atom_Forge&)>& forgeValue)
{
    // 64-bit words give the 8-byte alignment atoms need. The size is rounded up: a 10-character
    // path asks for 266 bytes and gets 34 words, or 272 bytes.
    std::vector<uint64_t> message ((bytes + 7) / 8);
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &map);
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (message.data()), message.size() * 8);
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object (&forge, &frame, 0, urid (LV2_PATCH__Set));
    lv2_atom_forge_key (&forge, urid (LV2_PATCH__property));
    lv2_atom_forge_urid (&forge, urid (propertyUri.c_str()));
    lv2_atom_forge_key (&forge, urid (LV2_PATCH__value));
    forgeValue (forge);
    // Closes the object frame opened above; the forge has been adding each write to the object's
    // size in the meantime.
    lv2_atom_forge_pop (&forge, &frame);
    return queueEvent (reinterpret_cast<const LV2_Atom*> (message.data()));
}

// Queues a patch:Get; any float answer appears in sent after a later run. An empty URI leaves the
// property key out, so the request names no particular property.
bool LilvPluginHost::requestParameter (const std::string& propertyUri)
{
    std::vector<uint64_t> message (32);
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &map);
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (message.data()), message.size() * 8);
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object (&forge, &frame, 0, urid (LV2_PATCH__Get));
    if (! propertyUri.empty())
    {
        lv2_atom_forge_key (&forge, urid (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, urid (propertyUri.c_str()));
    }
    lv2_atom_forge_pop (&forge, &frame);
    return queueEvent (reinterpret_cast<const LV2_Atom*> (message.data()));
}

// Appends the atom to the events for the next run, or returns false if the plug-in has no atom
// input or the control buffer would overflow. Events accumulate until then and keep their order,
// since they share frame 0. A float patch:Set is 64 bytes with its header, so it takes 8 + 64 = 72
// bytes here, or 9 words.
bool LilvPluginHost::queueEvent (const LV2_Atom* atom)
{
    if (controlAtomInput < 0)
        return false;
    // One event at frame 0: the time stamp, then the atom, padded to 8 bytes.
    const size_t eventBytes = sizeof (int64_t) + lv2_atom_pad_size (sizeof (LV2_Atom) + atom->size);
    // Room for the sequence header is set aside, because run copies the events in right behind it.
    const auto capacity = atomIn[(size_t) controlAtomInput].capacity() - sizeof (LV2_Atom_Sequence);
    if (pendingEventBytes + eventBytes > capacity)
        return false;
    // pendingEventBytes, not the vector's size, says how much is waiting: run resets only the
    // count. Padding keeps it a multiple of 8, so the division is exact and the next event starts
    // aligned.
    pendingEvents.resize ((pendingEventBytes + eventBytes) / 8, 0);
    auto* event = reinterpret_cast<uint8_t*> (pendingEvents.data()) + pendingEventBytes;
    const int64_t frames = 0;
    std::memcpy (event, &frames, sizeof frames);
    std::memcpy (event + sizeof frames, atom, sizeof (LV2_Atom) + atom->size);
    pendingEventBytes += eventBytes;
    return true;
}

// Rebuilds sent from the blocks' atom outputs, keeping only patch:Set messages whose value is a
// float. The list covers just the latest run, so callers must read it before the next one.
void LilvPluginHost::readNotifications()
{
    sent.clear();
    const auto [objectType, floatType, uridType, set, property, value] = notificationTypes;
    for (auto& buffer : atomOut)
    {
        const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*> (buffer.storage.data());
        // A port the plug-in did not write still has the chunk type that run put there and is
        // skipped. The size test keeps the loop from walking past the buffer when the claimed
        // length is larger than it.
        if (seq->atom.type != sequenceType || seq->atom.size + sizeof (LV2_Atom) > buffer.capacity())
            continue;
        LV2_ATOM_SEQUENCE_FOREACH (seq, event)
        {
            if (event->body.type != objectType)
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != set)
                continue;
            const LV2_Atom* key = nullptr;
            const LV2_Atom* x = nullptr;
            // Keys the object lacks leave their pointers null. The types are checked next, before
            // the bodies are read as a URID and a float.
            lv2_atom_object_get (object, property, &key, value, &x, 0);
            if (key != nullptr && key->type == uridType && x != nullptr && x->type == floatType)
                if (const char* name = unmapUri (this, reinterpret_cast<const LV2_Atom_URID*> (key)->body))
                    sent.push_back ({ name, reinterpret_cast<const LV2_Atom_Float*> (x)->body });
        }
    }
}

// Serves the plug-in's lookups during restoreState. The returned pointer refers to the map's own
// bytes, which are cleared once restore returns, so it is valid only during that call.
const void* LilvPluginHost::retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
    auto* host = static_cast<LilvPluginHost*> (handle);
    const auto it = host->restoredProperties.find (key);
    if (it == host->restoredProperties.end())
        return nullptr;
    *size = it->second.second.size();
    *type = it->second.first;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return it->second.second.data();
}

// Receives one property during saveState and copies its bytes. The key and type are turned back
// into URIs so the result can be restored by another host object with different ids; an id this
// host never issued is refused.
LV2_State_Status LilvPluginHost::store (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
{
    auto* host = static_cast<LilvPluginHost*> (handle);
    const auto* bytes = static_cast<const uint8_t*> (value);
    const char* keyUri = unmapUri (host, key);
    const char* typeUri = unmapUri (host, type);
    if (keyUri == nullptr || typeUri == nullptr)
        return LV2_STATE_ERR_UNKNOWN;
    host->savedProperties.push_back ({ keyUri, typeUri, std::vector<uint8_t> (bytes, bytes + size) });
    return LV2_STATE_SUCCESS;
}

// Paths are stored as they are: the files are absolute and outside any session folder.
char* LilvPluginHost::abstractPath (LV2_State_Map_Path_Handle, const char* path) { return strdup (path); }
char* LilvPluginHost::absolutePath (LV2_State_Map_Path_Handle, const char* path) { return strdup (path); }
// Has to be free, matching the strdup in the two functions above.
void LilvPluginHost::freePath (LV2_State_Free_Path_Handle, char* path) { std::free (path); }

bool LilvPluginHost::restorePathState (const std::vector<std::pair<std::string, std::string>>& properties)
{
    std::vector<StateProperty> state;
    // The terminator is part of the stored value, as atom paths require: "/a" is stored as 3
    // bytes.
    for (const auto& [key, path] : properties)
        state.push_back ({ key, LV2_ATOM__Path, std::vector<uint8_t> (path.c_str(), path.c_str() + path.size() + 1) });
    return restoreState (state);
}

// Fills restoredProperties, lets the plug-in fetch from it through retrieve, then empties it. If a
// key occurs twice the later entry wins. False means no instance, no restore function or a status
// other than success.
bool LilvPluginHost::restoreState (const std::vector<StateProperty>& properties)
{
    const auto* state = instance == nullptr ? nullptr
        : static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    if (state == nullptr || state->restore == nullptr)
        return false;
    restoredProperties.clear();
    for (const auto& p : properties)
        restoredProperties[urid (p.keyUri.c_str())] = { urid (p.typeUri.c_str()), p.value };

    LV2_State_Map_Path mapPath { this, abstractPath, absolutePath };
    LV2_State_Free_Path freePathFeature { this, freePath };
    LV2_Feature mapPathFeature { LV2_STATE__mapPath, &mapPath };
    LV2_Feature freeFeature { LV2_STATE__freePath, &freePathFeature };
    // Lets the plug-in defer loading while restoring. Such work stays in pendingWork until run
    // reaches runWorker, so a restored file may not be in use until a block has been processed.
    LV2_Feature scheduleFeature { LV2_WORKER__schedule, &schedule };
    const LV2_Feature* features[] = { &mapPathFeature, &freeFeature, &scheduleFeature, nullptr };
    const auto status = state->restore (lilv_instance_get_handle (instance), retrieve, this,
                                        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
    restoredProperties.clear();
    return status == LV2_STATE_SUCCESS;
}

// Collects what the plug-in passes to store. An empty result can mean no instance, no state
// support, a failed save or simply nothing stored; partial results of a failed save are dropped.
std::vector<LilvPluginHost::StateProperty> LilvPluginHost::saveState()
{
    const auto* state = instance == nullptr ? nullptr
        : static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    savedProperties.clear();
    if (state == nullptr || state->save == nullptr)
        return {};
    LV2_State_Map_Path mapPath { this, abstractPath, absolutePath };
    LV2_State_Free_Path freePathFeature { this, freePath };
    LV2_Feature mapPathFeature { LV2_STATE__mapPath, &mapPath };
    LV2_Feature freeFeature { LV2_STATE__freePath, &freePathFeature };
    const LV2_Feature* features[] = { &mapPathFeature, &freeFeature, nullptr };
    if (state->save (lilv_instance_get_handle (instance), store, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features)
        != LV2_STATE_SUCCESS)
        savedProperties.clear();
    return std::move (savedProperties);
}

// The active flag makes repeated calls harmless and tells the destructor whether a deactivate is
// still owed.
void LilvPluginHost::activate()
{
    if (instance != nullptr && ! active)
    {
        lilv_instance_activate (instance);
        active = true;
    }
}

void LilvPluginHost::deactivate()
{
    if (instance != nullptr && active)
    {
        lilv_instance_deactivate (instance);
        active = false;
    }
}

// Processes n frames. It needs an active instance, and n may not exceed the maxBlockLength given
// to instantiate, which is the length of the audio buffers.
void LilvPluginHost::run (int n)
{
    for (size_t i = 0; i < atomIn.size(); ++i)
    {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (atomIn[i].storage.data());
        seq->atom.type = sequenceType;
        // An atom's size leaves out its own 8-byte header, so an empty sequence has size 8, the
        // body alone. Resetting it in each block also stops old events from being delivered twice.
        // With one 72-byte event the size becomes 80.
        seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
        seq->body.unit = 0;
        seq->body.pad = 0;
        if ((int) i == controlAtomInput && pendingEventBytes > 0)
        {
            std::memcpy (seq + 1, pendingEvents.data(), pendingEventBytes);
            seq->atom.size += (uint32_t) pendingEventBytes;
            pendingEventBytes = 0;
        }
    }
    for (auto& a : atomOut)
    {
        auto* atom = reinterpret_cast<LV2_Atom*> (a.storage.data());
        // Before the call an output atom tells the plug-in how much room it has; the plug-in then
        // overwrites this header with its own sequence.
        atom->size = a.capacity() - (uint32_t) sizeof (LV2_Atom);
        atom->type = chunkType;
    }
    lilv_instance_run (instance, (uint32_t) n);
    readNotifications();
    runWorker();
}

// Runs the queued jobs first, then delivers their responses, then signals the end of the cycle.
void LilvPluginHost::runWorker()
{
    if (worker == nullptr)
        return;
    auto* handle = lilv_instance_get_handle (instance);
    if (worker->work != nullptr)
        while (! pendingWork.empty())
        {
            // The queue is moved to a local so that a job scheduled during work cannot disturb the
            // iteration; the outer loop picks it up in another pass. Work scheduled from
            // work_response below waits for the next run instead.
            const auto jobs = std::move (pendingWork);
            pendingWork.clear();
            for (const auto& job : jobs)
                worker->work (handle, respond, this, (uint32_t) job.size(), job.data());
        }
    if (worker->work_response != nullptr)
    {
        const auto responses = std::move (pendingResponses);
        pendingResponses.clear();
        for (const auto& r : responses)
            worker->work_response (handle, (uint32_t) r.size(), r.data());
    }
    if (worker->end_run != nullptr)
        worker->end_run (handle);
}
} // namespace velmora::tools
