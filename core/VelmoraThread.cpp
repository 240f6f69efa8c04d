/*
 * Performs one engine rebuild for the model index read when the thread runs, unless a stop was
 * requested first.
 */
#include "core/VelmoraThread.h"

#include "core/VelmoraAudioProcessor.h"

VelmoraThread::VelmoraThread (VelmoraAudioProcessor& owner) : juce::Thread ("VelmoraThread"), processor (owner) {}

VelmoraThread::~VelmoraThread()
{
    if (isThreadRunning())
        stopThread (5000);
}

void VelmoraThread::run()
{
    if (! threadShouldExit())
        processor.rebuildEngines (processor.modelIndex.load());
}
