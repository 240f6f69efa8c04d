#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The small menu behind the header's logo and name: the maker's address, a separator, then
    the five services. Every item opens its fixed link itself. Message thread only. */
class SocialMenu
{
public:
    using LinkOpener = std::function<void (const juce::String& url)>;

    /** Clears the menu and fills it; by default the links go to kestrel::LinkLauncher. */
    static void fill (juce::PopupMenu& menu, LinkOpener openLink = {});

    /** An embedded SVG with its black drawn in another colour (the menu's dark grey by
        default); null when it is missing. */
    static std::unique_ptr<juce::Drawable> icon (const char* resourceName, juce::Colour colour = juce::Colour (0xff202020));

    /** The links in item order, the maker's site first. */
    static const juce::StringArray& links();
};
