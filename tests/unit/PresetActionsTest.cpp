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
        root.getChildFile ("Folder.qvp").createDirectory();
        outside = base.getChildFile ("Elsewhere");
        outside.createDirectory();
        outside.getChildFile ("victim.qvp").replaceWithText ("x");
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
    void TearDown() override { base.deleteRecursively(); }

    // Both root and outside lie in base, so a name such as "../Escape" would land in base and not
    // loose in the temporary folder.
    juce::File base, root, outside;
};

struct NameCase
{
    const char* name;
    const char* typed;    // as the chooser's name box takes it, in the presets folder
    const char* expected; // below the folder that holds the presets folder, nullptr when refused
};
// Found by GoogleTest through the argument's type; it prints the case by name.
void PrintTo (const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChosenPresetName : public PresetFolder, public ::testing::WithParamInterface<NameCase>
{
};

// The presets folder is the user's own: a preset goes wherever the chooser points, with the
// extension added to a bare name, and links are written through, not second-guessed.
TEST_P (ChosenPresetName, IsSavedWhereTheChooserPoints)
{
    const auto c = GetParam();
    const juce::String typed (c.typed);
    const auto chosen = root.getChildFile (typed.replace ("BASE", base.getFullPathName()));
    juce::String why;
    const auto file = PresetActions::presetFileFor (chosen, why);
    if (c.expected == nullptr)
    {
        EXPECT_EQ (file, juce::File()) << file.getFullPathName();
        EXPECT_FALSE (why.isEmpty());
    }
    else
    {
        EXPECT_EQ (file.getFullPathName(), base.getFullPathName() + "/" + c.expected);
        EXPECT_TRUE (why.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P (Table, ChosenPresetName,
    ::testing::Values (NameCase{ "PlainName", "Mine", "Presets/Mine.qvp" },
        NameCase{ "WithExtension", "Mine.qvp", "Presets/Mine.qvp" },
        NameCase{ "UpperCaseExtension", "Mine.QVP", "Presets/Mine.QVP" },
        NameCase{ "OtherExtensionKept", "Mine.txt", "Presets/Mine.txt.qvp" },
        NameCase{ "Subfolder", "Pads/Soft", "Presets/Pads/Soft.qvp" },
        NameCase{ "MissingSubfolder", "Nowhere/x", "Presets/Nowhere/x.qvp" },
        NameCase{ "LinkToSubfolder", "In/Soft", "Presets/In/Soft.qvp" },
        NameCase{ "LinkOutOfTheFolder", "Out/x", "Presets/Out/x.qvp" },
        NameCase{ "FileLinkOutOfTheFolder", "Evil.qvp", "Presets/Evil.qvp" },
        NameCase{ "ParentFolder", "../Escape", "Escape.qvp" },
        NameCase{ "AbsolutePath", "BASE/Elsewhere/Mine", "Elsewhere/Mine.qvp" },
        NameCase{ "AFolder", "Pads", nullptr },
        NameCase{ "FolderNamedLikeAPreset", "Folder.qvp", nullptr }, NameCase{ "DotsOnly", "..", nullptr },
        NameCase{ "BlankName", "   ", nullptr }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
