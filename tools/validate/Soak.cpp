/*
 * Drives one plug-in instance through a long offline render in a single loop on the calling
 * thread, which also dispatches the messages. Each block gets fresh noise and parameter moves,
 * then its output is checked, and the first bad sample ends the run with a text. Slower events
 * hang on the block counter, not on a clock, so they fall at the same places in every run. Memory
 * figures are printed for the reader and do not affect the result.
 */
#include "Soak.h"

#include "tools/render/PluginLoader.h"

#include <juce_events/juce_events.h>
#include <cmath>
#include <fstream>
#include <iostream>
#include <malloc.h>
#include <unistd.h>

namespace velmora::tools
{
namespace
{
// The second number in statm is the resident size in pages, hence the page size: 25600 pages of
// 4096 bytes give 100 MB.
double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// What is allocated and not yet freed: resident memory also holds what the allocator keeps
// for reuse, which drifts with the sizes of the responses loaded.
double heapMegabytes()
{
    return (double) mallinfo2().uordblks / (1024.0 * 1024.0);
}

juce::AudioProcessorParameter* named (juce::AudioProcessor& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (1024) == name)
            return param;
    return nullptr;
}
} // namespace

juce::String runSoak (const juce::File& module, double seconds)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    PluginLoader loader;
    juce::PluginDescription description;
    juce::String error;
    auto plugin = loader.load (module, rate, block, description, error);
    if (plugin == nullptr)
        return error;

    // Tells the plug-in it is rendering offline, since the loop below runs as fast as it can; set
    // before prepareToPlay so that preparation already knows.
    plugin->setNonRealtime (true);
    plugin->prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    // The fixed seed repeats the same noise and parameter choices on each run, so a reported block
    // number can be reached again.
    juce::Random random (23);
    auto* model = named (*plugin, "Spring Type");
    auto* decay = named (*plugin, "Decay");
    auto* bypass = named (*plugin, "Bypass");
    const auto blocksPerSecond = rate / block;
    const auto totalBlocks = (juce::int64) (seconds * blocksPerSecond);
    // Measured after loading and preparing, so the start figures already include what those steps
    // allocated.
    const auto startMb = residentMegabytes();
    double peakMb = startMb;
    const auto startHeapMb = heapMegabytes();
    double peakHeapMb = startHeapMb;
    juce::MemoryBlock state;

    std::cout << "minute\tresident MB\theap MB" << std::endl;
    for (juce::int64 b = 0; b < totalBlocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample (ch, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));

        // a few parameters move every block, as automation lanes would
        for (int k = 0; k < 3; ++k)
        {
            auto* param = plugin->getParameters()[random.nextInt (plugin->getParameters().size())];
            // Spring Type and Decay have their own slower schedule below, and Bypass is left alone
            // so the random moves cannot switch the processing off.
            if (param != model && param != decay && param != bypass)
                param->setValue (random.nextFloat());
        }
        // At 93.75 blocks a second the period is 281 blocks after truncation. Block 0 matches too,
        // so the first change comes at once.
        if (b % (juce::int64) (3 * blocksPerSecond) == 0)
        {
            if (model != nullptr)
                model->setValue (random.nextFloat());
            if (decay != nullptr && random.nextBool())
                decay->setValue (random.nextFloat());
        }
        // Saves and restores the plug-in's own state between two blocks: every 2812 blocks,
        // starting with block 0.
        if (b % (juce::int64) (30 * blocksPerSecond) == 0)
        {
            plugin->getStateInformation (state);
            plugin->setStateInformation (state.getData(), (int) state.getSize());
        }

        plugin->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                if (const auto y = buffer.getSample (ch, i); ! std::isfinite (y) || std::abs (y) > 6.0f)
                    return "block " + juce::String (b) + ": sample " + juce::String (y);

        // the plug-in's own threads and timers get their turn, as in a host
        if (b % 8 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        // Every 5625 blocks, with minute 0 printed after the first block. The peaks come from
        // these samples alone, so a rise and fall between two of them does not show.
        if (b % (juce::int64) (60 * blocksPerSecond) == 0)
        {
            const auto mb = residentMegabytes();
            const auto heapMb = heapMegabytes();
            peakMb = juce::jmax (peakMb, mb);
            peakHeapMb = juce::jmax (peakHeapMb, heapMb);
            std::cout << (b / (juce::int64) (60 * blocksPerSecond)) << '\t' << juce::String (mb, 1) << '\t'
                      << juce::String (heapMb, 1) << std::endl;
        }
    }
    plugin->releaseResources();
    const auto endMb = residentMegabytes();
    const auto endHeapMb = heapMegabytes();
    std::cout << "resident: start " << juce::String (startMb, 1) << " MB, peak " << juce::String (peakMb, 1)
              << " MB, end " << juce::String (endMb, 1) << " MB" << std::endl;
    std::cout << "heap in use: start " << juce::String (startHeapMb, 1) << " MB, peak " << juce::String (peakHeapMb, 1)
              << " MB, end " << juce::String (endHeapMb, 1) << " MB" << std::endl;
    return {};
}
} // namespace velmora::tools
