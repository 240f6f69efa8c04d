/*
 * Writes the processor's parameters into one XML element and reads them back for host state,
 * preset files and the clipboard. Those three routes all end in loadStateFromXml, which has
 * valuesFor migrate and limit the values under the callback lock, then reports them to the host
 * once the lock is released. Host state also sets the parameter locks and the preset path before
 * that load; a preset file sets only the path. Writer and reader share the attribute naming and
 * the "Version" text, so a change to one needs the other.
 */
#include "core/VelmoraState.h"

#include "core/KestrelParameterBool.h"
#include "core/KestrelParameterChoice.h"
#include "core/KestrelParameterFloat.h"
#include "core/PluginIdentity.h"
#include "core/PresetFile.h"
#include "core/UntrustedXml.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <charconv>
#include <cmath>

namespace
{
// Only getStateInformation writes these two attributes; presets and the clipboard come from
// createStateXml alone and so carry neither locks nor a path.
const char* const lockAttribute = "ParameterLock";
const char* const presetAttribute = "Preset";

/** Shortest text that reads back as the same float. */
juce::String numberText (float x)
{
    // to_chars ignores the locale, so the decimal point stays "." in every host. A shortest-form
    // float such as -1.1754944e-38 fits well within 32 characters, and no terminator is written,
    // hence the explicit length.
    char text[32];
    const auto result = std::to_chars (text, text + sizeof (text), x);
    return juce::String (text, (size_t) (result.ptr - text));
}

/** The whole text as a number; NaN when it is not one (empty, words, trailing junk, out of range). */
float numberFrom (const juce::String& text)
{
    // from_chars takes neither leading blanks nor a "+", so both are removed first.
    auto t = text.trim();
    if (t.startsWithChar ('+'))
        t = t.substring (1);
    const auto* begin = t.toRawUTF8();
    const auto* end = begin + t.getNumBytesAsUTF8();
    float x = 0.0f;
    const auto result = std::from_chars (begin, end, x);
    // Stopping before the end means trailing text: "0.5x" is refused. "inf" and "nan" do parse, so
    // the caller still has to test for a finite value.
    if (result.ec != std::errc() || result.ptr != end || t.isEmpty())
        return std::numeric_limits<float>::quiet_NaN();
    return x;
}

/** Old states stored "Spring Type" as a number: the item each one meant. */
juce::String springTypeForNumber (double k)
{
    // Upper bounds in ascending order, and the first match wins, so rows must stay sorted.
    // 0.0333333 passes the first row and stops at the second, "RE-201 (dark)"; a value above the
    // last bound, or NaN, matches no row and gives "GBS (mono)".
    struct Row
    {
        double atMost;
        const char* text;
    };
    static const Row rows[] = { { 0.0001, "GBS (mono)" }, { 0.0333344, "RE-201 (dark)" }, { 0.0666678, "SR-202W" },
        { 0.100002, "HR-12" }, { 0.133335, "A-199" }, { 0.166669, "REV-25" }, { 0.200002, "RA-844" },
        { 0.233335, "Audition" }, { 0.266668, "GBS (stereo)" }, { 0.300002, "RV-1" } };
    for (const auto& row : rows)
        if (k <= row.atMost)
            return row.text;
    return "GBS (mono)";
}

bool isAnyOf (const juce::String& name, std::initializer_list<const char*> names)
{
    for (auto* n : names)
        if (name.equalsIgnoreCase (n))
            return true;
    return false;
}

/** Resumes processing when a load ends, whichever way it ends. */
struct SuspendedProcessing
{
    explicit SuspendedProcessing (juce::AudioProcessor& p) : processor (p) { processor.suspendProcessing (true); }
    ~SuspendedProcessing() { processor.suspendProcessing (false); }
    juce::AudioProcessor& processor;
};
} // namespace

// Both references are kept, so the processor and the flag must outlive this object.
VelmoraState::VelmoraState (KestrelProcessor& p, std::atomic<bool>& editorFlag) : processor (p), editorVisible (editorFlag) {}

juce::String VelmoraState::tag()
{
    // An XML tag name cannot contain spaces.
    return juce::String (velmora::identity::name).removeCharacters (" ") + "_SETTINGS";
}

bool VelmoraState::isStateElement (const juce::XmlElement& element)
{
    return element.getTagName().equalsIgnoreCase (tag());
}

//==============================================================================
std::unique_ptr<juce::XmlElement> VelmoraState::createStateXml() const
{
    auto element = std::make_unique<juce::XmlElement> (tag());
    const juce::ScopedLock lock (processor.getCallbackLock());

    for (auto* p : processor.getParameters())
    {
        // The name without spaces is the key: "IR Fade In" becomes "IRFadeIn". valuesFor builds
        // the same key, and two names that differ only in spaces would collide.
        const auto attribute = p->getName (1024).removeCharacters (" ");
        // A choice is stored as its item's text, so a saved state does not depend on the item
        // order; the other parameters store their normalised value.
        if (auto* choice = dynamic_cast<kestrel::KestrelParameterChoice*> (p))
            element->setAttribute (attribute, choice->choices[choice->getIndex()]);
        else
            element->setAttribute (attribute, numberText (p->getValue()));
    }
    // valuesFor picks its migrations by this text.
    element->setAttribute ("Version", velmora::identity::version);
    element->setAttribute ("Editor", editorVisible.load() ? 1 : 0);
    return element;
}

std::vector<std::optional<float>> VelmoraState::valuesFor (const juce::XmlElement& element,
    const juce::Array<juce::AudioProcessorParameter*>& parameters, bool fromPreset,
    const juce::StringArray& lockedParameters)
{
    // An element without a version counts as both classA and classB, so it gets both sets of
    // conversions; 1.0.0 gets only the first and 1.1.0 only the second. All of these, with 1.1.5
    // and 1.1.6, hold choices as numbers.
    const auto version = element.getStringAttribute ("Version", "noversion");
    const auto noVersion = version == "noversion";
    const auto classA = noVersion || version.equalsIgnoreCase ("1.0.0");
    const auto classB = noVersion || version.equalsIgnoreCase ("1.1.0");
    const auto numericChoice = classA || classB || version.equalsIgnoreCase ("1.1.5") || version.equalsIgnoreCase ("1.1.6");

    std::vector<std::optional<float>> values;
    values.reserve ((size_t) parameters.size());

    for (auto* p : parameters)
    {
        const auto name = p->getName (1024);
        const auto attribute = name.removeCharacters (" ");
        // The empty entry keeps the result aligned with the parameter list, which loadStateFromXml
        // indexes in step. Locks are compared with the full name, spaces included.
        if (fromPreset && (attribute == "Bypass" || lockedParameters.contains (name)))
        {
            values.emplace_back();
            continue;
        }

        const auto fallback = p->getDefaultValue();
        const auto present = element.hasAttribute (attribute);
        const auto& text = element.getStringAttribute (attribute);
        // Text that is no number becomes NaN here and is replaced by the default further down;
        // item texts are read from the attribute itself, not from this value.
        const auto stored = present ? numberFrom (text) : fallback;

        float x = 0.0f;
        // The named conversions come before the general cases. From 1.0.0 a "Pre-Delay" of 0.8
        // becomes 0.4; from 1.1.0 an "IR Pitch" of 0.3 becomes 0.7 and an "IR Start" of 0.25
        // becomes 0.5.
        if (classA && name == "Pre-Delay")
            x = stored * 0.5f;
        else if (classB && isAnyOf (name, { "IR Pitch", "IR Fade Out", "IR Fade In Curve", "IR Fade Out Curve" }))
            x = present ? 1.0f - stored : fallback; // a missing value counts as 1 - default
        else if (classB && isAnyOf (name, { "IR Fade In", "IR Start" }))
            x = std::sqrt (stored);
        else if (dynamic_cast<kestrel::KestrelParameterChoice*> (p) != nullptr)
        {
            // A missing item keeps the default, as every other missing value does: with
            // "Init" loaded that is its model, not the first one.
            if (! present)
                x = fallback;
            else if (numericChoice)
                x = p->getValueForText (springTypeForNumber (stored));
            else
                x = p->getValueForText (text.equalsIgnoreCase ("RE-201") ? juce::String ("RE-201 (dark)") : text);
        }
        else
            x = stored;

        // Catches unreadable text, infinities and the root of a negative number. It must precede
        // the limiting, because NaN fails both comparisons in jlimit and would pass through.
        if (! std::isfinite (x))
            x = fallback;
        x = juce::jlimit (0.0f, 1.0f, x);
        if (p->isBoolean())
            x = x >= 0.5f ? 1.0f : 0.0f; // a stored switch is on or off, never between
        values.emplace_back (x);
    }
    return values;
}

bool VelmoraState::loadStateFromXml (const juce::XmlElement* element, bool fromPreset)
{
    const SuspendedProcessing suspended (processor);
    // The guard above is already active, so this early return resumes processing too.
    if (element == nullptr || ! isStateElement (*element))
        return false;

    const auto& parameters = processor.getParameters();
    const auto locks = processor.lockedParameters.get(); // taken before, never under, the callback lock
    std::vector<std::optional<float>> values;
    {
        const juce::ScopedLock lock (processor.getCallbackLock());
        editorVisible = element->getIntAttribute ("Editor", 0) != 0;
        values = valuesFor (*element, parameters, fromPreset, locks);
    }

    // Outside the lock: a host may answer a notification by calling back into us.
    for (int i = 0; i < parameters.size(); ++i)
    {
        // An empty entry is a parameter that keeps its value, and the host is told nothing about
        // it.
        if (const auto& x = values[(size_t) i])
        {
            auto* p = parameters[i];
            p->beginChangeGesture();
            p->setValueNotifyingHost (*x);
            p->endChangeGesture();
        }
    }

    if (onModelReload)
        onModelReload (fromPreset);
    return true;
}

//==============================================================================
void VelmoraState::getStateInformation (juce::MemoryBlock& destData) const
{
    auto element = createStateXml();
    element->setAttribute (lockAttribute, processor.lockedParameterText.get());
    element->setAttribute (presetAttribute, processor.presetPath.get());
    juce::AudioProcessor::copyXmlToBinary (*element, destData);
}

void VelmoraState::setStateInformation (const void* data, int sizeInBytes)
{
    const auto element = kestrel::UntrustedXml::fromBinary (data, sizeInBytes);
    // Checked here as well as in loadStateFromXml, because the locks and the path are replaced
    // before that call.
    if (element == nullptr || ! isStateElement (*element))
        return;

    const auto lockText = element->getStringAttribute (lockAttribute);
    // "A||B" gives the two names A and B. A missing attribute reads as empty text, which clears
    // the locks.
    auto locks = juce::StringArray::fromTokens (lockText, "|", "");
    locks.removeEmptyStrings();
    processor.setParameterLocks (locks, lockText);
    processor.presetPath = element->getStringAttribute (presetAttribute);

    // With false, "Bypass" and the locked parameters are restored too; locks hold only against
    // presets.
    loadStateFromXml (element.get(), false);
    if (onHostStateLoaded)
        onHostStateLoaded();
}

//==============================================================================
void VelmoraState::copyStateToClipboard() const
{
    juce::SystemClipboard::copyTextToClipboard (createStateXml()->toString());
}

bool VelmoraState::pasteStateFromClipboard()
{
    const auto element = kestrel::UntrustedXml::parse (juce::SystemClipboard::getTextFromClipboard());
    // A refused text arrives as null, which loadStateFromXml turns into false.
    return loadStateFromXml (element.get(), false);
}

//==============================================================================
void VelmoraState::loadPresetFile (const juce::String& path)
{
    // juce::File expects an absolute path, so a relative one is turned away before a File is made
    // from it.
    if (! juce::File::isAbsolutePath (path))
        return;
    const auto element = kestrel::PresetFile::read (juce::File (path));
    if (element == nullptr || ! isStateElement (*element))
        return;

    // Set only after the element has been accepted, so a refused file leaves the old path in
    // place.
    processor.presetPath = path;
    loadStateFromXml (element.get(), true);
}

juce::String VelmoraState::savePresetFile (const juce::String& path) const
{
    // A relative path is handed on as an empty File, and the answer of write is returned as it is.
    return kestrel::PresetFile::write (*createStateXml(), juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
}

void VelmoraState::loadDefaultPreset()
{
    const auto folder = processor.settings.getUserDataFolder();
    // With no user data folder the File stays empty, so "/Init.qvp" in the root is never tried.
    const auto file = folder == juce::File() ? juce::File() : juce::File (folder.getFullPathName() + "/Init.qvp");

    if (file != juce::File() && file.existsAsFile())
    {
        loadPresetFile (file.getFullPathName());
        // Runs after the load, since it takes over the values then current. valuesFor uses the
        // defaults for missing or unreadable values. The method is reached through each concrete
        // type, hence the casts.
        for (auto* p : processor.getParameters())
        {
            if (auto* f = dynamic_cast<kestrel::KestrelParameterFloat*> (p))
                f->adoptCurrentValueAsDefault();
            else if (auto* b = dynamic_cast<kestrel::KestrelParameterBool*> (p))
                b->adoptCurrentValueAsDefault();
            else if (auto* c = dynamic_cast<kestrel::KestrelParameterChoice*> (p))
                c->adoptCurrentValueAsDefault();
        }
        return;
    }

    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (p->getDefaultValue());
}
