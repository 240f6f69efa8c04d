#pragma once

#include <cstdint>

namespace kestrel
{
/** One row of the per-model drive table, applied by DriveStage::applySettings.
    The amounts and the blend are control values in 0…1, mapped by the stage. */
struct DriveSettings
{
    std::int32_t modeA = 0;
    std::int32_t modeB = 0;
    float amountA = 0.0f;
    float amountB = 0.0f;
    float blend = 0.0f; // the stage stores 1 - blend
    float level = 0.0f;
    bool parallel = false;
};
} // namespace kestrel
