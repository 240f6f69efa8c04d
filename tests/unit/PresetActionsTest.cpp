/*
 * Checks how a name chosen for saving becomes a preset file, and that the result stays inside the
 * presets folder. The fixture builds a small tree on disk with symbolic links that stay in the
 * folder and links that leave it. The table then feeds typed names through the function under test
 * and compares the returned path, or the empty file and its reason when the name is refused.
 */
#include "editor/PresetActions.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
/** A presets folder with a subfolder, a folder beside it and links into and out of it. */
class PresetFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        base = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("velmora-presets-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
        root = base.getChildFile ("Presets");
        root.getChildFile ("Pads").createDirectory();
        outside = base.getChildFile ("Elsewhere");
        outside.createDirectory();
        outside.getChildFile ("victim.qvp").replaceWithText ("x");
        // A failed ASSERT in SetUp skips the test body, so no case runs with a link missing.
        ASSERT_EQ (
            symlink (outside.getFullPathName().toRawUTF8(), root.getChildFile ("Out").getFullPathName().toRawUTF8()),
            0);
        ASSERT_EQ (symlink (root.getChildFile ("Pads").getFullPathName().toRawUTF8(),
                       root.getChildFile ("In").getFullPathName().toRawUTF8()),
            0);
        ASSERT_EQ (symlink (outside.getChildFile ("victim.qvp").getFullPathName().toRawUTF8(),
                       root.getChildFile ("Evil.qvp").getFullPathName().toRawUTF8()),
            0);
    }
    // Links are removed without being followed, and the whole tree lies under base, so this one
    // call clears it.
    void TearDown() override { base.deleteRecursively(); }

    // Both root and outside lie in base, so a name such as "../Escape" would land in base and not
    // loose in the temporary folder.
    juce::File base, root, outside;
};

struct NameCase
{
    const char* name;
    const char* typed;    // after the presets folder and "/", or an absolute path
    const char* expected; // below the presets folder, nullptr when refused
};
// Found by GoogleTest through the argument's type; it prints the case by name.
void PrintTo (const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChosenPresetName : public PresetFolder, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P (ChosenPresetName, StaysInsideThePresetsFolder)
{
    const auto c = GetParam();
    const juce::String typed (c.typed);
    // The name is joined as text, so "Pads/../../Escape" goes up from Pads to root, then to base,
    // and names base/Escape.
    const juce::File chosen (typed.startsWith ("/") ? typed : root.getFullPathName() + "/" + typed);
    juce::String why;
    const auto file = PresetActions::presetFileFor (chosen, root, why);
    if (c.expected == nullptr)
    {
        // A refusal has two signs, the default-constructed File and a reason that mentions the
        // presets folder; an accepted name leaves the reason empty.
        EXPECT_EQ (file, juce::File()) << file.getFullPathName();
        EXPECT_TRUE (why.contains ("presets folder")) << why;
    }
    else
    {
        EXPECT_EQ (file.getFullPathName(), root.getFullPathName() + "/" + c.expected);
        EXPECT_TRUE (why.isEmpty());
    }
}

// An existing .qvp ending is recognised in either case and kept as typed, while "Mine.txt" gets a
// second ending. "In/Soft" comes back as Pads/Soft.qvp, so links are resolved before the path is
// judged. That is also why Evil.qvp is refused: it lies in the folder by name, but its target does
// not.
INSTANTIATE_TEST_SUITE_P (Table, ChosenPresetName,
    ::testing::Values (NameCase{ "PlainName", "Mine", "Mine.qvp" }, NameCase{ "WithExtension", "Mine.qvp", "Mine.qvp" },
        NameCase{ "UpperCaseExtension", "Mine.QVP", "Mine.QVP" },
        NameCase{ "OtherExtensionKept", "Mine.txt", "Mine.txt.qvp" },
        NameCase{ "Subfolder", "Pads/Soft", "Pads/Soft.qvp" },
        NameCase{ "LinkToSubfolder", "In/Soft", "Pads/Soft.qvp" }, NameCase{ "ParentFolder", "../Escape", nullptr },
        NameCase{ "ParentOfSubfolder", "Pads/../../Escape", nullptr },
        NameCase{ "AbsolutePath", "/tmp/velmora-escape", nullptr }, NameCase{ "LinkOutOfTheFolder", "Out/x", nullptr },
        NameCase{ "FileLinkOutOfTheFolder", "Evil.qvp", nullptr }, NameCase{ "DotsOnly", "..", nullptr },
        NameCase{ "MissingSubfolder", "Nowhere/x", nullptr }, NameCase{ "BlankName", "   ", nullptr }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (PresetFolder, NothingIsAcceptedWithoutAPresetsFolder)
{
    juce::String why;
    // "Mine" is accepted with the real folder in the table above, so here the refusal comes from
    // the folder: first an empty one, then one that does not exist.
    EXPECT_EQ (PresetActions::presetFileFor (root.getChildFile ("Mine"), juce::File(), why), juce::File());
    EXPECT_EQ (
        PresetActions::presetFileFor (root.getChildFile ("Mine"), base.getChildFile ("Gone"), why), juce::File());
}
} // namespace
