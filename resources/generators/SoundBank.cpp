/*
 * Runs the whole family's jobs on several threads the first time a file is asked for, keeps the
 * encoded blocks in memory and answers later requests from them. A job added after that first pass
 * is not run, as the pass happens once.
 */
#include "SoundBank.h"

#include <atomic>
#include <thread>
#include <vector>

namespace velmora::assets
{
bool SoundBank::write (const juce::String& name, const juce::File& target, juce::String& error)
{
    std::call_once (once, [this]
    {
        std::vector<std::pair<juce::String, Job*>> list;
        for (auto& [n, job] : jobs)
            list.emplace_back (n, &job);
        std::vector<juce::MemoryBlock> results (list.size());
        std::atomic<size_t> next { 0 };
        auto worker = [&]
        {
            // The atomic counter gives each index to one thread only, so results, sized
            // beforehand, needs no lock.
            for (auto j = next++; j < list.size(); j = next++)
                results[j] = (*list[j].second)();
        };
        std::vector<std::thread> pool;
        const auto threads = std::max (1u, std::min (std::thread::hardware_concurrency(), (unsigned) list.size()));
        for (unsigned i = 1; i < threads; ++i)
            pool.emplace_back (worker);
        worker();
        for (auto& t : pool)
            t.join();
        for (size_t j = 0; j < list.size(); ++j)
            made[list[j].first] = std::move (results[j]);
    });

    const auto it = made.find (name);
    // A job signals failure with an empty block.
    if (it == made.end() || it->second.getSize() == 0)
    {
        error = "could not make " + name;
        return false;
    }
    target.deleteFile();
    return target.replaceWithData (it->second.getData(), it->second.getSize());
}
} // namespace velmora::assets
