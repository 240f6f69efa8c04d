#pragma once

// Forwards the framework's VST2 includes to Debian's fst headers.
// The framework sizes VstSpeakerArrangement as if it held eight speakers inline
// (it allocates sizeof + (n - 8) entries); fst declares a flexible array, which
// would make every arrangement with channels overrun its allocation.
#define FST2VST 1
#define VstSpeakerArrangement VelmoraFstFlexibleSpeakerArrangement
#include <pluginterfaces/fst/fst.h>
#undef VstSpeakerArrangement

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};
