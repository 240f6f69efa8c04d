#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrel
{
/** The rows of the notifications panel, 64 pixels each, stacked in the order added. */
class NotificationList : public juce::Component
{
public:
    /** One row: an icon chosen by the notice's kind, a bold title, a text, and an optional link
        opened by a click ("" or "#": none). */
    class NotificationEntry : public juce::Component
    {
    public:
        NotificationEntry();

        void setContent (const juce::String& title, const juce::String& text, const juce::String& link,
                         const juce::String& kind);

        void paint (juce::Graphics&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void lookAndFeelChanged() override;
        void parentHierarchyChanged() override;

        bool isLast = true;
        bool hovered = false;
        juce::AttributedString content;
        std::unique_ptr<juce::Drawable> icon;
        juce::String link;

        /** Which icon the row shows: 0 download, 1 blank face, 2 newspaper. */
        int iconKind = 2;

        /** Opens a link; the launcher by default, replaceable in tests. */
        std::function<void (const juce::String&)> openLink;

    private:
        /** Fills `content` in the typefaces of the look-and-feel the row now has. */
        void buildContent();

        juce::String title, text;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationEntry)
    };

    NotificationList() = default;

    void addNotification (const juce::String& title, const juce::String& text, const juce::String& link,
                          const juce::String& kind);
    void clear();
    int getNumEntries() const { return entries.size(); }
    NotificationEntry* getEntry (int index) const { return entries[index]; }

    /** The kinds that pick the icons: a kind holding the first gets the download icon, else one
        holding the second the blank face, else the newspaper. Built at run time. */
    static juce::String downloadKeyword();
    static juce::String quietKeyword();

    static constexpr int rowHeight = 64;

private:
    juce::OwnedArray<NotificationEntry> entries;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationList)
};
} // namespace kestrel
