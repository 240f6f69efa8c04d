/*
 * Turns a module path into a plug-in instance. The constructor registers three formats; load picks
 * one by file extension, asks it which plug-ins the module holds and instantiates the first. A
 * failure returns null with a message in error.
 */
#include "PluginLoader.h"

namespace velmora::tools
{
PluginLoader::PluginLoader()
{
    formats.addFormat (new juce::VST3PluginFormat());
    formats.addFormat (new juce::VSTPluginFormat());
    formats.addFormat (new juce::LV2PluginFormat());
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::load (const juce::File& module, double sampleRate, int blockSize,
                                                               juce::PluginDescription& description, juce::String& error)
{
    if (! module.exists())
    {
        error = "no module at " + module.getFullPathName();
        return nullptr;
    }

    const auto ext = module.getFileExtension().toLowerCase();
    const juce::String formatName = ext == ".vst3" ? "VST3" : ext == ".lv2" ? "LV2" : ext == ".so" ? "VST" : "";
    juce::AudioPluginFormat* format = nullptr;
    for (auto* f : formats.getFormats())
        if (f->getName() == formatName)
            format = f;
    if (format == nullptr)
    {
        error = "not a .vst3, .lv2 or .so module: " + module.getFullPathName();
        return nullptr;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    if (formatName == "LV2")
    {
        // the LV2 format finds plug-ins by URI: load the bundle's folder, then take the URIs its manifest names
        const auto known = format->searchPathsForPlugins (juce::FileSearchPath (module.getParentDirectory().getFullPathName()), false, true);
        // The angle brackets make the match exact: a URI that is only the start of a longer one is
        // not taken. A manifest that cannot be read gives empty text, so no URI matches and the
        // error below reports it.
        const auto manifest = module.getChildFile ("manifest.ttl").loadFileAsString();
        for (const auto& uri : known)
            if (manifest.contains ("<" + uri + ">"))
                format->findAllTypesForFile (found, uri);
    }
    else
    {
        format->findAllTypesForFile (found, module.getFullPathName());
    }

    if (found.isEmpty())
    {
        error = "no plug-in found in " + module.getFullPathName();
        return nullptr;
    }

    // Copied because found deletes its entries on return.
    description = *found[0];
    auto instance = formats.createPluginInstance (description, sampleRate, blockSize, error);
    // The caller prints error, so a null instance must not leave it empty.
    if (instance == nullptr && error.isEmpty())
        error = "the module would not create an instance";
    return instance;
}
} // namespace velmora::tools
