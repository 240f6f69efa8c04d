/*
 * Records who called the allocator and lock functions, and later turns those addresses into object
 * files. Constructing a log clears the counts and opens recording, note() appends from inside the
 * counted functions, and the two queries resolve what was kept. All logs share the static storage
 * below, so the object itself holds no data.
 */
#include "CallSiteLog.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <dlfcn.h>
#include <pthread.h>

namespace velmora::test
{
namespace
{
// One log at a time, kept for the thread that opened it; later calls are counted, not kept.
constexpr int capacity = 1 << 18; // a host scanning its plug-in folders makes many
std::atomic<bool> active { false };
pthread_t owner {};
int kept[CallSiteLog::kindCount] {};
// Static storage, because note() runs inside malloc and must not allocate. With 8-byte pointers
// the five kinds take 10 MiB.
const void* sites[CallSiteLog::kindCount][capacity] {};
} // namespace

CallSiteLog::CallSiteLog() noexcept
{
    for (auto& k : kept)
        k = 0;
    owner = pthread_self();
    // Stored last, with release order, so a thread that sees the flag set in note() also sees the
    // cleared counts and the owner.
    active.store (true, std::memory_order_release);
}

CallSiteLog::~CallSiteLog() { active.store (false, std::memory_order_release); }

void CallSiteLog::note (Kind kind, const void* returnAddress) noexcept
{
    if (! active.load (std::memory_order_acquire) || ! pthread_equal (owner, pthread_self()) || kept[kind] >= capacity)
        return;
    sites[kind][kept[kind]++] = returnAddress;
}

int CallSiteLog::callsFrom (Kind kind, const juce::File& objectFile) const
{
    // Resolved only now, with the log paused: dladdr must not run inside the allocator.
    const auto wasActive = active.exchange (false);
    int count = 0;
    const auto wanted = objectFile.getLinkedTarget();
    std::map<const void*, bool> isWanted; // by object base address
    for (int i = 0; i < kept[kind]; ++i)
    {
        Dl_info info {};
        if (dladdr (sites[kind][i], &info) == 0 || info.dli_fname == nullptr)
            continue;
        auto known = isWanted.find (info.dli_fbase);
        // Resolving links touches the file system, so each object is judged once and its answer
        // reused. Names that are not absolute paths count as no match.
        if (known == isWanted.end())
            known = isWanted.emplace (info.dli_fbase, info.dli_fname[0] == '/' && juce::File (info.dli_fname).getLinkedTarget() == wanted).first;
        count += known->second ? 1 : 0;
    }
    active.store (wasActive);
    return count;
}
juce::String CallSiteLog::mostFrequentCallers (Kind kind, int lines) const
{
    const auto wasActive = active.exchange (false);
    std::map<std::pair<juce::String, size_t>, int> tally;
    for (int i = 0; i < kept[kind]; ++i)
    {
        Dl_info info {};
        // The offset from the load base groups calls by site and stays the same wherever the
        // object was loaded.
        if (dladdr (sites[kind][i], &info) != 0 && info.dli_fname != nullptr)
            ++tally[{ info.dli_fname, (size_t) sites[kind][i] - (size_t) info.dli_fbase }];
    }
    std::vector<std::pair<int, std::pair<juce::String, size_t>>> sorted;
    for (const auto& [site, n] : tally)
        sorted.push_back ({ n, site });
    std::sort (sorted.begin(), sorted.end(), [] (const auto& a, const auto& b) { return a.first > b.first; });
    juce::String text;
    for (int i = 0; i < (int) sorted.size() && i < lines; ++i)
        text << sorted[(size_t) i].second.first << "+0x" << juce::String::toHexString ((juce::int64) sorted[(size_t) i].second.second)
             << "  x" << sorted[(size_t) i].first << "\n";
    active.store (wasActive);
    return text;
}
} // namespace velmora::test
