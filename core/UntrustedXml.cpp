#include "core/UntrustedXml.h"

#include <cstring>

namespace kestrel
{
namespace
{
constexpr juce::uint32 stateBlockMagic = 0x21324356; // juce::AudioProcessor::copyXmlToBinary's

bool declaresDtdOrEntities (const juce::String& text)
{
    return text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY");
}

/** The framework's parser loops for ever on a processing instruction followed by text inside
    an element: only a declaration ahead of everything else is taken. */
bool hasLaterProcessingInstruction (const juce::String& text)
{
    const auto first = text.indexOf ("<?");
    return first >= 0 && (first != text.indexOfChar ('<') || text.indexOf (first + 2, "<?") >= 0);
}

bool isAnyOf (const juce::String& name, std::initializer_list<const char*> names)
{
    for (auto* n : names)
        if (name.equalsIgnoreCase (n))
            return true;
    return false;
}

/** Only the predefined entities and references to a Unicode character are taken: the
    framework's parser reads an unknown entity's name back as markup, past the end of the
    string it keeps it in, and stores a reference beyond Unicode as broken UTF-8. */
bool hasUnsafeEntityReference (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (*p != '&')
            continue;
        juce::String name;
        auto q = p + 1;
        for (int n = 0; ! q.isEmpty() && *q != ';' && n < 12; ++q, ++n)
            name += *q;
        if (*q != ';')
            return true;
        if (isAnyOf (name, { "amp", "quot", "apos", "lt", "gt" }))
            continue;
        if (! name.startsWithChar ('#'))
            return true;
        const auto hex = name[1] == 'x' || name[1] == 'X';
        const auto digits = name.substring (hex ? 2 : 1);
        if (digits.isEmpty() || digits.length() > 8 || ! digits.containsOnly (hex ? "0123456789abcdefABCDEF" : "0123456789"))
            return true;
        const auto code = hex ? digits.getHexValue64() : digits.getLargeIntValue();
        if (code <= 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return true;
    }
    return false;
}

int countTags (const juce::String& text)
{
    int tags = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p == '<')
            ++tags;
    return tags;
}
} // namespace

std::unique_ptr<juce::XmlElement> UntrustedXml::parse (const juce::String& text, int byteLimit)
{
    // A string made from broken UTF-8 (the clipboard hands over another program's bytes
    // unchecked) makes the framework's parser and string code read past its end; its
    // own length counts characters, which stop at the first broken one.
    const auto* bytes = text.toRawUTF8();
    const auto numBytes = std::strlen (bytes);
    if (numBytes > (size_t) byteLimit || ! juce::CharPointer_UTF8::isValidString (bytes, (int) numBytes))
        return {};
    if (declaresDtdOrEntities (text) || hasLaterProcessingInstruction (text) || hasUnsafeEntityReference (text)
        || countTags (text) > maximumTags)
        return {};

    // The framework's parser returns what it has read when the text runs out inside the
    // document element: a cut-off file must not load as a part of its values.
    if (! text.trimEnd().endsWithChar ('>'))
        return {};

    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

std::unique_ptr<juce::XmlElement> UntrustedXml::parse (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0 || numBytes > (size_t) maximumBytes)
        return {};

    auto* bytes = static_cast<const char*> (data);
    if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        numBytes -= 3;
    }
    if (numBytes == 0 || ! juce::CharPointer_UTF8::isValidString (bytes, (int) numBytes))
        return {};

    return parse (juce::String::fromUTF8 (bytes, (int) numBytes));
}

std::unique_ptr<juce::XmlElement> UntrustedXml::fromBinary (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != stateBlockMagic)
        return {};

    const auto declaredLength = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto length = juce::jmin ((size_t) declaredLength, (size_t) sizeInBytes - 8);
    return parse (juce::addBytesToPointer (data, 8), length);
}
} // namespace kestrel
