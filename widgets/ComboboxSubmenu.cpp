#include "ComboboxSubmenu.h"

#include "core/platform/Platform.h"

namespace kestrel
{
namespace
{
constexpr const char* presetExtension = ".qvp";

/** The text after the last separator. A path that is not one of this system's (say, from a
    project saved on Windows) still shows its own name. */
juce::String nameAfterSeparator (const juce::String& path)
{
    const auto slash = path.lastIndexOfChar ('/');
    const auto cut = juce::File::isAbsolutePath (path) ? slash : juce::jmax (slash, path.lastIndexOfChar ('\\'));
    return path.substring (cut + 1);
}

/** The name without folder and extension: up to the last full stop, when there is one. */
juce::String displayName (const juce::String& path)
{
    const auto name = nameAfterSeparator (path);
    const auto dot = name.lastIndexOfChar ('.');
    return dot >= 0 ? name.substring (0, dot) : name;
}

void sortNaturally (juce::Array<juce::File>& files)
{
    // equal names ("bass", "Bass") keep a fixed order whatever the folder listing gives
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               {
                   const auto order = ComboboxSubmenu::comparePresetNames (a.getFileName(), b.getFileName());
                   return order != 0 ? order < 0 : a.getFileName().compare (b.getFileName()) < 0;
               });
}
} // namespace

ComboboxSubmenu::ComboboxSubmenu()
{
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setFont (juce::Font (14.0f, juce::Font::plain));
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd2d2d2));
    nameLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (nameLabel);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    presetMenu.setLookAndFeel (&getLookAndFeel());
}

ComboboxSubmenu::~ComboboxSubmenu()
{
    stopTimer();
    presetMenu.setLookAndFeel (nullptr);
    if (menuOpen)
        juce::PopupMenu::dismissAllActiveMenus();
}

int ComboboxSubmenu::comparePresetNames (const juce::String& a, const juce::String& b)
{
    return nameAfterSeparator (a).compareNatural (nameAfterSeparator (b), false);
}

//==============================================================================
void ComboboxSubmenu::buildPresetMenu (bool deferred)
{
    if (deferred)
    {
        currentId = -1;
        startTimer (1000);
        return;
    }

    presetFiles.clear();
    canonicalPaths.clear();
    openFolders.clear();
    foldersLeft = maximumFolders;
    rootFolder.folders.clear();
    rootFolder.presetIds.clear();
    nextId = 1;

    presetsFolder = settings.getUserDataFolder();
    canonicalPresetsFolder = presetsFolder == juce::File() ? juce::File() : Platform::resolveLink (presetsFolder);
    if (canonicalPresetsFolder != juce::File())
    {
        openFolders.add (canonicalPresetsFolder.getFullPathName());
        scanPresetFolder (presetsFolder, canonicalPresetsFolder, rootFolder, 0);
    }

    menuBuilt = true;
    getPresetMenu();
}

void ComboboxSubmenu::scanPresetFolder (const juce::File& folder, const juce::File& canonicalFolder, Folder& node,
                                        int depth)
{
    // one listing for both: each entry is looked at once
    juce::Array<juce::File> children, files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        if (entry.isDirectory())
            children.add (entry.getFile());
        else if (entry.getFile().getFileExtension().equalsIgnoreCase (presetExtension))
            files.add (entry.getFile()); // matched ignoring case, as names of presets made on Windows are
    }
    sortNaturally (children);
    sortNaturally (files);

    for (const auto& child : depth < maximumDepth ? children : juce::Array<juce::File>())
    {
        // a link is followed wherever it leads (presets kept on another drive), but never to a
        // folder being walked, so a link back up cannot send the walk round in circles
        const auto isLink = Platform::isLink (child);
        const auto canonical = isLink ? Platform::resolveLink (child) : canonicalFolder.getChildFile (child.getFileName());
        if (canonical == juce::File() || (isLink && ! canonical.isDirectory())
            || openFolders.contains (canonical.getFullPathName()) || foldersLeft <= 0)
            continue;
        --foldersLeft;

        auto* sub = node.folders.add (new Folder());
        sub->name = child.getFileName();
        openFolders.add (canonical.getFullPathName());
        scanPresetFolder (isLink ? canonical : child, canonical, *sub, depth + 1);
        openFolders.remove (openFolders.size() - 1);
    }

    for (const auto& file : files)
    {
        // only a link needs resolving: anything else lies where its folder does (the loader
        // itself refuses anything but a regular file); a link to nothing is no preset
        const auto canonical = Platform::isLink (file) ? Platform::resolveLink (file)
                                                       : canonicalFolder.getChildFile (file.getFileName());
        if (canonical == juce::File())
            continue;
        presetFiles.add (file);
        canonicalPaths.add (canonical.getFullPathName());
        node.presetIds.add (nextId++);
    }
}

void ComboboxSubmenu::fillMenu (juce::PopupMenu& menu, const Folder& node) const
{
    for (const auto* folder : node.folders)
    {
        juce::PopupMenu sub;
        fillMenu (sub, *folder);
        menu.addSubMenu (folder->name, sub, true);
    }
    for (const auto id : node.presetIds)
        menu.addItem (id, displayName (presetFiles.getReference (id - 1).getFullPathName()), true, id == currentId);
}

const juce::PopupMenu& ComboboxSubmenu::getPresetMenu()
{
    // made from the last walk, so the tick always follows the preset shown
    presetMenu.clear();
    fillMenu (presetMenu, rootFolder);
    presetMenu.addSeparator();
    presetMenu.addItem (openFolderId, "Open presets folder", true, false);
    return presetMenu;
}

int ComboboxSubmenu::findPreset (const juce::File& file) const
{
    if (! Platform::isRegularFile (file))
        return -1;
    const auto exact = presetFiles.indexOf (file);
    if (exact >= 0)
        return exact;
    const auto canonical = Platform::resolveLink (file);
    return canonical == juce::File() ? -1 : canonicalPaths.indexOf (canonical.getFullPathName());
}

//==============================================================================
void ComboboxSubmenu::setCurrentPreset (const juce::String& presetPath, bool rebuildFirst)
{
    // the list must be there before the path is looked up in it
    if (rebuildFirst || ! menuBuilt)
        buildPresetMenu (false);

    // whatever the label shows is the preset selected, or none: a load, a save or a delete
    // never acts on another file
    int index = -1;
    if (presetPath == initName)
    {
        nameLabel.setText (initName, juce::dontSendNotification);
        if (presetsFolder != juce::File())
            index = findPreset (presetsFolder.getChildFile (juce::String (initName) + presetExtension));
    }
    else
    {
        nameLabel.setText (displayName (presetPath), juce::dontSendNotification);
        if (juce::File::isAbsolutePath (presetPath))
            index = findPreset (juce::File (presetPath));
    }
    currentId = index + 1;
}

juce::String ComboboxSubmenu::getCurrentPresetFile() const
{
    if (currentId <= 0 || currentId >= nextId)
        return {};

    // checked again now: the file may have gone since the walk
    const auto& file = presetFiles.getReference (currentId - 1);
    if (! Platform::isRegularFile (file))
        return {};
    return file.getFullPathName();
}

void ComboboxSubmenu::selectNextPreset()
{
    currentId = currentId + 1;
    if (currentId >= nextId)
        currentId = 1;
    setCurrentPreset (getCurrentPresetFile(), true);
    sendChangeMessage();
}

void ComboboxSubmenu::presetMenuItemChosen (int itemId)
{
    if (itemId == openFolderId)
    {
        // the framework starts the file manager through a shell command line here: a path
        // the shell would read differently is not handed to it
        const auto folder = settings.getUserDataFolder();
        if (folder != juce::File() && ! folder.getFullPathName().containsAnyOf ("\"$`\\"))
            folder.revealToUser();
        return;
    }

    currentId = itemId;
    setCurrentPreset (getCurrentPresetFile(), true);
    sendChangeMessage();
}

void ComboboxSubmenu::setMenuLookAndFeel (juce::LookAndFeel* lookAndFeel)
{
    if (&getLookAndFeel() != lookAndFeel)
        setLookAndFeel (lookAndFeel);
    presetMenu.setLookAndFeel (lookAndFeel);
}

//==============================================================================
void ComboboxSubmenu::mouseDown (const juce::MouseEvent&)
{
    menuOpen = true;
    getPresetMenu();
    presetMenu.showMenuAsync (juce::PopupMenu::Options()
                                       .withTargetComponent (this)
                                       .withMinimumWidth (getWidth())
                                       .withMaximumNumColumns (2)
                                       .withStandardItemHeight (24)
                                       .withDeletionCheck (*this),
                                   [safeThis = juce::Component::SafePointer<ComboboxSubmenu> (this)] (int result)
                                   {
                                       if (safeThis == nullptr)
                                           return;
                                       safeThis->menuOpen = false;
                                       if (result != 0)
                                           safeThis->presetMenuItemChosen (result);
                                   });
}

void ComboboxSubmenu::resized()
{
    nameLabel.setBounds (getLocalBounds());
}

void ComboboxSubmenu::lookAndFeelChanged()
{
    presetMenu.setLookAndFeel (&getLookAndFeel());
}

void ComboboxSubmenu::timerCallback()
{
    buildPresetMenu (false);
    stopTimer();
}
} // namespace kestrel
