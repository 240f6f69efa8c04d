/*
 * Command-line tool that makes assets by resource name, or the decode fixtures. Generators fill
 * the registry during static initialisation, before main looks up each requested name and runs its
 * maker. The first failure ends the run with exit code 1, and assets already made stay in place.
 */
#include "AssetGenerator.h"
#include "Fixtures.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <iostream>

namespace velmora::assets
{
// The map is built on the first call, so a Registration in another file can use it whatever order
// the files' statics are initialised in.
std::map<juce::String, Maker>& registry()
{
    static std::map<juce::String, Maker> makers;
    return makers;
}
} // namespace velmora::assets

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "VelmoraAssets: " << message << std::endl;
    return 1;
}
} // namespace

// VelmoraAssets --out DIR NAME...   makes the named embedded assets in DIR
// VelmoraAssets --fixtures DIR      makes the tests' decode fixtures in DIR
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit; // the artwork draws with the framework's graphics

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    if (args.size() == 2 && args[0] == "--fixtures")
    {
        juce::String error;
        return velmora::assets::makeFixtures (juce::File (args[1]), error) ? 0 : fail (error);
    }

    if (args.size() < 2 || args[0] != "--out")
        return fail ("usage: VelmoraAssets --out DIR NAME... | --fixtures DIR");

    const juce::File dir (args[1]);
    if (! dir.createDirectory())
        return fail ("cannot create " + dir.getFullPathName());

    auto& makers = velmora::assets::registry();
    for (int i = 2; i < args.size(); ++i)
    {
        const auto it = makers.find (args[i]);
        if (it == makers.end())
            return fail ("no generator for " + args[i]);

        const auto target = dir.getChildFile (args[i]);
        // The maker writes to a sibling such as BodyWidth.wav.part, moved over the target only on
        // success, so a failed maker leaves an earlier target untouched.
        const auto temp = target.getSiblingFile (target.getFileName() + ".part");
        juce::String error;
        if (! it->second (temp, error))
            return fail (args[i] + ": " + error);
        if (! temp.moveFileTo (target))
            return fail ("cannot write " + target.getFullPathName());
    }
    return 0;
}
