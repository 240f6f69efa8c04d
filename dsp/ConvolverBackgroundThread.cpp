#include "dsp/ConvolverBackgroundThread.h"

#include "dsp/Convolver.h"

namespace kestrel
{

ConvolverBackgroundThread::ConvolverBackgroundThread (Convolver& o) : juce::Thread ("ConvolutionBackground"), owner (&o) {}

ConvolverBackgroundThread::~ConvolverBackgroundThread()
{
    signalThreadShouldExit();
    notify();
    stopThread (1000);
}

void ConvolverBackgroundThread::run()
{
    while (! threadShouldExit())
    {
        wait (-1);
        if (threadShouldExit())
            return;
        owner->processLongTailBlock();
        owner->tailDone.signal();
    }
}

} // namespace kestrel
