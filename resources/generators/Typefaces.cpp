/*
 * Registers two font assets during static initialisation, each with a Maker that copies an
 * installed system font to the target file.
 */
#include "AssetGenerator.h"

// Open Sans comes from Debian's fonts-open-sans, copied byte for byte.
namespace velmora::assets
{
namespace
{
Maker copyOf (const char* path)
{
    // Only the pointer is captured, so path must outlive the Maker, as the string literals below
    // do.
    return [path] (const juce::File& target, juce::String& error)
    {
        const juce::File source (path);
        if (! source.existsAsFile())
        {
            error = juce::String ("missing ") + path + " (install fonts-open-sans)";
            return false;
        }
        return source.copyFileTo (target);
    };
}

const Registration regular ("OpenSans-Regular.ttf", copyOf ("/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf"));
const Registration bold ("OpenSans-Bold.ttf", copyOf ("/usr/share/fonts/truetype/open-sans/OpenSans-Bold.ttf"));
} // namespace
} // namespace velmora::assets
