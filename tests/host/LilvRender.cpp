// A small LV2 host on lilv, the reference host library: renders a raw float file
// through one plug-in. It provides what the framework's LV2 plug-ins require
// (urid:map, options with the block length, boundedBlockLength) and feeds their
// atom ports empty sequences.
//
// lilv-render BUNDLE_DIR URI RATE BLOCK IN.f32 OUT.f32
// IN and OUT are interleaved stereo float32.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
std::map<std::string, LV2_URID> uridTable;
std::vector<std::string> uridNames;

LV2_URID mapUri (LV2_URID_Map_Handle, const char* uri)
{
    const auto it = uridTable.find (uri);
    if (it != uridTable.end())
        return it->second;
    uridNames.emplace_back (uri);
    return uridTable[uri] = (LV2_URID) uridNames.size();
}

const char* unmapUri (LV2_URID_Unmap_Handle, LV2_URID urid)
{
    return urid >= 1 && urid <= uridNames.size() ? uridNames[urid - 1].c_str() : nullptr;
}

int fail (const std::string& message)
{
    std::fprintf (stderr, "lilv-render: %s\n", message.c_str());
    return 1;
}

struct AtomBuffer
{
    explicit AtomBuffer (size_t bytes) : storage ((bytes + 7) / 8) {}
    LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*> (storage.data()); }
    uint32_t capacity() const { return (uint32_t) (storage.size() * 8); }
    std::vector<uint64_t> storage; // 8-byte aligned, as atoms need
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 7)
        return fail ("usage: lilv-render BUNDLE_DIR URI RATE BLOCK IN.f32 OUT.f32");

    const std::string bundle = std::string (argv[1]) + "/";
    const std::string uri = argv[2];
    const double rate = std::atof (argv[3]);
    const int32_t block = std::atoi (argv[4]);
    if (rate <= 0.0 || block <= 0)
        return fail ("bad rate or block size");

    std::ifstream inFile (argv[5], std::ios::binary);
    if (! inFile)
        return fail (std::string ("cannot read ") + argv[5]);
    std::vector<float> input;
    inFile.seekg (0, std::ios::end);
    const auto bytes = (size_t) inFile.tellg();
    inFile.seekg (0);
    input.assign (bytes / sizeof (float), 0.0f);
    inFile.read (reinterpret_cast<char*> (input.data()), (std::streamsize) (input.size() * sizeof (float)));
    const auto frames = input.size() / 2;

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world); // the LV2 specifications on LV2_PATH
    LilvNode* bundleUri = lilv_new_file_uri (world, nullptr, bundle.c_str());
    lilv_world_load_bundle (world, bundleUri);
    LilvNode* pluginUri = lilv_new_uri (world, uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri);
    if (plugin == nullptr)
        return fail ("no plug-in " + uri + " in " + bundle);

    LV2_URID_Map map { nullptr, mapUri };
    LV2_URID_Unmap unmap { nullptr, unmapUri };
    const auto atomInt = mapUri (nullptr, LV2_ATOM__Int);
    const auto atomFloat = mapUri (nullptr, LV2_ATOM__Float);
    const int32_t minBlock = 1;
    const float sampleRate = (float) rate;
    LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, mapUri (nullptr, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), atomInt, &block },
        { LV2_OPTIONS_INSTANCE, 0, mapUri (nullptr, LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), atomInt, &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, mapUri (nullptr, LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), atomInt, &block },
        { LV2_OPTIONS_INSTANCE, 0, mapUri (nullptr, "http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float), atomFloat, &sampleRate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    LV2_Feature mapFeature { LV2_URID__map, &map };
    LV2_Feature unmapFeature { LV2_URID__unmap, &unmap };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    LilvInstance* instance = lilv_plugin_instantiate (plugin, rate, features);
    if (instance == nullptr)
        return fail ("instantiation failed");

    LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> defaults (numPorts), controls (numPorts);
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
    std::vector<std::vector<float>> audioIn, audioOut;
    std::vector<AtomBuffer> atomIn, atomOut;
    audioIn.reserve (numPorts); audioOut.reserve (numPorts); atomIn.reserve (numPorts); atomOut.reserve (numPorts);
    const auto sequenceType = mapUri (nullptr, LV2_ATOM__Sequence);
    const auto chunkType = mapUri (nullptr, LV2_ATOM__Chunk);

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool isInput = lilv_port_is_a (plugin, port, inputClass);
        if (lilv_port_is_a (plugin, port, audioClass))
        {
            auto& buffers = isInput ? audioIn : audioOut;
            buffers.emplace_back ((size_t) block, 0.0f);
            lilv_instance_connect_port (instance, i, buffers.back().data());
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            auto& buffers = isInput ? atomIn : atomOut;
            buffers.emplace_back (8192);
            lilv_instance_connect_port (instance, i, buffers.back().sequence());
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
    if (audioIn.size() != 2 || audioOut.size() != 2)
        return fail ("expected a stereo plug-in");

    std::vector<float> output (frames * 2, 0.0f);
    lilv_instance_activate (instance);
    for (size_t pos = 0; pos < frames; pos += (size_t) block)
    {
        const auto n = (uint32_t) std::min<size_t> ((size_t) block, frames - pos);
        for (size_t f = 0; f < n; ++f)
            for (size_t ch = 0; ch < 2; ++ch)
                audioIn[ch][f] = input[(pos + f) * 2 + ch];
        for (auto& a : atomIn)
        {
            auto* seq = a.sequence();
            seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
            seq->atom.type = sequenceType;
            seq->body.unit = 0;
            seq->body.pad = 0;
        }
        for (auto& a : atomOut)
        {
            auto* seq = a.sequence();
            seq->atom.size = a.capacity() - (uint32_t) sizeof (LV2_Atom);
            seq->atom.type = chunkType;
        }
        lilv_instance_run (instance, n);
        for (size_t f = 0; f < n; ++f)
            for (size_t ch = 0; ch < 2; ++ch)
                output[(pos + f) * 2 + ch] = audioOut[ch][f];
    }
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);

    lilv_node_free (audioClass);
    lilv_node_free (controlClass);
    lilv_node_free (atomClass);
    lilv_node_free (inputClass);
    lilv_node_free (pluginUri);
    lilv_node_free (bundleUri);
    lilv_world_free (world);

    std::ofstream outFile (argv[6], std::ios::binary);
    outFile.write (reinterpret_cast<const char*> (output.data()), (std::streamsize) (output.size() * sizeof (float)));
    return outFile ? 0 : fail (std::string ("cannot write ") + argv[6]);
}
