// What the built modules do on the host's audio thread: allocations, frees and mutex locks,
// counted by the allocator and lock replacements this executable exports (leaving out the
// host's own calls), over the steady state, over automation of every parameter and over
// model changes.
#include "host/CallSiteLog.h"
#include "host/ModuleRun.h"
#include "unit/AllocationCounter.h"

#include "core/GlobalSettings.h"
#include "tools/render/PluginLoader.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <regex>
#include <thread>

namespace
{
using velmora::test::CallSiteLog;
using velmora::test::RealtimeViolationCounter;

constexpr double rate = 48000.0;

struct Module
{
    const char* format;
    const char* path;   // what the host opens
    const char* binary; // the shared object inside it
    // What the framework's format wrapper in the module does per process call, before our
    // processBlock: each takes the processor's callback lock; the VST3 one also copies the
    // input bus's channel mapping (a vector) by value.
    int wrapperAllocationsPerBlock;
    int wrapperLocksPerBlock;
};

std::ostream& operator<< (std::ostream& os, const Module& m) { return os << m.format; }

const Module vst3 { "VST3", VELMORA_VST3_MODULE, VELMORA_VST3_MODULE "/Contents/x86_64-linux/Velmora.so", 1, 1 };
const Module lv2 { "LV2", VELMORA_LV2_MODULE, VELMORA_LV2_MODULE "/libVelmora.so", 0, 1 };
const Module vst2 { "VST", VELMORA_VST2_MODULE, VELMORA_VST2_MODULE, 0, 1 };

std::string rowName (std::string name)
{
    for (auto& c : name)
        if (! std::isalnum ((unsigned char) c))
            c = '_';
    return name;
}

/** A plug-in instance with the loader that made it. */
struct Hosted
{
    velmora::tools::PluginLoader loader;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::String error;

    Hosted (const Module& m, int block)
    {
        juce::PluginDescription description;
        plugin = loader.load (juce::File (m.path), rate, block, description, error);
    }

    juce::AudioProcessorParameter* parameter (const juce::String& name) const
    {
        // The LV2 wrapper lists a "Bypass" of its own first: ours is the last of the name.
        juce::AudioProcessorParameter* found = nullptr;
        for (auto* p : plugin->getParameters())
            if (p->getName (1024) == name)
                found = p;
        return found;
    }

    void setChoice (const juce::String& name, int index) const
    {
        if (auto* p = parameter (name))
            p->setValue ((float) index / (float) juce::jmax (1, p->getNumSteps() - 1));
    }

    void set (const juce::String& name, float normalised) const
    {
        if (auto* p = parameter (name))
            p->setValue (normalised);
    }
};

/** Every stage of the chain at work: compressor, width engine and delay, pre-delay, noise
    following the envelope, emphasis, drive, soft clip. */
void engageEveryStage (const Hosted& h)
{
    for (const auto& [name, value] : { std::pair { "Compress", 0.5f }, { "Stereo Width", 1.0f }, { "Pre-Delay", 0.25f },
                                       { "Noise", 0.3f }, { "Noise Envelope", 1.0f }, { "Emphasis", 0.5f },
                                       { "Drive", 0.4f }, { "Soft Clip", 1.0f } })
        h.set (name, value);
}

void useAudioThreadLoads (bool on)
{
    kestrel::GlobalSettings settings;
    settings.loadProductSettings();
    auto options = settings.getProductOptions();
    options.loadIrInAudioThread = on;
    settings.saveProductOptions (options);
}

struct Counts
{
    long allocations = 0, frees = 0, locks = 0, threadStarts = 0;

    /** Less what the format wrapper does on each of `blocks` process calls. */
    Counts beyondWrapper (const Module& m, long blocks) const
    {
        return { allocations - blocks * m.wrapperAllocationsPerBlock, frees - blocks * m.wrapperAllocationsPerBlock,
                 locks - blocks * m.wrapperLocksPerBlock, threadStarts };
    }
    bool clean() const { return allocations == 0 && frees == 0 && locks == 0 && threadStarts == 0; }
};

std::ostream& operator<< (std::ostream& os, const Counts& c)
{
    return os << c.allocations << " allocations, " << c.frees << " frees, " << c.locks << " locks, " << c.threadStarts
              << " thread starts";
}

const char* const kindNames[] = { "operator new", "malloc", "operator delete", "free", "mutex lock" };

/** The host's audio loop on a thread of its own while this (message) thread dispatches
    messages. `warmup` seconds run at the pace of real time (model loads and tail threads
    settle as they would in a host), then `measured` seconds with the counters on, as fast as
    the plug-in goes unless `pacedMeasurement` (a sequence that waits for other threads then
    ends within them); perBlock runs on the audio thread before each measured block. */
struct AudioThreadRun
{
    double warmup = 1.0;
    double measured = 10.0;
    int block = 256;
    bool pacedMeasurement = false;
    std::function<void (int blockIndex)> perBlock;
    std::function<void (int blockIndex)> perWarmupBlock;

    Counts counts;
    long blocks = 0; // measured
    juce::String callers; // where the counted calls came from
    float outputPeak = 0.0f;
    bool finite = true;

    void run (juce::AudioPluginInstance& p)
    {
        std::atomic<bool> done { false };
        std::thread audio ([&]
        {
            loop (p);
            done = true;
        });
        while (! done.load())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        audio.join();
    }

private:
    void loop (juce::AudioPluginInstance& p)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), block);
        juce::MidiBuffer midi;
        juce::Random random (3);
        const auto fill = [&]
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (ch, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
        };

        auto start = juce::Time::getMillisecondCounterHiRes();
        const auto keepPace = [&] (int b)
        {
            const auto due = start + 1000.0 * (b + 1) * block / rate;
            while (juce::Time::getMillisecondCounterHiRes() < due)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        };
        const auto warmupBlocks = (int) (warmup * rate / block);
        for (int b = 0; b < warmupBlocks; ++b)
        {
            fill();
            if (perWarmupBlock)
                perWarmupBlock (b);
            p.processBlock (buffer, midi);
            keepPace (b);
        }

        const auto measuredBlocks = (int) (measured * rate / block);
        blocks = measuredBlocks;
        const CallSiteLog log;
        const RealtimeViolationCounter counter;
        start = juce::Time::getMillisecondCounterHiRes();
        for (int b = 0; b < measuredBlocks; ++b)
        {
            if (pacedMeasurement && b > 0)
                keepPace (b - 1);
            fill();
            if (perBlock)
                perBlock (b);
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < p.getTotalNumOutputChannels(); ++ch)
            {
                const auto range = buffer.findMinMax (ch, 0, block);
                finite = finite && std::isfinite (range.getStart()) && std::isfinite (range.getEnd());
                outputPeak = juce::jmax (outputPeak, std::abs (range.getStart()), std::abs (range.getEnd()));
            }
        }
        counts = { counter.allocations(), counter.deallocations(), counter.mutexLocks(), counter.threadStarts() };
        for (auto kind : { CallSiteLog::operatorNew, CallSiteLog::mallocFamily, CallSiteLog::operatorDelete, CallSiteLog::freeCall,
                           CallSiteLog::mutexLock })
            if (const auto text = log.mostFrequentCallers (kind); text.isNotEmpty())
                callers << kindNames[kind] << ":\n" << text;
    }
};

//==============================================================================
// The proof that the counters see the module at all: every allocator and lock function the
// module imports resolves to this executable, and the module's own calls are counted.
class ModuleBinding : public ::testing::TestWithParam<Module> {};

TEST_P (ModuleBinding, ImportsOfAllocatorAndLocksResolveToTheCounters)
{
    const auto& m = GetParam();
    const auto nm = ModuleRun::run ({ "/usr/bin/nm", "-D", "--undefined-only", m.binary });
    ASSERT_EQ (nm.exitCode, 0) << nm.output;

    // Everything that hands out or returns heap memory, or takes a lock that a thread may hold.
    const std::regex watched ("^(_Znw.*|_Zna.*|_Zdl.*|_Zda.*|malloc|calloc|realloc|reallocarray|free|posix_memalign|"
                              "aligned_alloc|memalign|valloc|pvalloc|pthread_mutex_(lock|timedlock|clocklock)|"
                              "pthread_rwlock_.*lock|pthread_spin_lock)$");
    Dl_info self {};
    ASSERT_NE (dladdr ((const void*) &velmora::test::locksOnThisThread, &self), 0);

    juce::StringArray seen;
    for (const auto& line : juce::StringArray::fromLines (nm.output))
    {
        const auto symbol = line.fromFirstOccurrenceOf ("U ", false, false).upToFirstOccurrenceOf ("@", false, false).trim();
        if (! std::regex_match (symbol.toStdString(), watched))
            continue;
        seen.add (symbol);
        Dl_info where {};
        auto* resolved = dlsym (RTLD_DEFAULT, symbol.toRawUTF8());
        EXPECT_TRUE (resolved != nullptr && dladdr (resolved, &where) != 0 && where.dli_fbase == self.dli_fbase)
            << m.binary << " imports " << symbol << ", which the counters do not replace";
    }
    EXPECT_TRUE (seen.contains ("_Znwm") && seen.contains ("malloc") && seen.contains ("pthread_mutex_lock")) << seen.joinIntoString (" ");
}

TEST_P (ModuleBinding, CountsTheModulesOwnCalls)
{
    const auto& m = GetParam();
    const juce::File binary (m.binary);
    // Held open here, so the call sites still resolve to the module after the host closes it.
    auto* handle = dlopen (m.binary, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();
    int news = 0, mallocs = 0, deletes = 0, frees = 0, locks = 0;
    {
        const CallSiteLog log;
        {
            // Loading, preparing and closing an instance allocates, frees and locks (threads
            // are started and stopped, the engines sized) in the module's own code.
            Hosted h (m, 256);
            ASSERT_NE (h.plugin, nullptr) << h.error;
            h.plugin->prepareToPlay (rate, 256);
            h.plugin->releaseResources();
        }
        news = log.callsFrom (CallSiteLog::operatorNew, binary);
        mallocs = log.callsFrom (CallSiteLog::mallocFamily, binary);
        deletes = log.callsFrom (CallSiteLog::operatorDelete, binary);
        frees = log.callsFrom (CallSiteLog::freeCall, binary);
        locks = log.callsFrom (CallSiteLog::mutexLock, binary);
    }
    dlclose (handle);
    std::cout << m.format << "\tfrom the module while loading: " << news << " new, " << mallocs << " malloc, " << deletes
              << " delete, " << frees << " free, " << locks << " locks" << std::endl;
    EXPECT_GT (news, 0);
    EXPECT_GT (mallocs, 0);
    EXPECT_GT (deletes, 0);
    EXPECT_GT (frees, 0);
    EXPECT_GT (locks, 0);
}

INSTANTIATE_TEST_SUITE_P (Modules, ModuleBinding, ::testing::Values (vst3, lv2, vst2),
                          [] (const auto& info) { return std::string (info.param.format); });

//==============================================================================
struct SteadyRow
{
    const char* name;
    Module module;
    int model; // "Spring Type" index; 30 is "off"
    bool hq;
    int block;
};

std::ostream& operator<< (std::ostream& os, const SteadyRow& r) { return os << r.name; }

class SteadyState : public ::testing::TestWithParam<SteadyRow> {};

// Ten seconds of audio once everything has loaded: nothing on the audio thread allocates,
// frees or locks.
TEST_P (SteadyState, TenSecondsWithoutAllocationOrLock)
{
    const auto& r = GetParam();
    Hosted h (r.module, r.block);
    ASSERT_NE (h.plugin, nullptr) << h.error;
    h.setChoice ("Spring Type", r.model);
    h.set ("HQ", r.hq ? 1.0f : 0.0f);
    engageEveryStage (h);
    h.plugin->prepareToPlay (rate, r.block);

    AudioThreadRun run;
    run.warmup = 2.0;
    run.block = r.block;
    run.run (*h.plugin);
    h.plugin->releaseResources();

    const auto ours = run.counts.beyondWrapper (r.module, run.blocks);
    std::cout << r.name << '\t' << run.counts << " in " << run.blocks << " blocks; beyond the format wrapper: " << ours << std::endl;
    EXPECT_TRUE (ours.clean()) << ours << '\n' << run.callers;
    EXPECT_TRUE (run.finite);
    EXPECT_GT (run.outputPeak, 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Rows, SteadyState, ::testing::Values (
    SteadyRow { "VST3 model 0", vst3, 0, false, 256 },
    SteadyRow { "VST3 model 0 HQ", vst3, 0, true, 256 },
    SteadyRow { "VST3 model 5 HQ block 64", vst3, 5, true, 64 },
    SteadyRow { "VST3 model 17 stereo HQ", vst3, 17, true, 256 },
    SteadyRow { "VST3 model 18 summed", vst3, 18, false, 256 },
    SteadyRow { "VST3 off", vst3, 30, true, 256 },
    SteadyRow { "LV2 model 17 stereo HQ", lv2, 17, true, 256 },
    SteadyRow { "VST model 5 HQ", vst2, 5, true, 512 }),
    [] (const auto& info) { return rowName (info.param.name); });

//==============================================================================
struct PrepareRow
{
    const char* name;
    Module module;
    bool whileLoading; // the host prepares again while a model change is loading
};

std::ostream& operator<< (std::ostream& os, const PrepareRow& r) { return os << r.name; }

class AfterPrepare : public ::testing::TestWithParam<PrepareRow> {};

// The first blocks after each of several prepares, counted from the first block on: nothing
// on the audio thread allocates, frees, locks or starts a thread.
TEST_P (AfterPrepare, FirstBlocksWithoutAllocationLockOrThreadStart)
{
    const auto& r = GetParam();
    Hosted h (r.module, 256);
    ASSERT_NE (h.plugin, nullptr) << h.error;
    h.setChoice ("Spring Type", 5);
    h.set ("HQ", 1.0f);
    engageEveryStage (h);
    // A first run, in which the host delivers the values set above (the LV2 wrapper does so
    // with the first blocks) and the model they select is loaded.
    h.plugin->prepareToPlay (rate, 256);
    AudioThreadRun settle;
    settle.measured = 0.1;
    settle.run (*h.plugin);
    h.plugin->releaseResources();

    for (int round = 0; round < 5; ++round)
    {
        h.plugin->prepareToPlay (rate, 256);
        if (r.whileLoading)
        {
            // Past the model fade-out (24 ms), so the model loader is at work: switching the
            // model off, or on again.
            AudioThreadRun change;
            change.warmup = 0.0;
            change.measured = 0.06;
            change.pacedMeasurement = true;
            change.perBlock = [&h, round] (int b)
            {
                if (b == 0)
                    h.setChoice ("Spring Type", round % 2 == 0 ? 30 : 17);
            };
            change.run (*h.plugin);
            h.plugin->releaseResources();
            h.plugin->prepareToPlay (rate, 256);
        }

        AudioThreadRun run;
        run.warmup = 0.0;
        run.measured = 0.5;
        run.pacedMeasurement = true;
        run.run (*h.plugin);
        h.plugin->releaseResources();

        const auto ours = run.counts.beyondWrapper (r.module, run.blocks);
        std::cout << r.name << " round " << round << '\t' << ours << " beyond the format wrapper" << std::endl;
        EXPECT_TRUE (ours.clean()) << "round " << round << ": " << ours << '\n' << run.callers;
        EXPECT_TRUE (run.finite);
        EXPECT_GT (run.outputPeak, 0.01f) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P (Rows, AfterPrepare, ::testing::Values (
    PrepareRow { "VST3", vst3, false }, PrepareRow { "VST3 while loading", vst3, true },
    PrepareRow { "LV2", lv2, false }, PrepareRow { "LV2 while loading", lv2, true },
    PrepareRow { "VST", vst2, false }, PrepareRow { "VST while loading", vst2, true }),
    [] (const auto& info) { return rowName (info.param.name); });

//==============================================================================
// What a change of a parameter may do on the audio thread, where the processor's design puts
// the work there (each start of a thread allocates and locks in the C library).
enum class Allowed
{
    nothing,
    workerStart, // a model or decay change starts the model loader thread
    engineRebuild, // an edit of the response starts the engine's rebuild thread
};

/** What one start of a thread costs the starting thread in the C library and the framework,
    with the wrapper's report of the change (measured: at most one allocation, three locks),
    with room to spare. */
constexpr Counts oneThreadStart { 4, 4, 8 };

struct AutomationRow
{
    const char* parameter;
    Allowed allowed;
};

std::ostream& operator<< (std::ostream& os, const AutomationRow& r) { return os << r.parameter; }

class Automation : public ::testing::TestWithParam<AutomationRow> {};

// The host moves the parameter on every block for two seconds (through its own parameter
// object, from the audio thread), then holds it for one.
TEST_P (Automation, ChangesOnTheAudioThreadStayWithinTheirException)
{
    const auto& r = GetParam();
    Hosted h (vst3, 256);
    ASSERT_NE (h.plugin, nullptr) << h.error;
    auto* p = h.parameter (r.parameter);
    ASSERT_NE (p, nullptr) << r.parameter;
    h.set ("HQ", 1.0f);
    engageEveryStage (h);
    h.plugin->prepareToPlay (rate, 256);

    AudioThreadRun run;
    run.measured = 3.0;
    run.pacedMeasurement = true;
    const auto moving = (int) (2.0 * rate / run.block);
    run.perBlock = [p, moving] (int b)
    {
        if (b < moving)
            p->setValue (0.5f + 0.5f * (float) std::sin (b * 0.05));
    };
    // A host's audio thread has delivered changes before: the wrapper's thread-local flag
    // (storage the C library allocates on a thread's first use) is in place.
    run.perWarmupBlock = [p] (int b)
    {
        if (b == 0)
            p->setValue (p->getValue() < 0.5f ? 0.75f : 0.25f);
    };
    run.run (*h.plugin);
    h.plugin->releaseResources();

    const auto ours = run.counts.beyondWrapper (vst3, run.blocks);
    std::cout << r.parameter << '\t' << ours << " beyond the format wrapper" << std::endl;
    EXPECT_TRUE (run.finite);
    if (r.allowed == Allowed::nothing)
    {
        // The wrapper tells the parameter's listeners of each change under their lock.
        EXPECT_EQ (ours.allocations, 0) << ours << '\n' << run.callers;
        EXPECT_EQ (ours.frees, 0) << ours << '\n' << run.callers;
        EXPECT_LE (ours.locks, moving) << ours << '\n' << run.callers;
        EXPECT_EQ (ours.threadStarts, 0) << ours << '\n' << run.callers;
    }
    else
    {
        // Only the starts of the model loader or of the engine's rebuild thread, each with
        // what a start costs.
        EXPECT_LE (ours.allocations, ours.threadStarts * oneThreadStart.allocations) << ours << '\n' << run.callers;
        EXPECT_LE (ours.frees, ours.threadStarts * oneThreadStart.frees) << ours << '\n' << run.callers;
        EXPECT_LE (ours.locks, moving + ours.threadStarts * oneThreadStart.locks) << ours << '\n' << run.callers;
    }
}

INSTANTIATE_TEST_SUITE_P (EveryParameter, Automation, ::testing::Values (
    AutomationRow { "Input", Allowed::nothing }, AutomationRow { "Drive", Allowed::nothing },
    AutomationRow { "Input LP", Allowed::nothing }, AutomationRow { "Input HP", Allowed::nothing },
    AutomationRow { "Spring Type", Allowed::workerStart }, AutomationRow { "Decay", Allowed::workerStart },
    AutomationRow { "Phase Invert", Allowed::nothing }, AutomationRow { "HQ", Allowed::nothing },
    AutomationRow { "Noise", Allowed::nothing }, AutomationRow { "Noise Envelope", Allowed::nothing },
    AutomationRow { "Stereo Width", Allowed::nothing }, AutomationRow { "Pre-Delay", Allowed::nothing },
    AutomationRow { "Emphasis", Allowed::nothing }, AutomationRow { "Compress", Allowed::nothing },
    AutomationRow { "Bass Gain", Allowed::nothing }, AutomationRow { "Bass Frequency", Allowed::nothing },
    AutomationRow { "Mid Gain", Allowed::nothing }, AutomationRow { "Mid Frequency", Allowed::nothing },
    AutomationRow { "Mid Q", Allowed::nothing }, AutomationRow { "Treble Gain", Allowed::nothing },
    AutomationRow { "Treble Frequency", Allowed::nothing }, AutomationRow { "EQ Mode", Allowed::nothing },
    AutomationRow { "EQ Enable", Allowed::nothing }, AutomationRow { "Soft Clip", Allowed::nothing },
    AutomationRow { "Wet", Allowed::nothing }, AutomationRow { "Dry", Allowed::nothing },
    AutomationRow { "Bypass", Allowed::nothing }, AutomationRow { "IR Pitch", Allowed::engineRebuild },
    AutomationRow { "IR Start", Allowed::engineRebuild }, AutomationRow { "IR End", Allowed::engineRebuild },
    AutomationRow { "IR Fade In", Allowed::engineRebuild }, AutomationRow { "IR Fade In Curve", Allowed::engineRebuild },
    AutomationRow { "IR Fade Out", Allowed::engineRebuild }, AutomationRow { "IR Fade Out Curve", Allowed::engineRebuild },
    AutomationRow { "IR Editor Enable", Allowed::engineRebuild }),
    [] (const auto& info) { return rowName (info.param.parameter); });

//==============================================================================
struct ModelChangeRow
{
    const char* name;
    int from, to;
    bool loadInAudioThread; // then the whole rebuild runs on the audio thread: only counted
};

std::ostream& operator<< (std::ostream& os, const ModelChangeRow& r) { return os << r.name; }

class ModelChange : public ::testing::TestWithParam<ModelChangeRow> {};

// One change of "Spring Type" during playback, counted over the whole fade-out, load and
// fade-in; the counts are the exception a model change makes, reported per row.
TEST_P (ModelChange, CountedOverTheWholeSequence)
{
    const auto& r = GetParam();
    useAudioThreadLoads (r.loadInAudioThread);
    Hosted h (vst3, 256);
    ASSERT_NE (h.plugin, nullptr) << h.error;
    h.setChoice ("Spring Type", r.from);
    h.plugin->prepareToPlay (rate, 256);

    AudioThreadRun run;
    run.measured = 4.0;
    run.pacedMeasurement = true;
    run.perBlock = [&h, &r] (int b)
    {
        if (b == 0)
            h.setChoice ("Spring Type", r.to);
    };
    run.run (*h.plugin);
    h.plugin->releaseResources();
    useAudioThreadLoads (false);

    const auto ours = run.counts.beyondWrapper (vst3, run.blocks);
    std::cout << r.name << '\t' << ours << " beyond the format wrapper" << std::endl;
    EXPECT_TRUE (run.finite);
    if (! r.loadInAudioThread)
    {
        // The worker's start is all: the fades, the clearing and the hand-over cost nothing.
        EXPECT_LE (ours.allocations, oneThreadStart.allocations) << ours << '\n' << run.callers;
        EXPECT_LE (ours.frees, oneThreadStart.frees) << ours << '\n' << run.callers;
        EXPECT_LE (ours.locks, oneThreadStart.locks) << ours << '\n' << run.callers;
    }
}

INSTANTIATE_TEST_SUITE_P (Rows, ModelChange, ::testing::Values (
    ModelChangeRow { "0 to 5 on the worker", 0, 5, false },
    ModelChangeRow { "0 to 5 in the audio thread", 0, 5, true },
    ModelChangeRow { "5 to off on the worker", 5, 30, false },
    ModelChangeRow { "5 to off in the audio thread", 5, 30, true },
    ModelChangeRow { "off to 17 on the worker", 30, 17, false }),
    [] (const auto& info) { return rowName (info.param.name); });
} // namespace
