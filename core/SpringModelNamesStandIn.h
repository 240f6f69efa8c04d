#pragma once

#include <juce_core/juce_core.h>

namespace velmora
{
/** The spring models' names in table order ("Spring Type" items), held here only until
    the processor reads them from the spring-model table; then this file goes. */
inline juce::StringArray standInSpringModelNames()
{
    return { "GBS (mono)", "RE-201 (dark)", "SR-202W", "HR-12", "A-199", "REV-25", "RA-844", "Audition", "GBS (stereo)",
        "RV-1", "Echo Box", "HVS-1", "RE-201 (bright)", "RE-200", "Twin", "Meza", "Spacexpander", "GR-1 (stereo mod)",
        "GR-1 (stereo sum)", "SuperReverb 76", "Springray (mono)", "Springray (Stereo)", "Synthi" };
}
} // namespace velmora
