#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace kestrel
{
/** The maker-wide and the product settings files under the maker's folder, and the
    folder tree around them. Each owner keeps its own instance: a file is read when first
    asked for (or reloaded on request) and rewritten whole on save, so the last writer wins.
    Message thread, except the path getters, which any one thread may call. */
class GlobalSettings
{
public:
    // Maker-wide switches ("Quorvane.qvs"), written as 0 and 1.
    static constexpr const char* leftHandedMouseKey = "QV-LHMouse";
    static constexpr const char* darkThemeKey = "QV-DarkTheme";
    static constexpr const char* accelerateGuiKey = "QV-AccelerateGUI";
    /** The one switch for notifications: the options menu, the header button and the
        notifications service all read and write it here. */
    static constexpr const char* notificationsKey = "QV-pn1";

    // Product options ("Velmora.qvs").
    static constexpr const char* windowSizeKey = "WindowSize";
    static constexpr const char* brightnessKey = "Brightness";
    static constexpr const char* contrastKey = "Contrast";
    static constexpr const char* caseSoundKey = "CaseSound";
    static constexpr const char* tailBlockSizeKey = "TailBlockSize";
    static constexpr const char* loadIrInAudioThreadKey = "LoadIRinAudioThread";
    static constexpr const char* reduceCpuLoadKey = "ReduceCPUload";
    /** The news server's base address; missing means the built-in one. */
    static constexpr const char* newsServerKey = "NewsServer";

    /** The maker-wide switches as the program uses them: missing keys give the defaults. */
    struct MakerOptions
    {
        bool leftHandedMouse = false;
        bool darkTheme = false;
        bool accelerateGui = false;
        bool notifications = true;
    };

    /** The product options, each within its legal range. */
    struct ProductOptions
    {
        double windowSize = 1.0; // editor scale, 0.5 to 2
        float brightness = 0.0f; // -0.5 to 0.5
        float contrast = 0.0f;   // -0.5 to 0.5
        bool caseSound = true;
        int tailBlockSize = 0; // 0 (automatic) or a power of two from 32 to 8192
        bool loadIrInAudioThread = false;
        bool reduceCpuLoad = false;
    };

    GlobalSettings();

    /** (Re)reads a file and returns the held element (never null). A missing file is
        created empty; an unreadable or broken one gives an empty element, so every key
        reads its default. */
    juce::XmlElement* loadMakerSettings();
    juce::XmlElement* loadProductSettings();

    /** Rewrite the whole file through a temporary file and a rename; false when the file
        could not be written (the previous file then stays as it was). */
    bool saveMakerSettings();
    bool saveProductSettings();

    bool getMakerBool (const juce::String& key, bool defaultValue);
    juce::String getMakerString (const juce::String& key, const juce::String& defaultValue);
    void setMakerInt (const juce::String& key, int value);
    void setMakerString (const juce::String& key, const juce::String& value);

    double getProductDouble (const juce::String& key, double defaultValue);
    int getProductInt (const juce::String& key); // 0 when missing
    bool getProductBool (const juce::String& key, bool defaultValue);
    void setProductDouble (const juce::String& key, double value);
    void setProductInt (const juce::String& key, int value);
    juce::String getProductString (const juce::String& key, const juce::String& defaultValue);
    void setProductString (const juce::String& key, const juce::String& value);
    void removeProductValue (const juce::String& key);

    /** The switches from the held maker element (loaded first when absent). */
    MakerOptions getMakerOptions();
    /** The options from the held product element (loaded first when absent): values out of
        range are clamped, and values that are not finite numbers give the defaults. */
    ProductOptions getProductOptions();
    /** Reloads the product file, sets every option (window size clamped) and saves it. */
    bool saveProductOptions (const ProductOptions& options);

    // Folders are created when missing; an empty File means the folder is not usable
    // (no data folder, a file in its place, or a link that leads out of the maker's folder).
    juce::File getMakerFolder() const;
    juce::File getSettingsFolder() const;
    juce::File getTempFolder() const;
    juce::File getNewsFolder() const;
    juce::File getUserDataFolder() const; // the presets live here
    juce::File getMakerSettingsFile() const;
    juce::File getProductSettingsFile() const;
    juce::File getNotificationFile() const; // not created

    /** The plug-in module (or executable) that holds this code. */
    static juce::File getModuleFile();

    /** A copy with the same tag and the attributes ordered by name, ignoring case; no children. */
    static std::unique_ptr<juce::XmlElement> sortAttributes (const juce::XmlElement& element);

    /** Returns the folder, created with its parents when missing. A link is followed for the
        maker's folder itself; below it only to a target inside the maker's folder. Empty when
        the folder cannot be used. */
    juce::File ensureFolder (const juce::File& folder) const;

    const juce::String productName;
    const juce::String makerName;

private:
    juce::File makerFolderPath() const;
    juce::File childFolder (const juce::File& parent, const juce::String& name) const;
    juce::File resolveInside (const juce::File& path) const;
    std::unique_ptr<juce::XmlElement> readFile (const juce::File& file, const juce::String& defaultTag) const;
    bool writeFile (const juce::XmlElement& element, const juce::File& file) const;
    juce::String makerTag() const;
    juce::String productTag() const;

    juce::XmlElement& maker();
    juce::XmlElement& product();

    std::unique_ptr<juce::XmlElement> productSettings;
    std::unique_ptr<juce::XmlElement> makerSettings;

    JUCE_DECLARE_NON_COPYABLE (GlobalSettings)
};
} // namespace kestrel
