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

int countTags (const juce::String& text)
{
    int tags = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p == '<')
            ++tags;
    return tags;
}
} // namespace

std::unique_ptr<juce::XmlElement> UntrustedXml::parse (const juce::String& text)
{
    // A string made from broken UTF-8 (the clipboard hands over another program's bytes
    // unchecked) makes the framework's parser and string code read past its end; its
    // own length counts characters, which stop at the first broken one.
    const auto* bytes = text.toRawUTF8();
    const auto numBytes = std::strlen (bytes);
    if (numBytes > (size_t) maximumBytes || ! juce::CharPointer_UTF8::isValidString (bytes, (int) numBytes))
        return {};
    if (declaresDtdOrEntities (text) || hasLaterProcessingInstruction (text) || countTags (text) > maximumTags)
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
