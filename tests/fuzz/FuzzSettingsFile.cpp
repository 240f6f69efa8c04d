// Both settings files, as any bytes: reading never crashes and every option stays in range.
#include "FuzzSupport.h"

#include "core/GlobalSettings.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    initialiseFuzzing();
    kestrel::GlobalSettings settings;
    settings.getSettingsFolder();
    settings.getMakerSettingsFile().replaceWithData (data, size);
    settings.getProductSettingsFile().replaceWithData (data, size);
    settings.loadMakerSettings();
    settings.loadProductSettings();
    settings.getMakerOptions();
    const auto o = settings.getProductOptions();
    if (! (o.windowSize >= 0.5 && o.windowSize <= 2.0) || ! std::isfinite (o.brightness) || ! std::isfinite (o.contrast))
        abort();
    return 0;
}
