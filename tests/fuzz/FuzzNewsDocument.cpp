// The cached news document, as any bytes: parsing never crashes, and gives at most one notice.
#include "FuzzSupport.h"

#include "core/PluginNotifications.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    initialiseFuzzing();
    kestrel::GlobalSettings settings;
    const auto cache = settings.getNotificationFile();
    cache.getParentDirectory().createDirectory();
    cache.replaceWithData (data, size);
    kestrel::PluginNotifications notifications ("Velmora");
    notifications.parseNotificationFile();
    if (notifications.getNotifications().size() > 1)
        abort();
    if (juce::CharPointer_UTF8::isValidString ((const char*) data, (int) size)) // as parsed attributes are
        kestrel::PluginNotifications::isNewerVersion (juce::String::fromUTF8 ((const char*) data, (int) size), "1.3.5");
    return 0;
}
