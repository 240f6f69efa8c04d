/*
 * Keeps two sets of persistent settings, one shared by the maker and one for the product, as XML
 * attributes in files below the maker's folder. Getters and setters work on an in-memory element
 * that is loaded on first use, and changes reach disk only through a save call. Each path is built
 * from the maker's folder downwards, creating folders on the way, and an empty File stands for a
 * location that cannot be used. Reads and writes both pass through the link check, so a linked
 * settings file must resolve to somewhere inside the maker's folder.
 */
#include "core/GlobalSettings.h"

#include "core/PluginIdentity.h"
#include "core/UntrustedXml.h"
#include "core/platform/Platform.h"

#include <cmath>

namespace kestrel
{
namespace
{
// Settings files hold a dozen attributes: anything far larger is not ours. The one limit for
// reading and writing, so a file the store wrote always reads back.
constexpr int maximumFileBytes = 1 << 20;

// The finite test has to come first, because clamping a NaN would not give a usable number. With a
// range of 0.5 to 2.0, a stored 3.0 becomes 2.0, while NaN or infinity becomes the fallback.
template <typename T>
T finiteWithin (double value, T fallback, T low, T high)
{
    return std::isfinite (value) ? (T) juce::jlimit ((double) low, (double) high, value) : fallback;
}

// Accepts 0 or a power of two from 32 to 8192, and turns anything else into 0 instead of rounding
// it: 64 stays 64, while 48 and 16 both become 0.
int legalTailBlockSize (int size)
{
    return size == 0 || (size >= 32 && size <= 8192 && juce::isPowerOfTwo (size)) ? size : 0;
}
} // namespace

// Spaces are removed because both names become part of XML tag names, which cannot contain them,
// as well as of folder and file names.
GlobalSettings::GlobalSettings()
    : productName (juce::String (velmora::identity::name).removeCharacters (" "))
    , makerName (juce::String (velmora::identity::manufacturer).removeCharacters (" "))
{
}

//==============================================================================
juce::String GlobalSettings::makerTag() const
{
    // Used only when the file yields no element; a file that parses keeps its own root tag.
    return makerName.toUpperCase() + "_GLOBAL_SETTINGS";
}
juce::String GlobalSettings::productTag() const
{
    return productName + "_GLOBAL_SETTINGS";
}

// Replaces the element in memory, so unsaved changes are lost and pointers or references from
// earlier calls dangle. The returned pointer is never null and stays owned by this object.
juce::XmlElement* GlobalSettings::loadMakerSettings()
{
    makerSettings = readFile (getMakerSettingsFile(), makerTag());
    return makerSettings.get();
}

juce::XmlElement* GlobalSettings::loadProductSettings()
{
    productSettings = readFile (getProductSettingsFile(), productTag());
    return productSettings.get();
}

bool GlobalSettings::saveMakerSettings()
{
    return writeFile (maker(), getMakerSettingsFile());
}
bool GlobalSettings::saveProductSettings()
{
    return writeFile (product(), getProductSettingsFile());
}

juce::XmlElement& GlobalSettings::maker()
{
    // Loading happens once, on first access. The dereference below relies on readFile returning an
    // element even when the file is unusable.
    if (makerSettings == nullptr)
        loadMakerSettings();
    return *makerSettings;
}

juce::XmlElement& GlobalSettings::product()
{
    if (productSettings == nullptr)
        loadProductSettings();
    return *productSettings;
}

std::unique_ptr<juce::XmlElement> GlobalSettings::readFile (
    const juce::File& file, const juce::String& defaultTag) const
{
    std::unique_ptr<juce::XmlElement> parsed;
    if (const auto target = resolveInside (file); target != juce::File())
    {
        if (!target.exists())
            target.create(); // a first run leaves an empty file, as every later run expects
        // From text, not from the file: a document then cannot pull in other files as entities.
        if (Platform::isRegularFile (target) && target.getSize() <= maximumFileBytes)
            parsed = UntrustedXml::parse (target.loadFileAsString(), maximumFileBytes);
    }
    if (parsed == nullptr)
        parsed = std::make_unique<juce::XmlElement> (defaultTag);
    // The result is a sorted copy holding the root tag and its attributes; child elements in the
    // file are not carried over.
    return sortAttributes (*parsed);
}

bool GlobalSettings::writeFile (const juce::XmlElement& element, const juce::File& file) const
{
    // Writing goes to the resolved target, so a permitted link stays in place and the file it
    // points to is replaced.
    const auto target = resolveInside (file);
    if (target == juce::File() || target.isDirectory())
        return false;

    // Larger than a read takes, it would come back as defaults and be overwritten by them.
    juce::MemoryOutputStream text;
    // Serialising to memory first gives the exact byte count, needed for the limit here and for
    // the short-write check below.
    sortAttributes (element)->writeTo (text, {});
    if (text.getDataSize() > (size_t) maximumFileBytes)
        return false;

    // A crash mid-write leaves a stray temporary file, never a cut-off settings file.
    const juce::TemporaryFile temporary (target);
    {
        // The inner scope closes the stream before the temporary file is moved over the target.
        juce::FileOutputStream out (temporary.getFile());
        if (!out.openedOk())
            return false;
        const auto written = out.write (text.getData(), text.getDataSize());
        out.flush();
        // the stream does not report a short write (a full disk): the size does
        if (!written || out.getStatus().failed() || temporary.getFile().getSize() != (juce::int64) text.getDataSize())
            return false;
    }
    return Platform::replaceFile (temporary.getFile(), target);
}

std::unique_ptr<juce::XmlElement> GlobalSettings::sortAttributes (const juce::XmlElement& element)
{
    // Sorts indices instead of attributes, since the source element is const. Names that differ
    // only in case compare equal and keep their original order.
    juce::Array<int> order;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        order.add (i);
    std::stable_sort (order.begin(), order.end(),
        [&] (int a, int b)
        { return element.getAttributeName (a).compareIgnoreCase (element.getAttributeName (b)) < 0; });

    auto sorted = std::make_unique<juce::XmlElement> (element.getTagName());
    for (auto i : order)
        sorted->setAttribute (element.getAttributeName (i), element.getAttributeValue (i));
    return sorted;
}

//==============================================================================
bool GlobalSettings::getMakerBool (const juce::String& key, bool defaultValue)
{
    return maker().getBoolAttribute (key, defaultValue);
}

juce::String GlobalSettings::getMakerString (const juce::String& key, const juce::String& defaultValue)
{
    return maker().getStringAttribute (key, defaultValue);
}

// Changes memory only; saveMakerSettings must follow for the value to persist.
void GlobalSettings::setMakerInt (const juce::String& key, int value)
{
    maker().setAttribute (key, juce::String (value));
}

void GlobalSettings::setMakerString (const juce::String& key, const juce::String& value)
{
    maker().setAttribute (key, value);
}

double GlobalSettings::getProductDouble (const juce::String& key, double defaultValue)
{
    return product().getDoubleAttribute (key, defaultValue);
}

int GlobalSettings::getProductInt (const juce::String& key)
{
    // A missing key reads as an empty string and so gives 0; there is no way to tell it from a
    // stored 0.
    return product().getStringAttribute (key).getIntValue();
}

bool GlobalSettings::getProductBool (const juce::String& key, bool defaultValue)
{
    return product().getBoolAttribute (key, defaultValue);
}

void GlobalSettings::setProductDouble (const juce::String& key, double value)
{
    product().setAttribute (key, juce::String (value));
}

void GlobalSettings::setProductInt (const juce::String& key, int value)
{
    product().setAttribute (key, juce::String (value));
}

juce::String GlobalSettings::getProductString (const juce::String& key, const juce::String& defaultValue)
{
    return product().getStringAttribute (key, defaultValue);
}

void GlobalSettings::setProductString (const juce::String& key, const juce::String& value)
{
    product().setAttribute (key, value);
}

void GlobalSettings::removeProductValue (const juce::String& key)
{
    product().removeAttribute (key);
}

GlobalSettings::MakerOptions GlobalSettings::getMakerOptions()
{
    const MakerOptions defaults;
    MakerOptions o;
    o.leftHandedMouse = getMakerBool (leftHandedMouseKey, defaults.leftHandedMouse);
    o.darkTheme = getMakerBool (darkThemeKey, defaults.darkTheme);
    o.accelerateGui = getMakerBool (accelerateGuiKey, defaults.accelerateGui);
    o.notifications = getMakerBool (notificationsKey, defaults.notifications);
    return o;
}

// Values from the file may have been edited by hand, so numbers are brought into range here before
// anyone uses them. A missing tail block size reads as 0, which is itself a legal value.
GlobalSettings::ProductOptions GlobalSettings::getProductOptions()
{
    const ProductOptions d;
    ProductOptions o;
    o.windowSize = finiteWithin (getProductDouble (windowSizeKey, d.windowSize), d.windowSize, 0.5, 2.0);
    o.brightness = finiteWithin (getProductDouble (brightnessKey, d.brightness), d.brightness, -0.5f, 0.5f);
    o.contrast = finiteWithin (getProductDouble (contrastKey, d.contrast), d.contrast, -0.5f, 0.5f);
    o.caseSound = getProductBool (caseSoundKey, d.caseSound);
    o.tailBlockSize = legalTailBlockSize (getProductInt (tailBlockSizeKey));
    o.loadIrInAudioThread = getProductBool (loadIrInAudioThreadKey, d.loadIrInAudioThread);
    o.reduceCpuLoad = getProductBool (reduceCpuLoadKey, d.reduceCpuLoad);
    return o;
}

// Reloads before setting its own keys, so product values set earlier but not yet saved are
// dropped. The result is false if the file could not be written.
bool GlobalSettings::saveProductOptions (const ProductOptions& options)
{
    const ProductOptions d;
    loadProductSettings(); // keep what other instances wrote to keys we do not own
    setProductDouble (windowSizeKey, finiteWithin (options.windowSize, d.windowSize, 0.5, 2.0));
    setProductDouble (brightnessKey, options.brightness);
    setProductDouble (contrastKey, options.contrast);
    // Switches are stored as 1 or 0, which getBoolAttribute reads back as true or false.
    setProductInt (caseSoundKey, options.caseSound ? 1 : 0);
    setProductInt (tailBlockSizeKey, options.tailBlockSize);
    setProductInt (loadIrInAudioThreadKey, options.loadIrInAudioThread ? 1 : 0);
    setProductInt (reduceCpuLoadKey, options.reduceCpuLoad ? 1 : 0);
    return saveProductSettings();
}

//==============================================================================
juce::File GlobalSettings::makerFolderPath() const
{
    // Only builds the path and touches no folder, which lets ensureFolder and resolveInside use it
    // without calling themselves through getMakerFolder.
    const auto base = Platform::getCommonDocumentsPath();
    return base.isEmpty() ? juce::File() : juce::File (base + "/" + makerName);
}

juce::File GlobalSettings::childFolder (const juce::File& parent, const juce::String& name) const
{
    // File() + "/x" would be "/x": an unusable parent never becomes the root.
    return parent == juce::File() ? juce::File() : ensureFolder (juce::File (parent.getFullPathName() + "/" + name));
}

juce::File GlobalSettings::getMakerFolder() const
{
    return ensureFolder (makerFolderPath());
}
juce::File GlobalSettings::getSettingsFolder() const
{
    return childFolder (getMakerFolder(), "Settings");
}
juce::File GlobalSettings::getTempFolder() const
{
    return childFolder (getMakerFolder(), "Temp");
}
juce::File GlobalSettings::getNewsFolder() const
{
    return childFolder (getTempFolder(), "News");
}

juce::File GlobalSettings::getUserDataFolder() const
{
    return childFolder (childFolder (getMakerFolder(), "Presets"), productName);
}

// Asking for the path creates the folders above it, but not the file; readFile does that.
juce::File GlobalSettings::getMakerSettingsFile() const
{
    const auto folder = getSettingsFolder();
    return folder == juce::File() ? juce::File() : juce::File (folder.getFullPathName() + "/" + makerName + ".qvs");
}

juce::File GlobalSettings::getProductSettingsFile() const
{
    const auto folder = getSettingsFolder();
    return folder == juce::File() ? juce::File() : juce::File (folder.getFullPathName() + "/" + productName + ".qvs");
}

juce::File GlobalSettings::getNotificationFile() const
{
    const auto folder = getNewsFolder();
    return folder == juce::File() ? juce::File() : juce::File (folder.getFullPathName() + "/" + productName + ".qvn");
}

juce::File GlobalSettings::getModuleFile()
{
    // The address of a static in this code identifies the binary that contains it, which for a
    // plug-in differs from the host's executable.
    static const char addressInThisModule = 0;
    return Platform::getModuleFile (&addressInThisModule);
}

//==============================================================================
juce::File GlobalSettings::resolveInside (const juce::File& path) const
{
    // A path that is not itself a link passes unchanged, whether or not it exists.
    if (path == juce::File() || !Platform::isLink (path))
        return path;

    const auto target = Platform::resolveLink (path);
    // The root is resolved too, because the maker's folder may be a link. If it points to /data/M,
    // a link below it resolves to something like /data/M/x, which would not count as a child of
    // the unresolved path.
    const auto root = Platform::resolveLink (makerFolderPath());
    if (target == juce::File() || root == juce::File())
        return {};
    return target == root || target.isAChildOf (root) ? target : juce::File();
}

// Returns the folder to use, which can differ from the one passed in when that is a link. Callers
// must build on the returned path and treat an empty File as failure.
juce::File GlobalSettings::ensureFolder (const juce::File& folder) const
{
    if (folder == juce::File())
        return {};

    auto path = folder;
    if (Platform::isLink (folder))
    {
        // The maker's folder sits in the user's own data folder: a link there is the
        // user's choice. Below it, a link must not lead writes anywhere else.
        path = folder == makerFolderPath() ? Platform::resolveLink (folder) : resolveInside (folder);
        if (path == juce::File())
            return {};
    }

    if (path.isDirectory())
        return path;
    // Something other than a folder already has this name, and it is left untouched.
    if (path.exists())
        return {};
    // mkdir never follows a link, so a link that appears in the meantime fails here.
    return path.createDirectory().wasOk() && path.isDirectory() && !Platform::isLink (path) ? path : juce::File();
}
} // namespace kestrel
