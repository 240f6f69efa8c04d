/*
 * Sleeps until its owner posts work, computes that tail block and reports it finished, until the
 * destructor ends the loop.
 */
#include "dsp/ConvolverBackgroundThread.h"

#include "dsp/Convolver.h"

namespace kestrel
{

ConvolverBackgroundThread::ConvolverBackgroundThread (Convolver& o) : juce::Thread ("ConvolutionBackground"), owner (&o) {}

ConvolverBackgroundThread::~ConvolverBackgroundThread()
{
    // Set before the wake-up, or run() could take the post for a block and sleep again.
    signalThreadShouldExit();
    owner->wakeTailThread();
    stopThread (1000);
}

void ConvolverBackgroundThread::run()
{
    while (! threadShouldExit())
    {
        owner->waitForWork();
        if (threadShouldExit())
            return;
        owner->followCallerScheduling();
        owner->processLongTailBlock();
        // Comes last because it releases a caller waiting for the computed block.
        owner->finishTailBlock();
    }
}

} // namespace kestrel
