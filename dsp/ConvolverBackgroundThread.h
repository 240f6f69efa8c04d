#pragma once

#include <juce_core/juce_core.h>

namespace kestrel
{

class Convolver;

/** Computes one long-tail block of its Convolver per notification. */
class ConvolverBackgroundThread : public juce::Thread
{
public:
    explicit ConvolverBackgroundThread (Convolver& owner);
    ~ConvolverBackgroundThread() override;

    void run() override;

private:
    Convolver* owner;
};

} // namespace kestrel
