/*
 * Checks the notification layer: the panel's size for its rows, the separators, icons and links,
 * closing by a click beside the panel, and the count badge. Tests that need a peer build
 * PanelOnDesktop, which fills the layer, puts it on the desktop and pumps messages before anything
 * is measured or clicked. The list, a single entry and the badge are also tested alone, by reading
 * their state or the pixels of a snapshot.
 */
#include "gui/MouseDriver.h"
#include "gui/ToleratedXErrors.h"

#include "widgets/KestrelTopNotificationAmount.h"
#include "widgets/NotificationWindow.h"

#include <gtest/gtest.h>

namespace
{
using kestrel::NotificationList;
using kestrel::NotificationWindow;

/** The layer on the desktop at the editor's size, anchored as the header bar anchors it. */
struct PanelOnDesktop
{
    explicit PanelOnDesktop (int rows)
    {
        juce::Desktop::getInstance().getDisplays();
        installToleratedXErrorHandler();
        window.setSize (1030, 500);
        window.setPanelAnchor (1000, 3);
        // Only row 0 gets a real link; the others carry "#", which the click test expects to open
        // nothing.
        for (int i = 0; i < rows; ++i)
            window.addNotification ("Title " + juce::String (i), "Text " + juce::String (i),
                                    i == 0 ? "https://www.quorvane.com/account" : "#", "update-1");
        window.addToDesktop (0);
        window.updateNotificationLayout();
        window.setVisible (true);
        pumpMessages (100);
    }

    NotificationWindow window;
};

struct LayoutCase
{
    int rows;
    int panelHeight;
    int backgroundWidth; // panelWidth + panelWidthAdjust - 1
    bool verticalScrollBar;
};

class NotificationPanelLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P (NotificationPanelLayout, SizesThePanelForItsRows)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    const auto c = GetParam();
    PanelOnDesktop p (c.rows);
    EXPECT_EQ (p.window.panelHeight, c.panelHeight);
    EXPECT_EQ (p.window.panelWidth + p.window.panelWidthAdjust - 1, c.backgroundWidth);
    EXPECT_EQ (p.window.listView.isVerticalScrollBarShown(), c.verticalScrollBar);
    EXPECT_EQ (p.window.listView.getHeight(), c.panelHeight - 8);
    EXPECT_EQ (p.window.list.getHeight(), 64 * c.rows);
    // the panel's right edge sits at the anchor, 24 below it
    EXPECT_EQ (p.window.panelX, 1000 - 300);
    EXPECT_EQ (p.window.panelY, 27);
}

// A row is 64 high and the panel grows to two of them: 64 + 2 = 66 for none or one, 2 * 64 + 2 =
// 130 for two or three. Two rows make a list of 128 in a view of 122 and still expect no scroll
// bar; the third brings it and widens the background by 10.
INSTANTIATE_TEST_SUITE_P (Rows, NotificationPanelLayout, ::testing::Values (
    LayoutCase { 0, 66, 289, false }, LayoutCase { 1, 66, 289, false },
    LayoutCase { 2, 130, 289, false }, LayoutCase { 3, 130, 299, true }));

TEST (NotificationPanel, OnlyRowsBeforeTheLastDrawASeparator)
{
    NotificationList list;
    // The height starts at 0 because the list sets its own, 64 a row, so the snapshot is 192 high
    // after three rows.
    list.setSize (282, 0);
    for (int i = 0; i < 3; ++i)
        list.addNotification ("T", "x", "#", "other");
    const auto image = list.createComponentSnapshot (list.getLocalBounds());
    const auto separatorAt = [&] (int row)
    {
        // Row 1 gives y = 125, so pixel rows 124 and 125 are read. An opaque line covering half of
        // each leaves an alpha near 127, hence the threshold of 100.
        const auto y = row * 64 + 61; // a 1-pixel line on y = 61 covers half of rows 60 and 61
        return juce::jmax (image.getPixelAt (140, y - 1).getAlpha(), image.getPixelAt (140, y).getAlpha()) > 100;
    };
    EXPECT_TRUE (separatorAt (0));
    EXPECT_TRUE (separatorAt (1));
    EXPECT_FALSE (separatorAt (2));
}

struct KindCase
{
    const char* kind;
    int icon; // 0 download, 1 blank face, 2 newspaper
};

TEST (NotificationPanel, TheKindPicksTheIcon)
{
    // "x-nonews-update" shows that the match may be anywhere in the kind and that "update" wins
    // over "nonews"; "Update" shows that case counts. Whatever matches neither, the empty kind
    // included, gets the newspaper.
    const KindCase table[] = { { "update-7", 0 }, { "nonews", 1 }, { "x-nonews-update", 0 }, { "Update", 2 }, { "", 2 } };
    for (const auto& k : table)
    {
        NotificationList::NotificationEntry entry;
        entry.setContent ("t", "x", "#", k.kind);
        EXPECT_EQ (entry.iconKind, k.icon) << k.kind;
        ASSERT_NE (entry.icon, nullptr);
        EXPECT_EQ (entry.icon->getParentComponent(), &entry);
    }
}

TEST (NotificationPanel, ARowOpensItsLinkAndKeepsThePanelOpenWhileTheDimmedAreaClosesIt)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    PanelOnDesktop p (2);
    juce::StringArray opened;
    // The replaced callback records the address, so no browser starts during the test.
    for (int i = 0; i < 2; ++i)
        p.window.list.getEntry (i)->openLink = [&] (const juce::String& url) { opened.add (url); };

    EXPECT_EQ (p.window.list.getEntry (0)->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (p.window.list.getEntry (1)->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    MouseDriver mouse (p.window);
    mouse.click (*p.window.list.getEntry (1), { 100.0f, 20.0f }); // "#": nothing
    mouse.pause();
    mouse.click (*p.window.list.getEntry (0), { 100.0f, 20.0f });
    pumpMessages (50);
    EXPECT_EQ (opened, juce::StringArray ("https://www.quorvane.com/account"));
    EXPECT_TRUE (p.window.isVisible());

    mouse.pause();
    // With the anchor at 1000 and two rows the panel starts at x = 700 and ends at y = 27 + 130 =
    // 157, so (100, 400) is on the dimmed area.
    mouse.click (p.window, { 100.0f, 400.0f });
    pumpMessages (100);
    EXPECT_FALSE (p.window.isVisible());
}

TEST (NotificationPanel, TheBadgeDrawsItsCountAndNothingAtZero)
{
    kestrel::KestrelTopNotificationAmount badge;
    badge.setSize (16, 14);
    badge.cornerSize = 1;
    badge.fillColour = juce::Colour (0xffe74f47);
    badge.textColour = juce::Colour (0xfff2f2f2);

    auto image = badge.createComponentSnapshot (badge.getLocalBounds());
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;

    badge.count = 1;
    image = badge.createComponentSnapshot (badge.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (0xffe74f47));
    int light = 0; // the digit's pixels
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 16; ++x)
            light += image.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;
    EXPECT_GT (light, 3);

    const juce::File dir (VELMORA_SCREENSHOT_DIR);
    dir.createDirectory();
    PanelOnDesktop p (3);
    juce::FileOutputStream out (dir.getChildFile ("notifications-panel.png"));
    // A stream opened on an existing file starts at its end; without the rewind and cut, a second
    // run would append its picture to the old one.
    out.setPosition (0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream (p.window.createComponentSnapshot (p.window.getLocalBounds()), out);
}
} // namespace
