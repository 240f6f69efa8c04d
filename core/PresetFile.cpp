#include "core/PresetFile.h"

#include "core/PluginIdentity.h"
#include "core/UntrustedXml.h"
#include "core/platform/Platform.h"

#include <cctype>
#include <sys/stat.h>

namespace kestrel
{
namespace
{
/** Markers are ASCII; the bytes around them may be anything, even a cut UTF-8 sequence. */
bool containsMarker (const juce::MemoryBlock& data, const juce::String& marker, bool ignoreCase)
{
    const auto* bytes = static_cast<const unsigned char*> (data.getData());
    const auto* needle = marker.toRawUTF8();
    const auto n = marker.getNumBytesAsUTF8();
    const auto same = [ignoreCase] (unsigned char a, unsigned char b)
    { return a == b || (ignoreCase && a < 128 && b < 128 && std::tolower (a) == std::tolower (b)); };

    for (size_t i = 0; i + n <= data.getSize(); ++i)
    {
        size_t k = 0;
        while (k < n && same (bytes[i + k], (unsigned char) needle[k]))
            ++k;
        if (k == n)
            return true;
    }
    return n == 0;
}

/** Up to markerWindow bytes from the start of the file; empty when nothing could be read. */
juce::MemoryBlock readHead (const juce::File& file)
{
    juce::MemoryBlock head;
    juce::FileInputStream in (file);
    if (in.openedOk())
        in.readIntoMemoryBlock (head, PresetFile::markerWindow);
    return head;
}

bool isWriteProtected (const juce::File& file)
{
    // The permission bits, not access(): a user who made a preset read-only means it
    // also when the program runs with rights that would ignore them.
    struct stat info;
    if (stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ! file.hasWriteAccess();
}

juce::String failure (const juce::String& reason)
{
    return "The preset could not be saved: " + reason + ".";
}
} // namespace

// Both are pieces of the state element's tag ("Velmora_SETTINGS"), which every preset
// opens with.
juce::String PresetFile::loadMarker()
{
    return juce::String ("_SETTINGS").substring (1, 8);
}

juce::String PresetFile::saveMarker()
{
    return juce::String (velmora::identity::name).removeCharacters (" ").substring (0, 7);
}

std::unique_ptr<juce::XmlElement> PresetFile::read (const juce::File& file)
{
    if (! Platform::isRegularFile (file))
        return {};
    const auto size = file.getSize();
    if (size <= 0 || size > UntrustedXml::maximumBytes)
        return {};

    const auto head = readHead (file);
    if (head.isEmpty() || ! containsMarker (head, loadMarker(), true))
        return {};

    juce::MemoryBlock whole;
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return {};
        in.readIntoMemoryBlock (whole, UntrustedXml::maximumBytes + 1);
    }
    return UntrustedXml::parse (whole.getData(), whole.getSize());
}

juce::String PresetFile::write (const juce::XmlElement& element, const juce::File& file)
{
    if (file == juce::File() || file.isDirectory())
        return failure ("the name is not a file name");
    if (file.existsAsFile() && isWriteProtected (file))
        return failure ("the file is write-protected");

    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory() && (folder.exists() || ! folder.createDirectory().wasOk() || ! folder.isDirectory()))
        return failure ("its folder could not be created");

    const auto text = element.toString(); // declaration, 60 columns, CR LF
    const juce::MemoryBlock expected (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto holdsExpected = [&expected] (const juce::File& f)
    {
        juce::MemoryBlock data;
        return f.loadFileAsData (data) && data == expected;
    };

    {
        const juce::TemporaryFile temporary (file);
        {
            juce::FileOutputStream out (temporary.getFile());
            if (! out.openedOk())
                return failure ("the folder is not writable");
            out.writeText (text, false, false, nullptr);
            out.flush();
            if (out.getStatus().failed())
                return failure ("the file could not be written (" + out.getStatus().getErrorMessage() + ")");
        }
        // The stream does not report a short write (a full disk): read it back before
        // it takes the place of an earlier preset.
        if (! holdsExpected (temporary.getFile()))
            return failure ("the file could not be written in full");
        if (! Platform::replaceFile (temporary.getFile(), file))
            return failure ("the file could not be replaced");
    }

    if (! holdsExpected (file) || ! containsMarker (readHead (file), saveMarker(), false) || read (file) == nullptr)
        return failure ("the written file does not read back as written");
    return {};
}
} // namespace kestrel
