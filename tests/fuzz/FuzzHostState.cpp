// A host's state block, as any bytes: one that holds no state of ours changes nothing (the
// parameters, locks, preset path and editor flag stay); one that loads leaves every value in
// range and saves and reloads unchanged.
#include "FuzzSupport.h"

#include "core/UntrustedXml.h"
#include "core/VelmoraAudioProcessor.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzProcessor(); // made here, its construction counts against no input's time limit
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = fuzzProcessor();
    giveStateFrom (processor, data, size);
    const auto before = snapshotOf (processor);
    const auto element = kestrel::UntrustedXml::fromBinary (data, (int) size);
    const auto ours = element != nullptr && element->getTagName().equalsIgnoreCase (VelmoraState::tag());

    processor.setStateInformation (data, (int) size);
    fuzzCheck (! processor.isSuspended(), "processing stays suspended after a host load");
    if (! ours)
    {
        fuzzCheck (snapshotOf (processor) == before, "a refused host state changed the state");
        return 0;
    }
    checkParametersInRange (processor);
    checkHostStateRoundTrip (processor);
    return 0;
}
