#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <array>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velmora::tools
{
/** A small LV2 host on lilv, the reference host library. It gives what common plug-ins
    require (urid:map and unmap, options with the block lengths, boundedBlockLength, log,
    and a worker run on the calling thread between blocks), and hands a plug-in a file by a
    patch:Set message or a state restore. Links no framework code: the framework carries its
    own copy of lilv. Not thread-safe: one thread drives an instance. */
class LilvPluginHost
{
public:
    LilvPluginHost();
    ~LilvPluginHost();
    LilvPluginHost (const LilvPluginHost&) = delete;
    LilvPluginHost& operator= (const LilvPluginHost&) = delete;

    /** Loads a bundle that is not on LV2_PATH (the built plug-in, for instance). */
    void loadBundle (const std::string& bundleDirectory);

    /** Before instantiate(): atom outputs of this many bytes, whatever the plug-in asks for,
        as a host that ignores rsz:minimumSize gives. */
    void setOutputAtomBytes (size_t bytes) { outputAtomBytes = bytes; }

    /** Instantiates and connects every port; false with the reason in error(). */
    bool instantiate (const std::string& pluginUri, double sampleRate, int maxBlockLength);
    const std::string& error() const { return lastError; }

    int numAudioInputs() const { return (int) audioIn.size(); }
    int numAudioOutputs() const { return (int) audioOut.size(); }
    float* audioInput (int channel) { return audioIn[(size_t) channel].data(); }
    const float* audioOutput (int channel) const { return audioOut[(size_t) channel].data(); }

    /** Sets an input control port by symbol; false if there is none. */
    bool setControl (const std::string& symbol, float value);
    /** The value of a control port (input or output) by symbol, NaN if there is none. */
    float control (const std::string& symbol) const;
    /** The output the plug-in reports as its latency, 0 without one. */
    int latencySamples() const;

    /** Queues a patch:Set of a path parameter for the next run(), on the control atom input. */
    bool setPathParameter (const std::string& propertyUri, const std::string& path);

    /** Restores state that sets path properties, as a preset does (the state interface);
        worker jobs the plug-in schedules from it run in the next run(). False without one. */
    bool restorePathState (const std::vector<std::pair<std::string, std::string>>& properties);

    /** Queues a patch:Set of a float property for the next run(), as a host's control does. */
    bool setFloatParameter (const std::string& propertyUri, float value);
    /** Queues a patch:Get for the next run(): of one property, or of all with an empty URI. */
    bool requestParameter (const std::string& propertyUri = {});

    /** A patch:Set of a float property that the plug-in sent on its atom outputs. */
    struct Notification
    {
        std::string propertyUri;
        float value = 0.0f;
    };
    /** What the plug-in sent in the last run(). */
    const std::vector<Notification>& notifications() const { return sent; }

    /** One stored property, as a host keeps it in a session. */
    struct StateProperty
    {
        std::string keyUri, typeUri;
        std::vector<uint8_t> value;
    };
    /** The plug-in's state through the state interface; empty without one. */
    std::vector<StateProperty> saveState();
    /** Restores state saved by saveState() (or made up as it would be). False without one. */
    bool restoreState (const std::vector<StateProperty>& properties);

    void activate();
    void deactivate();
    /** One block of n <= maxBlockLength samples; pending worker jobs run after it. */
    void run (int n);

private:
    struct AtomBuffer
    {
        explicit AtomBuffer (size_t bytes) : storage ((bytes + 7) / 8) {}
        uint32_t capacity() const { return (uint32_t) (storage.size() * 8); }
        std::vector<uint64_t> storage; // 8-byte aligned, as atoms need
    };

    static LV2_URID mapUri (LV2_URID_Map_Handle, const char* uri);
    static const char* unmapUri (LV2_URID_Unmap_Handle, LV2_URID urid);
    static LV2_Worker_Status scheduleWork (LV2_Worker_Schedule_Handle, uint32_t size, const void* data);
    static LV2_Worker_Status respond (LV2_Worker_Respond_Handle, uint32_t size, const void* data);
    static int logPrintf (LV2_Log_Handle, LV2_URID type, const char* format, ...);
    static int logVPrintf (LV2_Log_Handle, LV2_URID type, const char* format, va_list args);

    static const void* retrieve (LV2_State_Handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags);
    static char* abstractPath (LV2_State_Map_Path_Handle, const char* path);
    static char* absolutePath (LV2_State_Map_Path_Handle, const char* path);
    static void freePath (LV2_State_Free_Path_Handle, char* path);

    static LV2_State_Status store (LV2_State_Handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t flags);

    LV2_URID urid (const char* uri);
    bool queueEvent (const LV2_Atom* atom);
    // A patch:Set of the property, its value written by forgeValue into a message of about bytes.
    bool queuePatchSet (const std::string& propertyUri, size_t bytes, const std::function<void (LV2_Atom_Forge&)>& forgeValue);
    void readNotifications();
    void runWorker();
    int portIndex (const std::string& symbol) const;

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    std::vector<LilvNode*> bundles;
    std::string lastError;
    bool active = false;

    std::map<std::string, LV2_URID> uridTable;
    std::vector<std::string> uridNames;
    LV2_URID_Map map { this, mapUri };
    LV2_URID_Unmap unmap { this, unmapUri };
    LV2_Worker_Schedule schedule { this, scheduleWork };
    LV2_Log_Log log { this, logPrintf, logVPrintf };
    LV2_URID sequenceType = 0, chunkType = 0;
    // mapped once: run() reads what the plug-in sent without a look-up by name
    std::array<LV2_URID, 6> notificationTypes {}; // object, float, URID, patch:Set, property, value
    size_t outputAtomBytes = 0;
    int32_t blockLength = 0, minBlockLength = 1;
    float rate = 0.0f;
    std::vector<LV2_Options_Option> options;
    const LV2_Worker_Interface* worker = nullptr;
    std::vector<std::vector<uint8_t>> pendingWork, pendingResponses;
    std::map<LV2_URID, std::pair<LV2_URID, std::vector<uint8_t>>> restoredProperties; // key: type, bytes
    std::vector<StateProperty> savedProperties;
    std::vector<Notification> sent;

    std::vector<float> controls;
    std::vector<std::vector<float>> audioIn, audioOut;
    std::vector<AtomBuffer> atomIn, atomOut;
    int controlAtomInput = -1; // index into atomIn
    std::vector<uint64_t> pendingEvents; // a sequence body's events, 8-byte aligned
    size_t pendingEventBytes = 0;
};
} // namespace velmora::tools
