#pragma once

#include <juce_core/juce_core.h>

namespace kestrel
{
/** Turns a stored, scrambled text back into plain text with a key: a keyed shift over a
    private alphabet, then the framework's base-64 form of a memory block.

    This is obfuscation, not security: the key ships inside the plug-in. It only keeps an
    address out of plain view; nothing secret may depend on it. */
class TextScrambler
{
public:
    explicit TextScrambler (const juce::String& key);

    /** The plain text of a scrambled one. An intermediate that is not a valid base-64 form,
        or decodes to one byte or fewer, comes back as it is. */
    juce::String transform (const juce::String& scrambled) const;

    /** a mod |b| in [0, |b|); 0 when b is 0. */
    static int positiveModulo (int a, int b) noexcept;

private:
    juce::String key;
    juce::String alphabet;
    int alphabetLength = 0;
};
} // namespace kestrel
