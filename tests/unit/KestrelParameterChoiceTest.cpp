/*
 * Checks a parameter that selects one item from a list, through its index, text, host attributes
 * and callback. With five items, index i corresponds to the normalised value i / 4, and incoming
 * values are clamped and then rounded to the nearest item. Most tests share one list, built by the
 * helper below; the last uses a single item, where the range has no width.
 */
#include "core/KestrelParameterChoice.h"

#include <gtest/gtest.h>

namespace
{
using kestrel::KestrelParameterChoice;

// "Hum" is in the list twice, at 1 and 3, so that the text lookup has a duplicate to resolve.
KestrelParameterChoice makeChoice (float normalisedDefault = 0.0f, kestrel::ValueChangedCallback callback = nullptr)
{
    return { { "Noise Type", 1 }, normalisedDefault, std::move (callback), { "Hiss", "Hum", "Crackle", "Hum", "off" } };
}

TEST (KestrelParameterChoice, IndexAndNormalisedValue)
{
    auto c = makeChoice (0.5f);
    EXPECT_EQ (c.getIndex(), 2);
    EXPECT_FLOAT_EQ (c.getValue(), 0.5f);
    EXPECT_FLOAT_EQ (c.getDefaultValue(), 0.5f);
    c.setValue (0.6f); // 2.4 rounds to 2
    EXPECT_EQ (c.getIndex(), 2);
    c.setValue (0.65f); // 2.6 rounds to 3
    EXPECT_EQ (c.getIndex(), 3);
    // The value that is read back is the item's own position, 3 / 4, not the 0.65 that was set.
    EXPECT_FLOAT_EQ (c.getValue(), 0.75f);
    c.setValue (1.7f);
    EXPECT_EQ (c.getIndex(), 4);
    c.setValue (-1.0f);
    EXPECT_EQ (c.getIndex(), 0);
    c.setValue (0.75f);
    // NaN is ignored, so index 3 from the line before must survive.
    c.setValue (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (c.getIndex(), 3);
}

struct ChoiceText
{
    float normalised;
    const char* text;
};

class ChoiceGetText : public ::testing::TestWithParam<ChoiceText> {};

TEST_P (ChoiceGetText, NamesTheItem)
{
    const auto c = makeChoice();
    EXPECT_EQ (c.getText (GetParam().normalised, 2), GetParam().text); // the length is not used
}

// 0.3 * 4 = 1.2 rounds to item 1 and 0.4 * 4 = 1.6 to item 2. Values outside 0 to 1 give the first
// or last item.
INSTANTIATE_TEST_SUITE_P (Table, ChoiceGetText, ::testing::Values (
    ChoiceText { 0.0f, "Hiss" }, ChoiceText { 0.25f, "Hum" }, ChoiceText { 0.3f, "Hum" }, ChoiceText { 0.4f, "Crackle" },
    ChoiceText { 1.0f, "off" }, ChoiceText { 2.0f, "off" }, ChoiceText { -1.0f, "Hiss" }));

struct ChoiceParse
{
    const char* text;
    int index;
};

class ChoiceGetValueForText : public ::testing::TestWithParam<ChoiceParse> {};

TEST_P (ChoiceGetValueForText, FindsTheFirstExactMatch)
{
    const auto c = makeChoice();
    EXPECT_FLOAT_EQ (c.getValueForText (GetParam().text), (float) GetParam().index / 4.0f);
}

// The match is case-sensitive, and text that is not found gives index 0. "Hum" yields 1, so the
// text of item 3 does not lead back to item 3.
INSTANTIATE_TEST_SUITE_P (Table, ChoiceGetValueForText, ::testing::Values (
    ChoiceParse { "Crackle", 2 }, ChoiceParse { "Hum", 1 }, ChoiceParse { "off", 4 },
    ChoiceParse { "crackle", 0 }, ChoiceParse { "nothing", 0 }, ChoiceParse { "", 0 }));

TEST (KestrelParameterChoice, HostAttributes)
{
    const auto c = makeChoice();
    // The ID is the name with its space removed.
    EXPECT_EQ (c.getParameterID(), "NoiseType");
    EXPECT_EQ (c.getName (100), "Noise Type");
    EXPECT_EQ (c.getNumSteps(), 5);
    EXPECT_TRUE (c.isDiscrete());
    EXPECT_FALSE (c.isBoolean());
    EXPECT_TRUE (c.isAutomatable());
    // The range counts in indices, so it ends at the number of items minus one.
    EXPECT_FLOAT_EQ (c.getNormalisableRange().end, 4.0f);
    EXPECT_EQ (c.getAllValueStrings(), juce::StringArray ({ "Hiss", "Hum", "Crackle", "Hum", "off" }));
}

TEST (KestrelParameterChoice, CallbackOnlyOnChanges)
{
    // Both variables are captured by reference and are declared before the parameter, so they
    // outlive its callback.
    int calls = 0;
    float last = -1.0f;
    auto c = makeChoice (0.0f, [&] (const juce::String& name, float v) {
        ++calls;
        last = v;
        EXPECT_EQ (name, "Noise Type");
    });
    EXPECT_EQ (calls, 0); // construction is silent
    c.setValue (0.5f);
    EXPECT_EQ (calls, 1);
    EXPECT_FLOAT_EQ (last, 0.5f);
}

TEST (KestrelParameterChoice, DefaultCanBeReplacedByTheCurrentIndex)
{
    auto c = makeChoice (0.0f);
    // 0.55 * 4 = 2.2 rounds to item 2, so the new default is 0.5 and not 0.55.
    c.setValue (0.55f);
    c.adoptCurrentValueAsDefault();
    EXPECT_FLOAT_EQ (c.getDefaultValue(), 0.5f);
}

// With one item the last index is 0, and dividing an index by it would be 0 / 0. The results are
// expected to be 0 all the same.
TEST (KestrelParameterChoice, SingleItemListStaysUsable)
{
    KestrelParameterChoice c ({ "Only", 1 }, 1.0f, nullptr, { "one" });
    EXPECT_EQ (c.getIndex(), 0);
    EXPECT_EQ (c.getText (1.0f, 0), "one");
    EXPECT_FLOAT_EQ (c.getValueForText ("one"), 0.0f);
}
} // namespace
