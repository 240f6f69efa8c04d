/*
 * Checks a preset selector against a real folder tree: menu order and ids, shown name, selected
 * file and change messages. The fixture fills the user data folder and a sibling folder before a
 * test and deletes both afterwards. Tests drive the selector, then read it back through its
 * getters and through the menu flattened to text. The expected ids follow from the order of the
 * tree, so a file added to the setup shifts them. Change messages arrive through the message loop,
 * which must run before a counter is read. A separate table tests the name comparison without
 * touching the disk.
 */
#include "core/GlobalSettings.h"
#include "widgets/ComboboxSubmenu.h"

#include <gtest/gtest.h>

namespace
{
using kestrel::ComboboxSubmenu;

struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

/** The menu as lines: "[Folder" ... "]" around submenus, "Name:id" (a "*" when ticked), "-". */
void outline (const juce::PopupMenu& menu, juce::StringArray& lines)
{
    // The iterator stays on one level by default; the recursion below descends by hand so that
    // brackets can mark where a folder starts and ends. An empty folder still yields its two
    // bracket lines.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            lines.add ("-");
        else if (item.subMenu != nullptr)
        {
            lines.add ("[" + item.text);
            outline (*item.subMenu, lines);
            lines.add ("]");
        }
        else
            lines.add (item.text + ":" + juce::String (item.itemID) + (item.isTicked ? "*" : ""));
    }
}

class PresetSelectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = kestrel::GlobalSettings().getUserDataFolder();
        // Must come before the deletes: everything under root is erased, whatever it held before
        // the test.
        ASSERT_NE (root, juce::File());
        root.deleteRecursively();
        root.createDirectory();
        outside = root.getParentDirectory().getChildFile ("Elsewhere");
        outside.deleteRecursively();
        outside.createDirectory();

        // The names cover a hidden folder, nesting, a dot inside a name, an upper-case extension,
        // numbers that sort differently as text, a leading underscore and a file that is no
        // preset.
        for (const auto* name : { "Pads/Pad 1.qvp", "Pads/Pad 2.qvp", "Pads/Deep/Sub 1.qvp", ".Hidden/H.qvp",
                                  "Init.qvp", "My.Preset.qvp", "X.QVP", "Preset 10.qvp", "Preset 2.qvp",
                                  "_first.qvp", "notes.txt" })
            write (root.getChildFile (name));
        root.getChildFile ("Empty").createDirectory();
        root.getChildFile ("Preset 3.qvp").createDirectory(); // a folder named like a preset
        write (outside.getChildFile ("Far.qvp"));
        write (outside.getChildFile ("Away/Gone.qvp"));

        // The object is the link's target and the argument is the link itself, so Loop is a link
        // inside root that points back to root.
        ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("Loop"), true));           // back up: a loop
        ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("Pads/Deep/Up"), true));   // further down
        ASSERT_TRUE (outside.getChildFile ("Away").createSymbolicLink (root.getChildFile ("Outside"), true));
        ASSERT_TRUE (outside.getChildFile ("Far.qvp").createSymbolicLink (root.getChildFile ("Far.qvp"), true));
        ASSERT_TRUE (root.getChildFile ("Pads/Pad 1.qvp").createSymbolicLink (root.getChildFile ("Linked.qvp"), true));
    }

    void TearDown() override
    {
        // Links are not followed by default, so Loop and Up are removed as links and the delete
        // does not circle through them.
        root.deleteRecursively();
        outside.deleteRecursively();
    }

    // Creates the parent folder too, so a nested name such as "Pads/Deep/Sub 1.qvp" needs no setup
    // of its own.
    static void write (const juce::File& f)
    {
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("<?xml version=\"1.0\"?>\r\n<Velmora_SETTINGS/>\r\n");
    }

    juce::StringArray menuLines()
    {
        juce::StringArray lines;
        outline (selector.getPresetMenu(), lines);
        return lines;
    }

    // Joins names without resolving links: path ("Far.qvp") is the link's own path, not that of
    // the file it points to.
    juce::String path (const char* relative) const { return root.getChildFile (relative).getFullPathName(); }

    juce::File root, outside;
    // Constructed before SetUp fills the folders, so the tests rely on a later build to pick up
    // the tree.
    ComboboxSubmenu selector;
};

TEST_F (PresetSelectorTest, MenuMirrorsTheFolderInNaturalOrderWithTheRootLast)
{
    selector.buildPresetMenu (false);
    EXPECT_TRUE (selector.isMenuBuilt());
    // Within a folder, subfolders come before files, and ids are given in that order: Sub 1 in
    // Deep takes 3 before Pad 1 and Pad 2 take 4 and 5. Folders use up no id, not even the one
    // named like a preset. notes.txt, Loop and Up must be absent.
    EXPECT_EQ (menuLines().joinIntoString (" | "),
               "[.Hidden | H:1 | ] | [Empty | ] | [Outside | Gone:2 | ] | [Pads | [Deep | Sub 1:3 | ] | Pad 1:4 | Pad 2:5 | ] | "
               "[Preset 3.qvp | ] | _first:6 | Far:7 | Init:8 | Linked:9 | My.Preset:10 | Preset 2:11 | Preset 10:12 | X:13 | - | "
               "Open presets folder:99999");
    // One past the last preset id, 13, which the wrap-around tests depend on.
    EXPECT_EQ (selector.getNextId(), 14);

    // the file behind id n is entry n - 1; links to folders and presets elsewhere are followed,
    // links back up are not
    const auto& files = selector.getPresetFiles();
    ASSERT_EQ (files.size(), 13);
    // A preset inside a linked folder is listed by its real location, while a linked file such as
    // Far.qvp below keeps the path of the link.
    EXPECT_EQ (files[1].getFullPathName(), outside.getChildFile ("Away/Gone.qvp").getFullPathName());
    EXPECT_EQ (files[4].getFullPathName(), path ("Pads/Pad 2.qvp"));
    EXPECT_EQ (files[6].getFullPathName(), path ("Far.qvp"));
    EXPECT_EQ (files[12].getFullPathName(), path ("X.QVP"));
    for (const auto& f : files)
        EXPECT_FALSE (f.getFullPathName().contains ("Loop") || f.getFullPathName().contains ("Up")) << f.getFullPathName();
}

TEST_F (PresetSelectorTest, TheShownPresetIsTheTickedAndSelectedOne)
{
    ChangeCounter changes;
    selector.addChangeListener (&changes);

    selector.setCurrentPreset (path ("Pads/Pad 2.qvp"), false); // builds on first use
    EXPECT_EQ (selector.getNameLabel().getText(), "Pad 2");
    EXPECT_EQ (selector.getCurrentId(), 5);
    EXPECT_EQ (selector.getCurrentPresetFile(), path ("Pads/Pad 2.qvp"));
    EXPECT_TRUE (menuLines().contains ("Pad 2:5*"));

    // the same file reached through a link to the presets folder
    const auto alias = outside.getChildFile ("Alias");
    ASSERT_TRUE (root.createSymbolicLink (alias, true));
    // Alias lies outside the presets folder, so it adds no entry and the ids stay as they were.
    // Only the last extension is cut from the name, which leaves "My.Preset".
    selector.setCurrentPreset (alias.getChildFile ("My.Preset.qvp").getFullPathName(), true);
    EXPECT_EQ (selector.getNameLabel().getText(), "My.Preset");
    EXPECT_EQ (selector.getCurrentId(), 10);

    // a preset elsewhere, by its own path, that a link in the folder lists
    selector.setCurrentPreset (outside.getChildFile ("Far.qvp").getFullPathName(), true);
    EXPECT_EQ (selector.getCurrentId(), 7);
    // The selector reports the listed entry's path, not the path it was given.
    EXPECT_EQ (selector.getCurrentPresetFile(), path ("Far.qvp"));

    // upper-case extension
    selector.setCurrentPreset (path ("X.QVP"), true);
    EXPECT_EQ (selector.getCurrentId(), 13);
    EXPECT_EQ (selector.getNameLabel().getText(), "X");

    // not in the list: a name may show, but nothing is selected
    write (outside.getChildFile ("Unlisted.qvp"));
    // In turn: a file outside the list, a folder, a missing file, a path in Windows form and an
    // empty string. The first starts with X selected, so it also shows that an old selection is
    // cleared. The empty string must stay last, because the label check after the loop reads what
    // it left.
    for (const auto& other : { outside.getChildFile ("Unlisted.qvp").getFullPathName(), path ("Preset 3.qvp"),
                               path ("Missing.qvp"), juce::String ("C:\\Presets\\Old Song.qvp"), juce::String() })
    {
        selector.setCurrentPreset (other, false);
        EXPECT_EQ (selector.getCurrentId(), 0) << other;
        EXPECT_EQ (selector.getCurrentPresetFile(), juce::String()) << other;
        EXPECT_FALSE (menuLines().joinIntoString (" ").contains ("*")) << other;
    }
    EXPECT_EQ (selector.getNameLabel().getText(), "");
    selector.setCurrentPreset ("C:\\Presets\\Old Song.qvp", false);
    EXPECT_EQ (selector.getNameLabel().getText(), "Old Song");

    // Gives a pending message time to arrive; without this the count would be 0 even if a change
    // had been sent.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (changes.count, 0); // showing a preset announces nothing
    // The counter is a local and the selector outlives it, so it has to be unregistered before the
    // test returns.
    selector.removeChangeListener (&changes);
}

TEST_F (PresetSelectorTest, InitSelectsTheInitFileOrNothing)
{
    selector.setCurrentPreset (ComboboxSubmenu::initName, false);
    EXPECT_EQ (selector.getNameLabel().getText(), "Init");
    EXPECT_EQ (selector.getCurrentId(), 8);
    EXPECT_EQ (selector.getCurrentPresetFile(), path ("Init.qvp"));

    // without the file, "Init" is the built-in values: no file to tick, load or delete
    root.getChildFile ("Init.qvp").deleteFile();
    // Passing true reads the folder again; the existing list still holds the deleted file as id 8.
    selector.setCurrentPreset (ComboboxSubmenu::initName, true);
    EXPECT_EQ (selector.getNameLabel().getText(), "Init");
    EXPECT_EQ (selector.getCurrentId(), 0);
    EXPECT_EQ (selector.getCurrentPresetFile(), juce::String());
    EXPECT_FALSE (menuLines().joinIntoString (" ").contains ("*"));
}

TEST_F (PresetSelectorTest, NextAndPreviousWrapAndAnnounceTheChoice)
{
    ChangeCounter changes;
    selector.addChangeListener (&changes);
    selector.setCurrentPreset (path ("Preset 10.qvp"), false);
    selector.selectNextPreset();
    EXPECT_EQ (selector.getCurrentId(), 13);
    // From 13 the next id would be 14, which equals getNextId(), so the choice wraps to 1.
    selector.selectNextPreset();
    EXPECT_EQ (selector.getCurrentId(), 1);
    EXPECT_EQ (selector.getNameLabel().getText(), "H");
    EXPECT_EQ (selector.getCurrentPresetFile(), path (".Hidden/H.qvp"));
    EXPECT_TRUE (menuLines().contains ("H:1*"));

    // the header's previous button: id - 1, or the last below 1
    const auto previous = [&]
    {
        const auto id = selector.getCurrentId() - 1;
        // With H selected, 1 - 1 = 0 is below 1, so 14 - 1 = 13 is chosen; the second call goes
        // from 13 to 12.
        selector.presetMenuItemChosen (id < 1 ? selector.getNextId() - 1 : id);
    };
    previous();
    EXPECT_EQ (selector.getCurrentId(), 13);
    EXPECT_EQ (selector.getNameLabel().getText(), "X");
    previous();
    EXPECT_EQ (selector.getCurrentId(), 12);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_GE (changes.count, 1); // change messages coalesce
    selector.removeChangeListener (&changes);
}

TEST_F (PresetSelectorTest, AChosenPresetThatWentAwayIsNotSwappedForAnother)
{
    selector.setCurrentPreset (path ("Pads/Pad 1.qvp"), false);
    ASSERT_EQ (selector.getCurrentId(), 4);
    root.getChildFile ("Pads/Pad 1.qvp").deleteFile();
    // No rebuild has happened, so the list still has this entry. The empty result shows that the
    // disk is consulted when the file is asked for.
    EXPECT_EQ (selector.getCurrentPresetFile(), juce::String());

    // a listed file turned into a link to nothing, or a folder, after the walk
    selector.setCurrentPreset (path ("Pads/Pad 2.qvp"), true);
    // The rebuild drops Pad 1 and moves Pad 2 from 5 to 4. An id therefore means something only
    // together with the list it came from.
    ASSERT_EQ (selector.getCurrentId(), 4);
    root.getChildFile ("Pads/Pad 2.qvp").deleteFile();
    // None.qvp is never created, so the link dangles. The folder made afterwards does exist under
    // the listed name, so existence alone is not enough: it has to be a file.
    ASSERT_TRUE (outside.getChildFile ("None.qvp").createSymbolicLink (root.getChildFile ("Pads/Pad 2.qvp"), true));
    EXPECT_EQ (selector.getCurrentPresetFile(), juce::String());
    root.getChildFile ("Pads/Pad 2.qvp").deleteFile();
    root.getChildFile ("Pads/Pad 2.qvp").createDirectory();
    EXPECT_EQ (selector.getCurrentPresetFile(), juce::String());

    // chosen from a menu built before the file went
    selector.buildPresetMenu (false);
    // Looked up because the earlier steps shifted the ids: with both Pad files gone, five presets
    // precede Init and its id is 6 instead of 8.
    const auto idOfInit = selector.getPresetFiles().indexOf (root.getChildFile ("Init.qvp")) + 1;
    root.getChildFile ("Init.qvp").deleteFile();
    selector.presetMenuItemChosen (idOfInit);
    EXPECT_EQ (selector.getNameLabel().getText(), "");
    EXPECT_EQ (selector.getCurrentPresetFile(), juce::String());
}

TEST_F (PresetSelectorTest, DeferredRebuildClearsTheSelectionForASecond)
{
    selector.setCurrentPreset (path ("Init.qvp"), false);
    selector.buildPresetMenu (true);
    // The selection is dropped at once, while the old menu stays in place until the delayed walk.
    EXPECT_EQ (selector.getCurrentId(), -1);
    EXPECT_EQ (selector.getCurrentPresetFile(), juce::String());
    // Written after the request but before the walk, so its later appearance proves that the
    // folder is read at the end of the delay. Added sorts between _first, 6, and Far, which gives
    // it id 7.
    write (root.getChildFile ("Added.qvp"));
    EXPECT_FALSE (menuLines().contains ("Added:7"));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1100);
    EXPECT_TRUE (menuLines().contains ("Added:7"));
    EXPECT_EQ (selector.getCurrentId(), -1);

    selector.selectNextPreset();
    // One step on from -1 is 0, which is no preset's id, so there is still no file.
    EXPECT_EQ (selector.getCurrentId(), 0);
    EXPECT_EQ (selector.getCurrentPresetFile(), juce::String());
}

TEST_F (PresetSelectorTest, AnEmptyFolderOffersOnlyToOpenIt)
{
    // Removes the folder itself, not just its contents; the menu must then hold neither presets
    // nor a separator.
    root.deleteRecursively();
    ChangeCounter changes;
    selector.addChangeListener (&changes);
    selector.buildPresetMenu (false);
    EXPECT_EQ (menuLines(), juce::StringArray ("Open presets folder:99999"));
    selector.selectNextPreset();
    EXPECT_EQ (selector.getNameLabel().getText(), "");
    EXPECT_EQ (selector.getCurrentPresetFile(), juce::String());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    // A change is announced even though there was no preset to select.
    EXPECT_EQ (changes.count, 1);
    selector.removeChangeListener (&changes);
}

// Two names and the expected sign of their comparison: -1 when a sorts first, 0 for a tie, 1 when
// b sorts first.
struct NameOrder
{
    const char* a;
    const char* b;
    int sign;
};
class PresetNameOrder : public ::testing::TestWithParam<NameOrder>
{
};

TEST_P (PresetNameOrder, ComparesNaturallyIgnoringCaseAndFolders)
{
    const auto p = GetParam();
    const auto order = ComboboxSubmenu::comparePresetNames (p.a, p.b);
    // Reduces the result to its sign, since its size carries no meaning here: -8 would become 0 -
    // 1 = -1.
    EXPECT_EQ ((order > 0) - (order < 0), p.sign);
}

// As plain text "Preset 10" would sort before "Preset 2"; comparing the digits as numbers, 2 < 10,
// reverses that. For "/z/Alpha.qvp" and "/a/Beta.qvp" the full paths would give 1, and the
// expected -1 comes from the file names alone.
INSTANTIATE_TEST_SUITE_P (Table, PresetNameOrder,
                          ::testing::Values (NameOrder { "Preset 2", "Preset 10", -1 }, NameOrder { "bass", "Bass", 0 },
                                             NameOrder { "_x", "a", -1 }, NameOrder { "/z/Alpha.qvp", "/a/Beta.qvp", -1 },
                                             NameOrder { "Pad 10.qvp", "Pad 9.qvp", 1 }));
} // namespace
