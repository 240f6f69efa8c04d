/*
 * Builds the link menu from three parallel lists: texts, icons and links. Position i in one
 * belongs to position i in the others, so an entry added or moved in one has to change in all
 * three, along with the loop's count of 6.
 */
#include "editor/SocialMenu.h"

#include "core/platform/LinkLauncher.h"
#include "editor/EditorTexts.h"
#include "resources/ArtworkNames.h"

#include <BinaryData.h>

using kestrel::LinkLauncher;

std::unique_ptr<juce::Drawable> SocialMenu::icon (const char* resourceName, juce::Colour colour)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    if (data == nullptr)
        return {};
    auto drawable = juce::Drawable::createFromImageData (data, (size_t) size);
    // Replaces pure opaque black alone; other colours in the drawing stay as they are.
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colour (0xff000000), colour);
    return drawable;
}

const juce::StringArray& SocialMenu::links()
{
    static const juce::StringArray all{ LinkLauncher::makerSite, LinkLauncher::discordInvite,
        LinkLauncher::instagramPage, LinkLauncher::blueskyProfile, LinkLauncher::facebookPage,
        LinkLauncher::youtubeChannel };
    return all;
}

void SocialMenu::fill (juce::PopupMenu& menu, LinkOpener openLink)
{
    namespace t = velmora::texts;
    // An empty opener is replaced before the loop, so the item actions can call it without a
    // check.
    if (!openLink)
        openLink = [] (const juce::String& url) { LinkLauncher::open (url); };

    const char* texts[] = { t::makerAddress, t::discord, t::instagram, t::bluesky, t::facebook, t::youtube };
    const char* icons[] = { velmora::artwork::logoResource, velmora::artwork::serviceIconResources[0],
        velmora::artwork::serviceIconResources[1], velmora::artwork::serviceIconResources[2],
        velmora::artwork::serviceIconResources[3], velmora::artwork::serviceIconResources[4] };

    menu.clear();
    for (int i = 0; i < 6; ++i)
    {
        juce::PopupMenu::Item item (texts[i]);
        item.setImage (icon (icons[i]));
        // The opener and the link are captured by value because the action runs after fill has
        // returned, when the user picks the item.
        item.setAction ([openLink, url = links()[i]] { openLink (url); });
        menu.addItem (std::move (item));
        if (i == 0)
            menu.addSeparator();
    }
}
