#include "core/TextScrambler.h"

#include <gtest/gtest.h>

namespace
{
struct Vector
{
    const char* name;
    const char* key;
    const char* scrambled;
    const char* plain; // UTF-8
};

std::ostream& operator<< (std::ostream& os, const Vector& v) { return os << v.name; }

class TextScramblerVectors : public ::testing::TestWithParam<Vector> {};

// Known answers from an independent implementation of the shift and the framework's base-64 form.
TEST_P (TextScramblerVectors, Unscrambles)
{
    const auto v = GetParam();
    kestrel::TextScrambler scrambler (juce::String::fromUTF8 (v.key));
    EXPECT_EQ (scrambler.transform (juce::String::fromUTF8 (v.scrambled)), juce::String::fromUTF8 (v.plain));
}

INSTANTIATE_TEST_SUITE_P (Table, TextScramblerVectors, ::testing::Values (
    Vector { "Address", "Qv7pN2", "uFClYi.8H5o7f-YSKhwnIYK7dp9dUYbnimkpBtna3hbQ+ms7T", "https://news.quorvane.com/plugins/" },
    Vector { "Word", "Qv7pN2", "ffByhwrq7+As", "Velmora" },
    Vector { "MultiByteText", "k", "6+lzwCtfZs9O", "\xc3\x85\xc3\x89\xe2\x80\x94" },
    Vector { "KeyCharacterOutsideAlphabetShiftsByOne", "Qv*pN2", "ffyyhwrqO+As", "Velmora" },
    Vector { "EmptyText", "Qv7pN2", "", "" },
    // texts of 0 and 1 bytes decode to at most one byte: the intermediate comes back
    Vector { "ZeroByteForm", "Qv7pN2", "5f", "0." },
    Vector { "OneByteForm", "Qv7pN2", "ofAz", "1.3A" },
    // no base-64 form: unchanged intermediate; a multi-byte character counts once
    Vector { "NotBase64", "Qv7pN2", "hello", "Zw+nN" },
    Vector { "MultiByteCountsOnce", "Qv7pN2", "\xc3\xa9" "abc", "EOG-" },
    // length prefixes the framework's decoder would crash on or allocate for
    Vector { "NegativeLength", "Qv7pN2", "LbCz1", "-5.AB" },
    Vector { "HugeLength", "Qv7pN2", "8YqweH5YqwqsN", "2000000000.AB" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (TextScrambler, OneCharacterKeyShiftsEveryPositionAlike)
{
    // with key "k" every character moves by the same amount: equal inputs give equal outputs
    kestrel::TextScrambler scrambler ("k");
    const auto out = scrambler.transform ("aaaa");
    ASSERT_EQ (out.length(), 4);
    EXPECT_EQ (out, juce::String::repeatedString (out.substring (0, 1), 4));
}

struct Modulo
{
    int a, b, expected;
};

TEST (TextScrambler, PositiveModulo)
{
    const Modulo table[] = { { 7, 5, 2 }, { -1, 65, 64 }, { -66, 65, 64 }, { 130, 65, 0 }, { 7, -5, 2 }, { -7, -5, 3 }, { 3, 0, 0 } };
    for (const auto& m : table)
        EXPECT_EQ (kestrel::TextScrambler::positiveModulo (m.a, m.b), m.expected) << m.a << " mod " << m.b;
}
} // namespace
