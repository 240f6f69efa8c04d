/*
 * Checks a reader that returns an element only for one whole, plain XML document and nullptr for
 * the rest. Each text in the table goes through both forms of parse, the string and the raw bytes
 * with a length, and they must agree. State blocks are made with the framework's own writer, then
 * damaged in one place at a time and given to fromBinary.
 */
#include "core/UntrustedXml.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

namespace
{
using kestrel::UntrustedXml;

// name also becomes part of the test's name, so it must be unique and made of letters and digits.
// taken says whether parse should return an element.
struct Text
{
    const char* name;
    juce::String text;
    bool taken;
};

// GoogleTest prints a failing parameter with this operator; without it the struct would appear as
// raw bytes.
std::ostream& operator<< (std::ostream& os, const Text& t) { return os << t.name; }

class UntrustedXmlTexts : public ::testing::TestWithParam<Text> {};

TEST_P (UntrustedXmlTexts, TakesOnlyWholePlainDocuments)
{
    const auto& t = GetParam();
    EXPECT_EQ (UntrustedXml::parse (t.text) != nullptr, t.taken);
    // every byte: the string's own UTF-8 length stops at a broken sequence
    EXPECT_EQ (UntrustedXml::parse (t.text.toRawUTF8(), std::strlen (t.text.toRawUTF8())) != nullptr, t.taken);
}

// Built in one go: the table is made in every test process, and growing the text an append at a
// time costs gigabytes under AddressSanitizer's quarantine.
juce::String nested (int depth)
{
    // All the start tags come first, then all the end tags: depth 2 gives <a><a></a></a>.
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}

// Rows come in contrast: the predefined entities and character references are taken, while a
// DOCTYPE is refused even when it declares nothing. The nesting limit lies somewhere between 100
// and 50000. In the last row the attribute value alone is maximumBytes long, so the markup around
// it takes the text over the limit.
INSTANTIATE_TEST_SUITE_P (Table, UntrustedXmlTexts, ::testing::Values (
    Text { "Element", "<A x=\"1\"/>", true },
    Text { "WithDeclarationAndCrLf", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<A x=\"1\"\r\n   y=\"2\"/>\r\n", true },
    Text { "WithChildren", "<A><B/><C/></A>", true },
    Text { "Empty", "", false },
    Text { "Words", "not xml at all", false },
    Text { "DeclarationOnly", "<?xml version=\"1.0\"?>", false },
    Text { "CutInAnAttribute", "<A x=\"1\" y=\"0.", false },
    Text { "CutBetweenAttributes", "<A x=\"1\" ", false },
    Text { "CutBeforeTheEndTag", "<A x=\"1\">", false },
    Text { "Doctype", "<!DOCTYPE A><A/>", false },
    Text { "DoctypeInSmallLetters", "<!doctype A><A/>", false },
    Text { "InternalEntities", "<!DOCTYPE A [<!ENTITY e \"x\">]><A v=\"&e;\"/>", false },
    Text { "ExternalEntity", "<!DOCTYPE A [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><A v=\"&e;\"/>", false },
    Text { "EntityWithoutDoctype", "<A><!ENTITY e \"x\"></A>", false },
    Text { "PredefinedAndCharacterEntities", "<A x=\"&amp;&quot;&lt;&gt;&apos;&#13;&#x1F600;\"/>", true },
    Text { "UnknownEntityReadAsMarkup", "<A>&<B x=\"1\"/>;</A>", false }, // the framework's parser adds a B, then overruns
    Text { "CharacterBeyondUnicode", "<A x=\"&#99999999;\"/>", false },
    Text { "ProcessingInstructionBeforeText", "<A><?p x?>text</A>", false }, // the framework's parser loops for ever
    Text { "BrokenUtf8InAnEntity", juce::String::fromUTF8 ("<A x=\"&\x89\x89\xff\xff\"/>"), false }, // read past the end
    Text { "BrokenUtf8ReadAsTheEnd", juce::String::fromUTF8 ("<A x=\"1\"/>\xf0\xf0\xf0\xf0<A>"), false },
    Text { "ModestNesting", nested (100), true },
    Text { "DeepNesting", nested (50000), false },
    Text { "TooLong", "<A v=\"" + juce::String::repeatedString ("x", UntrustedXml::maximumBytes) + "\"/>", false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (UntrustedXml, SkipsAByteOrderMarkAndRefusesBrokenUtf8)
{
    const char withMark[] = "\xef\xbb\xbf<A x=\"1\"/>";
    // sizeof counts the terminating zero, which isn't part of the document, hence the - 1.
    EXPECT_NE (UntrustedXml::parse (withMark, sizeof (withMark) - 1), nullptr);
    // The bytes 0xff and 0xfe occur nowhere in valid UTF-8.
    const char broken[] = "<A x=\"\xff\xfe\"/>";
    EXPECT_EQ (UntrustedXml::parse (broken, sizeof (broken) - 1), nullptr);
}

juce::MemoryBlock block (const juce::String& xml)
{
    juce::MemoryBlock b;
    // The parse result is dereferenced unchecked, so xml must be well formed. The block written
    // holds a 32-bit magic number, a 32-bit text length, and then the text.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), b);
    return b;
}

TEST (UntrustedXml, ReadsTheFrameworksStateBlock)
{
    const auto b = block ("<A x=\"1\"/>");
    const auto element = UntrustedXml::fromBinary (b.getData(), (int) b.getSize());
    // An assertion that stops the test, because the lines below dereference the element.
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("x"), "1");
    // the same as the framework's own reader
    EXPECT_TRUE (element->isEquivalentTo (juce::AudioProcessor::getXmlFromBinary (b.getData(), (int) b.getSize()).get(), false));
}

TEST (UntrustedXml, RefusesBrokenStateBlocks)
{
    const auto good = block ("<A x=\"1\"/>");
    // Null data with a positive size, a size that covers only the 8-byte header, and a negative
    // size must each be refused before any text is read.
    EXPECT_EQ (UntrustedXml::fromBinary (nullptr, 100), nullptr);
    EXPECT_EQ (UntrustedXml::fromBinary (good.getData(), 8), nullptr);
    EXPECT_EQ (UntrustedXml::fromBinary (good.getData(), -5), nullptr);

    // The damage is done to a copy, so that good can serve the later cases. Byte 3 belongs to the
    // magic number.
    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[3] = 0;
    EXPECT_EQ (UntrustedXml::fromBinary (wrongMagic.getData(), (int) wrongMagic.getSize()), nullptr);

    // a length beyond the block reads only the block, which here is cut off
    auto cut = juce::MemoryBlock (good.getData(), good.getSize() - 4);
    // Word 1 is the text length. This value is -1 as a signed integer and about four billion as an
    // unsigned one, so both readings have to be limited by the size passed in.
    static_cast<juce::uint32*> (cut.getData())[1] = 0xffffffffu;
    EXPECT_EQ (UntrustedXml::fromBinary (cut.getData(), (int) cut.getSize()), nullptr);

    auto zeroLength = good;
    // The text is still there, but a header that claims none must give nullptr.
    static_cast<juce::uint32*> (zeroLength.getData())[1] = 0;
    EXPECT_EQ (UntrustedXml::fromBinary (zeroLength.getData(), (int) zeroLength.getSize()), nullptr);
}
} // namespace
