/*
 * Stacks notices as fixed-height rows and grows the list to fit them. Adding a notice creates a
 * row, parents it, then hands it the strings; the row keeps title and text so that it can rebuild
 * its styled text when its look-and-feel may have changed. Painting draws that prepared text,
 * while the icon is a child component that draws itself. A click passes the row's link to a
 * replaceable callback.
 */
#include "NotificationList.h"
#include "KestrelLookAndFeel.h"

#include "core/platform/LinkLauncher.h"

namespace kestrel
{
namespace
{
constexpr juce::uint32 textColour = 0xff202020;

// Icons drawn for this panel, on the view boxes of the icon set the panel's layout was made for.
constexpr const char* downloadSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 512 512"><path d="M216 0h80c13 0 24 11 24 24v168h88c18 0 27 21 14 34L270 378c-8 8-20 8-28 0L90 226c-13-13-4-34 14-34h88V24c0-13 11-24 24-24zM512 376v112c0 13-11 24-24 24H24c-13 0-24-11-24-24V376c0-13 11-24 24-24h147l49 49c20 20 52 20 72 0l49-49h147c13 0 24 11 24 24zM388 464c0-11-9-20-20-20s-20 9-20 20 9 20 20 20 20-9 20-20zm64 0c0-11-9-20-20-20s-20 9-20 20 9 20 20 20 20-9 20-20z" fill="#000000"/></svg>)";
constexpr const char* blankFaceSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 496 512"><path d="M248 8C111 8 0 119 0 256s111 248 248 248 248-111 248-248S385 8 248 8zm-80 232c-18 0-32-14-32-32s14-32 32-32 32 14 32 32-14 32-32 32zm160 0c-18 0-32-14-32-32s14-32 32-32 32 14 32 32-14 32-32 32z" fill="#000000"/></svg>)";
constexpr const char* newspaperSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 576 512"><path d="M552 64H112c-13 0-24 11-24 24v8H24c-13 0-24 11-24 24v272c0 31 25 56 56 56h472c26 0 48-22 48-48V88c0-13-11-24-24-24zM56 400c-4 0-8-4-8-8V144h40v248c0 4-4 8-8 8H56zm236-16H152c-7 0-12-5-12-12v-8c0-7 5-12 12-12h140c7 0 12 5 12 12v8c0 7-5 12-12 12zm208 0H360c-7 0-12-5-12-12v-8c0-7 5-12 12-12h140c7 0 12 5 12 12v8c0 7-5 12-12 12zM292 288H152c-7 0-12-5-12-12v-8c0-7 5-12 12-12h140c7 0 12 5 12 12v8c0 7-5 12-12 12zm208 0H360c-7 0-12-5-12-12v-8c0-7 5-12 12-12h140c7 0 12 5 12 12v8c0 7-5 12-12 12zm0-96H152c-7 0-12-5-12-12v-40c0-7 5-12 12-12h348c7 0 12 5 12 12v40c0 7-5 12-12 12z" fill="#000000"/></svg>)";

bool isRealLink (const juce::String& link) { return link.isNotEmpty() && link != "#"; }
} // namespace

juce::String NotificationList::downloadKeyword() { return juce::String ("up") + "date"; }
juce::String NotificationList::quietKeyword() { return juce::String ("no") + "news"; }

NotificationList::NotificationEntry::NotificationEntry()
    : openLink ([] (const juce::String& url) { LinkLauncher::open (url); })
{
    content.setJustification (juce::Justification::left);
    content.setWordWrap (juce::AttributedString::byWord);
}

void NotificationList::NotificationEntry::setContent (const juce::String& newTitle, const juce::String& newText,
                                                      const juce::String& newLink, const juce::String& kind)
{
    title = newTitle;
    text = newText;
    // Reads the title and text members, so both must be assigned first.
    buildContent();

    link = newLink;
    setMouseCursor (isRealLink (link) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    // Matching is by case-sensitive substring, and the download keyword is tested first: a kind
    // holding both keywords gives 0, and an empty kind gives 2.
    iconKind = kind.contains (downloadKeyword()) ? 0 : kind.contains (quietKeyword()) ? 1 : 2;
    const char* svg = iconKind == 0 ? downloadSvg : iconKind == 1 ? blankFaceSvg : newspaperSvg;
    if (icon != nullptr)
        removeChildComponent (icon.get());
    icon = juce::Drawable::createFromImageData (svg, std::strlen (svg));
    // Null when the SVG cannot be parsed; the row then shows its text alone.
    if (icon != nullptr)
    {
        // The SVG paths are filled with black, which is the colour looked up and swapped here.
        icon->replaceColour (juce::Colours::black, juce::Colour (textColour));
        addAndMakeVisible (*icon);
        // The 15-pixel box ends at x = 20, clear of the text, which starts at 26.
        icon->setTransformToFit ({ 5.0f, 5.0f, 15.0f, 15.0f }, juce::RectanglePlacement::centred);
    }
    repaint();
}

void NotificationList::NotificationEntry::buildContent()
{
    const auto resolved = [this] (const juce::Font& f) { return KestrelLookAndFeel::resolvedFont (getLookAndFeel(), f); };

    // Rebuilding appends both parts again, so the old text and attributes must go first.
    content.clear();
    content.append (title + "\n", resolved (juce::Font (juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::bold)),
                    juce::Colour (textColour));
    content.append (text + "\n", resolved (juce::Font (14.0f)), juce::Colour (textColour));
    content.setJustification (juce::Justification::left);
    content.setWordWrap (juce::AttributedString::byWord);
}

void NotificationList::NotificationEntry::lookAndFeelChanged()
{
    // There are no attributes until setContent has run, so an unfilled row has nothing to rebuild.
    if (content.getNumAttributes() > 0)
    {
        buildContent();
        repaint();
    }
}

// A component without its own look-and-feel takes its parent's, so moving to another parent can
// change the fonts stored in the content.
void NotificationList::NotificationEntry::parentHierarchyChanged()
{
    if (content.getNumAttributes() > 0)
    {
        buildContent();
        repaint();
    }
}

void NotificationList::NotificationEntry::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    if (hovered)
    {
        const auto base = findColour (juce::PopupMenu::highlightedBackgroundColourId);
        // Keeps about 92.6% of a channel's distance from white: 0 becomes 18, and 255 stays 255.
        const auto lighten = [] (juce::uint8 c) { return (juce::uint8) (255.0 - (255 - c) * 0.9259259); };
        g.setColour (juce::Colour (lighten (base.getRed()), lighten (base.getGreen()), lighten (base.getBlue()), (juce::uint8) 242));
        // Stops 6 pixels above the bottom, leaving the divider at h - 3 outside the highlight.
        g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) (h - 6), 9.0f);
    }
    content.draw (g, juce::Rectangle<int> (26, 4, w - 30, h - 6).toFloat());
    if (! isLast)
    {
        g.setColour (juce::Colour (textColour));
        g.drawLine (0.0f, (float) (h - 3), (float) w, (float) (h - 3));
    }
}

void NotificationList::NotificationEntry::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void NotificationList::NotificationEntry::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void NotificationList::NotificationEntry::mouseDown (const juce::MouseEvent&)
{
    // Calling an empty std::function throws, hence the second test.
    if (isRealLink (link) && openLink)
        openLink (link);
}

void NotificationList::addNotification (const juce::String& title, const juce::String& text, const juce::String& link,
                                        const juce::String& kind)
{
    auto* entry = entries.add (std::make_unique<NotificationEntry>());
    addAndMakeVisible (*entry);
    const auto n = entries.size();
    // n already counts the new row, so the third one starts at y = 128. Its width is the list's at
    // this moment, so the list needs its width beforehand.
    entry->setBounds (0, rowHeight * (n - 1), getWidth(), rowHeight);
    // Filled after being parented, so the fonts resolve through the look-and-feel inherited from
    // the list.
    entry->setContent (title, text, link, kind);
    setBounds (0, 0, getWidth(), rowHeight * n);
    // A row starts as the last one, so only its predecessor has to change, gaining a divider.
    if (n > 1)
        entries[n - 2]->isLast = false;
}

void NotificationList::clear()
{
    // Deletes the rows, so pointers obtained from getEntry dangle afterwards. The list keeps its
    // height until the next notice is added.
    entries.clear();
}
} // namespace kestrel
