#pragma once

#include "core/GlobalSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrel
{
/** The header's preset selector: the current preset's name, and on a click a menu that
    mirrors the presets folder (a submenu per folder, presets in natural order). Menu id n
    is the preset file at index n - 1 of the list behind the menu. Every selection is
    announced with a change message, on which the window loads getCurrentPresetFile().
    Links are followed wherever they lead; a folder being walked is not entered again, and the
    walk's depth and folder count are bounded. Message thread only. */
class ComboboxSubmenu : public juce::Component,
                        public juce::ChangeBroadcaster,
                        public juce::Timer
{
public:
    static constexpr int openFolderId = 99999;
    /** The text the processor holds before any preset file has been loaded. */
    static constexpr const char* initName = "Init";
    /** Folder levels below the presets folder that are still walked, and the most folders
        one walk visits (links can make a small tree look huge). */
    static constexpr int maximumDepth = 16;
    static constexpr int maximumFolders = 2000;

    ComboboxSubmenu();
    ~ComboboxSubmenu() override;

    /** Walks the presets folder now, or (deferred) clears the selection and walks it in a second. */
    void buildPresetMenu (bool deferred);
    /** Shows a preset by its full path (or "Init") and selects it when it is listed. */
    void setCurrentPreset (const juce::String& presetPath, bool rebuildFirst);
    /** The selected preset's full path; empty when none is selected or it has gone. */
    juce::String getCurrentPresetFile() const;
    void selectNextPreset();
    /** A menu result, or an id from the header's previous-preset button. */
    void presetMenuItemChosen (int itemId);
    void setMenuLookAndFeel (juce::LookAndFeel* lookAndFeel);

    /** Natural order of the names after the last folder separator, ignoring case. */
    static int comparePresetNames (const juce::String& a, const juce::String& b);

    int getCurrentId() const noexcept { return currentId; }
    int getNextId() const noexcept { return nextId; }
    bool isMenuBuilt() const noexcept { return menuBuilt; }
    const juce::Array<juce::File>& getPresetFiles() const noexcept { return presetFiles; }
    /** The menu as a click shows it, ticked for the current preset. */
    const juce::PopupMenu& getPresetMenu();
    juce::Label& getNameLabel() noexcept { return nameLabel; }

    // Component
    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;
    void lookAndFeelChanged() override;

    // Timer
    void timerCallback() override;

private:
    struct Folder
    {
        juce::String name;
        juce::OwnedArray<Folder> folders;
        juce::Array<int> presetIds;
    };

    /** Subfolders first, as submenus, then the folder's own presets. canonicalFolder is the
        folder with every link resolved. */
    void scanPresetFolder (const juce::File& folder, const juce::File& canonicalFolder, Folder& node, int depth);
    void fillMenu (juce::PopupMenu& menu, const Folder& node) const;
    int findPreset (const juce::File& file) const;

    bool menuBuilt = false;
    juce::Label nameLabel;
    juce::PopupMenu presetMenu;
    juce::Array<juce::File> presetFiles;
    juce::StringArray canonicalPaths; // of presetFiles, links resolved
    int nextId = 1;
    int currentId = 0;
    GlobalSettings settings;

    Folder rootFolder;
    juce::File presetsFolder, canonicalPresetsFolder;
    juce::StringArray openFolders; // canonical paths of the folders being walked, root first
    int foldersLeft = 0;
    bool menuOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboboxSubmenu)
};
} // namespace kestrel
