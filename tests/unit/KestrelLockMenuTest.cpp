/*
 * Checks the lock menu by reading its entries back and by painting their icons into images, since
 * a drawable's look cannot be compared directly. addItems fills a menu from a control, its lock
 * state and four ids, and the icon takes its colour from the control. swapButtons is tested apart
 * from the menu, with a table of pressed buttons and what each should read as.
 */
#include "widgets/KestrelLockMenu.h"

#include <gtest/gtest.h>

namespace
{
using kestrel::KestrelLockMenu;

/** The colours an icon is painted in, with its coverage. */
juce::Image render (const juce::Drawable& icon)
{
    // The image starts out transparent, so alpha afterwards tells where the icon was painted.
    juce::Image image (juce::Image::ARGB, 45, 51, true);
    juce::Graphics g (image);
    icon.drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    return image;
}

struct Entries
{
    juce::StringArray texts;
    juce::Array<int> ids;
    // Borrowed from the menu's items, so the menu must outlive these entries.
    juce::Array<const juce::Drawable*> icons;
};

Entries entriesOf (const juce::PopupMenu& menu)
{
    Entries e;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Separators are recorded as "-" to keep texts, ids and icons at matching positions.
        e.texts.add (item.isSeparator ? "-" : item.text);
        e.ids.add (item.itemID);
        e.icons.add (item.image.get());
    }
    return e;
}

TEST (KestrelLockMenu, EntriesFollowTheLockStateWithTheControlsIds)
{
    juce::Component control;
    juce::PopupMenu unlocked, locked;
    // The ids stand for lock, unlock, lock all and unlock all, in that order. The first entry
    // takes one of the first two: 5 while unlocked, 2 in the locked menu below. The separator has
    // id 0.
    KestrelLockMenu::addItems (unlocked, control, false, { 5, 6, 7, 8 });
    KestrelLockMenu::addItems (locked, control, true, { 1, 2, 3, 4 });

    const auto a = entriesOf (unlocked), b = entriesOf (locked);
    EXPECT_EQ (a.texts, juce::StringArray ({ "Lock", "-", "Lock All", "Unlock All" }));
    EXPECT_EQ (a.ids, juce::Array<int> ({ 5, 0, 7, 8 }));
    EXPECT_EQ (b.texts, juce::StringArray ({ "Unlock", "-", "Lock All", "Unlock All" }));
    EXPECT_EQ (b.ids, juce::Array<int> ({ 2, 0, 3, 4 }));
    ASSERT_NE (a.icons[0], nullptr);
    ASSERT_NE (b.icons[0], nullptr);
    EXPECT_EQ (a.icons[2], nullptr);

    // the icon shows the present state: open beside "Lock", closed beside "Unlock"
    const auto open = render (*a.icons[0]), closed = render (*b.icons[0]);
    int differing = 0;
    for (int y = 0; y < open.getHeight(); ++y)
        for (int x = 0; x < open.getWidth(); ++x)
            differing += open.getPixelAt (x, y) != closed.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 10);
}

TEST (KestrelLockMenu, IconsTakeTheControlsLabelColour)
{
    juce::Component control;
    control.setColour (juce::Label::textColourId, juce::Colour (0xffc03020));
    juce::PopupMenu menu;
    KestrelLockMenu::addItems (menu, control, false, { 1, 2, 3, 4 });
    const auto image = render (*entriesOf (menu).icons[0]);

    // Only fully opaque pixels are compared, because smoothed edges are partly transparent and may
    // round to a slightly different colour. The count makes sure that enough pixels were compared,
    // as a blank image would otherwise pass.
    int covered = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto p = image.getPixelAt (x, y); p.getAlpha() == 255)
            {
                ++covered;
                EXPECT_EQ (p, juce::Colour (0xffc03020));
            }
    EXPECT_GT (covered, 200);
}

struct SwapCase
{
    int pressed;
    bool leftHanded;
    int reads;
};
class KestrelLockMenuSwap : public ::testing::TestWithParam<SwapCase>
{
};

TEST_P (KestrelLockMenuSwap, LeftHandedExchangesTheButtons)
{
    const auto p = GetParam();
    // Ctrl is added to each case to show that exchanging buttons leaves the keyboard flags in
    // place.
    const auto mods = juce::ModifierKeys (p.pressed | juce::ModifierKeys::ctrlModifier);
    const auto read = KestrelLockMenu::swapButtons (mods, p.leftHanded);
    EXPECT_EQ (read.getRawFlags() & juce::ModifierKeys::allMouseButtonModifiers, p.reads);
    EXPECT_TRUE (read.isCtrlDown()); // keys are left alone
}

constexpr int left = juce::ModifierKeys::leftButtonModifier, right = juce::ModifierKeys::rightButtonModifier,
              middle = juce::ModifierKeys::middleButtonModifier;
// Left-handed mode is more than an exchange of two buttons: the middle button reads as the right
// one too.
INSTANTIATE_TEST_SUITE_P (Table, KestrelLockMenuSwap,
                          ::testing::Values (SwapCase { left, false, left }, SwapCase { right, false, right },
                                             SwapCase { left, true, right }, SwapCase { right, true, left },
                                             SwapCase { middle, true, right }));
} // namespace
