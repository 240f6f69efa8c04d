/*
 * Checks a popup menu of web links and the tint of its icons. The first test fills a menu, walks
 * its items in order and fires each action, so the callback collects the addresses that are then
 * compared with the list the menu is built from. The second draws one icon into an off-screen
 * image and inspects the pixels.
 */
#include "editor/SocialMenu.h"

#include "core/platform/LinkLauncher.h"

#include <gtest/gtest.h>

namespace
{
TEST (SocialMenu, HoldsTheMakersAddressASeparatorAndFiveServicesThatOpenTheirLinks)
{
    juce::PopupMenu menu;
    juce::StringArray opened;
    // filled twice, as a header rebuild does: still one set of items
    SocialMenu::fill (menu, [&] (const juce::String& url) { opened.add (url); });
    SocialMenu::fill (menu, [&] (const juce::String& url) { opened.add (url); });

    juce::StringArray texts;
    int separators = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
        {
            // The dash stands in for the separator, so the joined text below also pins its
            // position.
            ++separators;
            texts.add ("-");
            continue;
        }
        texts.add (item.text);
        EXPECT_NE (item.image, nullptr) << item.text;
        ASSERT_TRUE (item.action != nullptr);
        item.action();
    }
    EXPECT_EQ (separators, 1);
    EXPECT_EQ (texts.joinIntoString ("|").toStdString(),
        "www.quorvane.com|-|Join our Discord server|Follow us on Instagram|Follow us on Bluesky|"
        "Follow us on Facebook|Watch us on Youtube");
    EXPECT_EQ (opened, SocialMenu::links());
    for (const auto& link : opened)
        EXPECT_TRUE (kestrel::LinkLauncher::isAllowed (link)) << link;
}

TEST (SocialMenu, IconsDrawInDarkGreyNotBlack)
{
    auto icon = SocialMenu::icon ("icon_discord_svg");
    ASSERT_NE (icon, nullptr);
    juce::Image image (juce::Image::ARGB, 64, 64, true);
    {
        juce::Graphics g (image);
        icon->drawWithin (g, { 0.0f, 0.0f, 64.0f, 64.0f }, juce::RectanglePlacement::centred, 1.0f);
    }
    int dark = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Antialiased edges are only partly opaque, so just the fully covered pixels must
            // match the exact colour.
            if (c.getAlpha() == 255)
            {
                EXPECT_EQ (c, juce::Colour (0xff202020));
                ++dark;
            }
        }
    // Without this, an icon that draws nothing would pass, as the loop would compare no pixel.
    EXPECT_GT (dark, 100);
}
} // namespace
