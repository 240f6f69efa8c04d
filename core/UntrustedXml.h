#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace kestrel
{
/** XML that comes from outside the program (host state, preset files, the clipboard,
    settings files, the news document).
    It is parsed from text only, so no document can make the parser open a file; a
    document that is not valid UTF-8, declares a DTD or entities, refers to an entity other
    than the predefined ones and Unicode characters, holds a processing instruction other
    than a leading declaration, is larger than maximumBytes or holds more
    than maximumTags tags (the framework's parser recurses per nesting level) is refused
    whole, as is one that ends before its document element does. */
class UntrustedXml
{
public:
    static constexpr int maximumBytes = 256 * 1024; // a state is about 1.5 kB
    static constexpr int maximumTags = 256;

    /** The document element, or null. byteLimit replaces maximumBytes for a caller whose
        files may be larger (the settings store). */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, int byteLimit = maximumBytes);

    /** UTF-8 bytes (a leading byte-order mark is skipped), or null. */
    static std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes);

    /** The framework's state block (a four-byte magic, a length, the XML text) as
        juce::AudioProcessor::copyXmlToBinary writes it, or null. */
    static std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes);
};
} // namespace kestrel
