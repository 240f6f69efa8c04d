#pragma once

#include <juce_core/juce_core.h>
#include <functional>
#include <map>
#include <mutex>

namespace velmora::assets
{
/** Makes every file of a family at the first request, one job per file across the
    cores, and then hands each file out. The generator asks for its files one by one;
    this keeps the build's generation step short. Each job must be deterministic on its own. */
class SoundBank
{
public:
    using Job = std::function<juce::MemoryBlock()>;

    void add (const juce::String& name, Job job) { jobs[name] = std::move (job); }

    /** Writes one file of the bank (making them all first, once). */
    bool write (const juce::String& name, const juce::File& target, juce::String& error);

private:
    std::map<juce::String, Job> jobs;
    std::map<juce::String, juce::MemoryBlock> made;
    std::once_flag once;
};
} // namespace velmora::assets
