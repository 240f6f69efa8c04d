#include "TextScrambler.h"

namespace kestrel
{
namespace
{
// The private alphabet (65 characters: the framework's 64 base-64 characters and '-'),
// kept in the framework's base-64 form of its bytes.
constexpr const char* encodedAlphabet =
    "65.rQlPCoVX1EDcEIUR3jiamQUZwIWcMIyJ4YkK2szbyTiYkQjRiIVU1vDL2fEZsQSVS8VKvYDTZEEdNoWLGc0ZH8D";

/** The framework's decoder trusts its length prefix: a negative one wraps to a huge size and
    a large one allocates that much. Only a prefix of digits that the characters can carry passes. */
bool isPlausibleBase64Form (const juce::String& s)
{
    const auto dot = s.indexOfChar ('.');
    if (dot <= 0 || dot > 9)
        return false;
    const auto prefix = s.substring (0, dot);
    if (! prefix.containsOnly ("0123456789"))
        return false;
    return prefix.getLargeIntValue() <= (juce::int64) (s.length() - dot - 1);
}

juce::String decodeAlphabet()
{
    juce::MemoryBlock bytes;
    if (! bytes.fromBase64Encoding (encodedAlphabet))
        return {};
    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
}
} // namespace

TextScrambler::TextScrambler (const juce::String& k)
    : key (k), alphabet (decodeAlphabet()), alphabetLength (alphabet.length())
{
}

int TextScrambler::positiveModulo (int a, int b) noexcept
{
    if (b == 0)
        return 0;
    const auto m = std::abs (b);
    const auto r = a % m;
    return r < 0 ? r + m : r;
}

juce::String TextScrambler::transform (const juce::String& scrambled) const
{
    juce::String intermediate;
    const auto keyLength = key.length();
    int i = 0;
    for (auto p = scrambled.getCharPointer(); ! p.isEmpty(); ++i)
    {
        const auto c = p.getAndAdvance();
        const auto x = alphabet.indexOfChar (c);
        const auto y = keyLength > 0 ? alphabet.indexOfChar (key[i % keyLength]) : -1;
        const auto index = positiveModulo (x - y, alphabetLength);
        intermediate += alphabetLength > 0 ? alphabet[index] : juce::juce_wchar (0);
    }

    if (! isPlausibleBase64Form (intermediate))
        return intermediate;
    juce::MemoryBlock bytes;
    if (bytes.fromBase64Encoding (intermediate) && bytes.getSize() > 1)
        return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
    return intermediate;
}
} // namespace kestrel
