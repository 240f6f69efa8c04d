/*
 * Builds the table of checks that load a built plug-in and push audio through it under varied
 * rates, block sizes, inputs, layouts, threads and editor use. Building the table only stores
 * names and lambdas; a module is loaded when a case's run is called, and each case opens its own
 * instances. Most cases describe their audio as an AudioRun, whose process loop generates input,
 * calls the plug-in and stops at the first bad output sample. Work that must overlap with audio
 * goes through withAudioRunning or a thread of the case's own. Plug-ins are prepared before any
 * processing and released after it, and the first problem text found travels back as the result.
 */
#include "ValidationCases.h"

#include "tests/gui/ToleratedXErrors.h"
#include "tools/render/PluginLoader.h"

namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffectx.h>
}

#include <atomic>
#include <cmath>
#include <thread>

namespace velmora::tools
{
namespace
{
constexpr float outputBound = 6.0f; // the processor clamps at +15 dB (5.62); the dry path adds nothing above that
constexpr double defaultRate = 48000.0;
constexpr int defaultBlock = 512;

using Plugin = std::unique_ptr<juce::AudioPluginInstance>;
using Signal = std::function<float (int channel, juce::int64 index)>;

// Guarantees an error text when there is no instance: callers return it as their result, and an
// empty one would count as a pass. Callers declare the loader before the plug-in, so the plug-in
// is destroyed first.
Plugin open (PluginLoader& loader, const juce::File& module, double rate, int block, juce::String& error)
{
    juce::PluginDescription description;
    auto plugin = loader.load (module, rate, block, description, error);
    if (plugin == nullptr && error.isEmpty())
        error = "no instance";
    return plugin;
}

// Copies of the returned function share one generator, so they continue a single sequence instead
// of repeating it. The channel and index are ignored: the samples depend on the order of the
// calls. Signals used on different threads therefore need a noise() each.
Signal noise (float level, int seed = 1)
{
    auto random = std::make_shared<juce::Random> (seed);
    return [random, level] (int, juce::int64) { return level * (random->nextFloat() * 2.0f - 1.0f); };
}

Signal constant (float value)
{
    return [value] (int, juce::int64) { return value; };
}

/** Runs audio through the plug-in and checks every output sample from checkFrom on:
    finite and within the bound. perBlock runs before each block on the audio thread. */
struct AudioRun
{
    double rate = defaultRate;
    // The largest block prepareToPlay is told about. The sizes really sent come from nextBlock, so
    // a case can stay within the announcement or exceed it on purpose.
    int announcedBlock = defaultBlock;
    std::function<int()> nextBlock = [] { return defaultBlock; };
    // Length of the run in audio time, not elapsed time; ignored when keepRunning is set.
    double seconds = 0.5;
    Signal signal = noise (0.5f);
    // Sample position, counted from the start of the run. Earlier samples are processed but not
    // judged.
    juce::int64 checkFrom = 0;
    std::function<void (int blockIndex)> perBlock;
    std::atomic<bool>* keepRunning = nullptr; // when set: loop until it clears

    /** Prepares, processes and releases, all on the calling thread (the message thread:
        hosts prepare there, and some formats insist). */
    juce::String run (juce::AudioPluginInstance& p) const
    {
        p.prepareToPlay (rate, announcedBlock);
        const auto problem = process (p);
        p.releaseResources();
        return problem;
    }

    /** The audio loop alone, for an audio thread of its own; the plug-in must be prepared. */
    juce::String process (juce::AudioPluginInstance& p) const
    {
        const auto ins = p.getTotalNumInputChannels();
        const auto outs = p.getTotalNumOutputChannels();
        // Processing is in place, so the buffer needs as many channels as the larger side: mono to
        // stereo needs two. The full 65536 samples are allocated here, once, so later size changes
        // can reuse the memory.
        juce::AudioBuffer<float> buffer (juce::jmax (ins, outs, 1), 65536);
        juce::MidiBuffer midi;
        const auto total = (juce::int64) (seconds * rate);
        juce::String problem;
        juce::int64 pos = 0;
        for (int blockIndex = 0; problem.isEmpty(); ++blockIndex)
        {
            // Tested between blocks, so a timed run ends on a whole block: 0.5 s at 48000 Hz is
            // 24000 samples, which takes 47 blocks of 512, or 24064 samples.
            if (keepRunning != nullptr ? ! keepRunning->load() : pos >= total)
                break;
            // The limits keep a block from being empty, which would leave pos standing still, and
            // from outgrowing the allocation above.
            const auto n = juce::jlimit (1, 65536, nextBlock());
            if (perBlock)
                perBlock (blockIndex);
            // The last argument keeps the existing allocation when the size changes, so random
            // block sizes do not allocate on the audio thread.
            buffer.setSize (buffer.getNumChannels(), n, false, false, true);
            // Removes the previous block's output, which would otherwise remain in channels that
            // have no input of their own.
            buffer.clear();
            for (int ch = 0; ch < ins; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, signal (ch, pos + i));
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < outs && problem.isEmpty(); ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const auto y = buffer.getSample (ch, i);
                    // The isfinite test is needed besides the bound, because a comparison with NaN
                    // is false and a NaN would slip through abs (y) > outputBound.
                    if (pos + i >= checkFrom && (! std::isfinite (y) || std::abs (y) > outputBound))
                    {
                        problem << "sample " << juce::String (pos + i) << " of channel " << ch << " is " << y;
                        break;
                    }
                }
            pos += n;
        }
        return problem;
    }
};

// Wraps a case that needs one instance at the default rate and block size. makeRun receives the
// loaded plug-in before it is prepared, so it can look up parameters and capture them; the run
// ends before the plug-in is destroyed, which keeps those captures valid.
ValidationCase audioCase (const juce::String& name, std::function<AudioRun (juce::AudioPluginInstance&)> makeRun)
{
    return { name, [makeRun] (const juce::File& module)
             {
                 PluginLoader loader;
                 juce::String error;
                 auto p = open (loader, module, defaultRate, defaultBlock, error);
                 if (p == nullptr)
                     return error;
                 return makeRun (*p).run (*p);
             } };
}

// Matches the exact name, asking for up to 1024 characters so that a long one is not cut short.
// Returns null when there is none; callers have to check.
juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (1024) == name)
            return param;
    return nullptr;
}

// nextInt (maxBlock) gives 0 to maxBlock - 1, so adding one makes sizes from 1 to maxBlock
// inclusive. maxBlock must be positive.
std::function<int()> randomBlocks (int seed, int maxBlock)
{
    auto random = std::make_shared<juce::Random> (seed);
    return [random, maxBlock] { return 1 + random->nextInt (maxBlock); };
}

juce::String formatOf (juce::AudioPluginInstance& p) { return p.getPluginDescription().pluginFormatName; }

/** The framework's VST2 host accepts any layout within the plug-in's pin counts without
    asking it: ask the plug-in itself. */
bool vst2AcceptsLayout (juce::AudioPluginInstance& p, int ins, int outs)
{
    // This cast holds for a VST2 instance only; other formats return a different kind of pointer.
    // Callers check for the format name "VST" first.
    auto* effect = static_cast<Vst2::AEffect*> (p.getPlatformSpecificData());
    const auto arrangement = [] (int n)
    {
        Vst2::VstSpeakerArrangement a {};
        a.type = n == 1 ? Vst2::kSpeakerArrMono : n == 2 ? Vst2::kSpeakerArrStereo : Vst2::kSpeakerArrEmpty;
        a.numChannels = n <= 2 ? n : 0;
        return a;
    };
    auto in = arrangement (ins), out = arrangement (outs);
    if (ins > 2 || outs > 2)
        return false; // no such VST2 arrangement: nothing a VST2 host could ask for
    // The call carries the input arrangement as an integer value and the output arrangement as the
    // pointer. Both are locals that live until the call returns; a result other than zero means
    // the plug-in agreed.
    return effect->dispatcher (effect, Vst2::effSetSpeakerArrangement, 0, (Vst2::t_fstPtrInt) &in, &out, 0.0f) != 0;
}

// Passes when the plug-in's answer to the layout equals expectAccepted. An accepted layout must
// also carry audio, so a plug-in that agrees and then produces bad samples still fails.
juce::String checkLayout (const juce::File& module, int ins, int outs, bool expectAccepted)
{
    PluginLoader loader;
    juce::String error;
    auto p = open (loader, module, defaultRate, defaultBlock, error);
    if (p == nullptr)
        return error;
    // Applies only to layouts expected to work, such as mono to stereo; the ones expected to be
    // refused are still tried on LV2.
    if (formatOf (*p) == "LV2" && expectAccepted && (ins != 2 || outs != 2))
        return "skip: an LV2 bundle's ports are fixed at stereo";
    // "VST" is the VST2 format name and does not match "VST3". A mismatch means the answer was the
    // opposite of expectAccepted, so the text can be chosen from that flag alone.
    if (formatOf (*p) == "VST" && vst2AcceptsLayout (*p, ins, outs) != expectAccepted)
        return juce::String (ins) + " -> " + juce::String (outs) + (expectAccepted ? " was refused" : " was accepted") + " by the plug-in";
    auto layout = p->getBusesLayout();
    const auto set = [] (int n) { return n == 1 ? juce::AudioChannelSet::mono() : n == 2 ? juce::AudioChannelSet::stereo()
                                                                                         : juce::AudioChannelSet::discreteChannels (n); };
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return "no main buses";
    // Only the first bus on each side is changed; further buses keep the layout the plug-in
    // reported.
    layout.inputBuses.getReference (0) = set (ins);
    layout.outputBuses.getReference (0) = set (outs);
    const auto accepted = p->setBusesLayout (layout);
    if (formatOf (*p) == "VST" && ! expectAccepted)
        return {}; // the plug-in refused it above; the framework's host does not ask
    if (accepted != expectAccepted)
        return juce::String (ins) + " -> " + juce::String (outs) + (accepted ? " was accepted" : " was refused");
    // Refused as expected, so there is no layout to play audio through.
    if (! accepted)
        return {};
    AudioRun run;
    return run.run (*p);
}

/** Audio on its own thread while the message thread does something else. */
juce::String withAudioRunning (juce::AudioPluginInstance& p, std::function<juce::String()> meanwhile)
{
    std::atomic<bool> running { true };
    juce::String audioProblem;
    AudioRun run;
    run.keepRunning = &running;
    // Preparing happens before the thread exists, because process expects a prepared plug-in.
    p.prepareToPlay (run.rate, run.announcedBlock);
    std::thread audio ([&] { audioProblem = run.process (p); });
    const auto problem = meanwhile();
    running = false;
    // The join has to come before releaseResources, so that no block is still being processed, and
    // before audioProblem is read, which the audio thread writes without a lock.
    audio.join();
    p.releaseResources();
    return problem.isNotEmpty() ? problem : audioProblem;
}

/** The framework's LV2 host embeds editors in an XEmbedComponent whose X event handler posts
    callbacks holding a raw pointer to itself; closing it can leave one to run on freed memory
    in the host. That is the test host's fault, not the plug-in's: real LV2 hosts embed through
    their own UI libraries. */
bool hostCannotCloseEditorsSafely (juce::AudioPluginInstance& p) { return p.getPluginDescription().pluginFormatName == "LV2"; }

// Must run on the message thread, since it creates a window and dispatches messages itself. The
// caller owns what createEditorIfNeeded returns, hence the unique_ptr.
juce::String openAndCloseEditor (juce::AudioPluginInstance& p)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    if (editor == nullptr)
        return "no editor";
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    // Lets the window appear, paint and run its timers for 200 ms; without this the editor would
    // be gone before handling a single message.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    // The processor keeps track of its active editor and has to be told before that editor is
    // destroyed.
    p.editorBeingDeleted (editor.get());
    editor.reset();
    return {};
}
/** Opens and closes the editor five times while audio runs; beforeEach runs before each opening. */
ValidationCase editorCase (const juce::String& name, std::function<void (juce::AudioPluginInstance&)> beforeEach)
{
    return { name, [beforeEach] (const juce::File& module)
             {
                 // Installed before the module is loaded, so it is in place before any editor
                 // window exists.
                 installToleratedXErrorHandler();
                 PluginLoader loader;
                 juce::String error;
                 auto p = open (loader, module, defaultRate, defaultBlock, error);
                 if (p == nullptr)
                     return error;
                 if (hostCannotCloseEditorsSafely (*p))
                     return juce::String ("skip: the framework's LV2 host frees embedded editors unsafely");
                 // The editor work is the meanwhile part and stays on the calling thread, while
                 // blocks run on the other. The first failed opening ends the loop and stops the
                 // audio.
                 return withAudioRunning (*p, [&]
                 {
                     for (int i = 0; i < 5; ++i)
                     {
                         beforeEach (*p);
                         if (auto problem = openAndCloseEditor (*p); problem.isNotEmpty())
                             return problem;
                     }
                     return juce::String();
                 });
             }, true };
}
} // namespace

// Names are made here and are what --case matches, so each must be unique to select a single row.
// The lambdas outlive this function, so they capture loop values by copy.
std::vector<ValidationCase> validationCases()
{
    std::vector<ValidationCase> cases;

    // Each instance is destroyed at the end of its turn, before the next is loaded, while the
    // loader stays for all 50. 0.02 s is 960 samples, so each one processes two blocks of 512.
    cases.push_back ({ "open-close-50-in-sequence", [] (const juce::File& module)
                       {
                           PluginLoader loader;
                           for (int i = 0; i < 50; ++i)
                           {
                               juce::String error;
                               auto p = open (loader, module, defaultRate, defaultBlock, error);
                               if (p == nullptr)
                                   return "instance " + juce::String (i) + ": " + error;
                               AudioRun run;
                               run.seconds = 0.02;
                               if (auto problem = run.run (*p); problem.isNotEmpty())
                                   return "instance " + juce::String (i) + ": " + problem;
                           }
                           return juce::String();
                       } });

    // Eight instances exist together and process in parallel, which brings out state shared
    // between instances. Loading, preparing and releasing stay on the calling thread.
    cases.push_back ({ "open-8-at-once", [] (const juce::File& module)
                       {
                           PluginLoader loader;
                           std::vector<Plugin> plugins;
                           for (int i = 0; i < 8; ++i)
                           {
                               juce::String error;
                               plugins.push_back (open (loader, module, defaultRate, defaultBlock, error));
                               if (plugins.back() == nullptr)
                                   return "instance " + juce::String (i) + ": " + error;
                           }
                           // Sized before the threads start, so each thread writes to its own
                           // element and the vector never reallocates under them.
                           std::vector<juce::String> problems (plugins.size());
                           std::vector<std::thread> threads;
                           for (auto& p : plugins)
                               p->prepareToPlay (defaultRate, defaultBlock);
                           // The index is captured by value because the loop changes it while
                           // threads start. Each thread builds its own noise with its own seed, so
                           // no generator is shared.
                           for (size_t i = 0; i < plugins.size(); ++i)
                               threads.emplace_back ([&, i] { AudioRun run; run.signal = noise (0.5f, (int) i + 1); problems[i] = run.process (*plugins[i]); });
                           for (auto& t : threads)
                               t.join();
                           for (auto& p : plugins)
                               p->releaseResources();
                           for (size_t i = 0; i < problems.size(); ++i)
                               if (problems[i].isNotEmpty())
                                   return "instance " + juce::String ((int) i) + ": " + problems[i];
                           return juce::String();
                       } });

    // Five rates by six block sizes make 30 rows. Size 0 stands for random lengths from 1 to 4096,
    // announced as 4096, and its rows are named like "rate-44100-block-random".
    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
        for (const int block : { 1, 7, 64, 512, 4096, 0 })
        {
            const auto name = "rate-" + juce::String ((int) rate) + "-block-" + (block == 0 ? juce::String ("random") : juce::String (block));
            cases.push_back ({ name, [rate, block] (const juce::File& module)
                               {
                                   PluginLoader loader;
                                   juce::String error;
                                   auto p = open (loader, module, rate, block == 0 ? 4096 : block, error);
                                   if (p == nullptr)
                                       return error;
                                   AudioRun run;
                                   run.rate = rate;
                                   run.announcedBlock = block == 0 ? 4096 : block;
                                   run.nextBlock = block == 0 ? randomBlocks (7, 4096) : std::function<int()> ([block] { return block; });
                                   // Single-sample blocks need one call per sample: 0.1 s at 48000
                                   // Hz is already 4800 calls, where 0.5 s would take 24000.
                                   run.seconds = block == 1 ? 0.1 : 0.5;
                                   return run.run (*p);
                               } });
        }

    cases.push_back ({ "block-longer-than-announced", [] (const juce::File& module)
                       {
                           PluginLoader loader;
                           juce::String error;
                           auto p = open (loader, module, defaultRate, 64, error);
                           if (p == nullptr)
                               return error;
                           // VST3 forbids it, and the framework's VST3 wrapper sizes its buffers by the announcement
                           if (formatOf (*p) == "VST3")
                               return juce::String ("skip: VST3 hosts may not exceed the announced maximum");
                           AudioRun run;
                           run.announcedBlock = 64;
                           // Each block is 64 times the announced size. The default 0.5 s then
                           // takes six blocks.
                           run.nextBlock = [] { return 4096; };
                           return run.run (*p);
                       } });

    // Sets every parameter to a new random value before each block, on the thread that processes,
    // so changes fall between blocks and not inside them.
    cases.push_back (audioCase ("parameter-fuzz", [] (juce::AudioPluginInstance& p)
    {
        AudioRun run;
        run.seconds = 2.0;
        auto random = std::make_shared<juce::Random> (11);
        run.perBlock = [&p, random] (int)
        {
            for (auto* param : p.getParameters())
                param->setValue (random->nextFloat());
        };
        return run;
    }));

    // Here the parameters change from a second thread with no regard to block boundaries. The
    // storm starts before prepareToPlay and ends after releaseResources, so those two calls meet
    // changing values as well.
    cases.push_back ({ "automation-storm", [] (const juce::File& module)
                       {
                           PluginLoader loader;
                           juce::String error;
                           auto p = open (loader, module, defaultRate, defaultBlock, error);
                           if (p == nullptr)
                               return error;
                           std::atomic<bool> storming { true };
                           std::thread storm ([&]
                           {
                               juce::Random random (13);
                               while (storming)
                                   for (auto* param : p->getParameters())
                                       param->setValueNotifyingHost (random.nextFloat());
                           });
                           AudioRun run;
                           run.seconds = 2.0;
                           p->prepareToPlay (run.rate, run.announcedBlock);
                           const auto problem = run.process (*p);
                           p->releaseResources();
                           storming = false;
                           // The thread uses p, so it must have ended before this lambda returns
                           // and the plug-in is destroyed.
                           storm.join();
                           return problem;
                       } });

    // Saves and restores the state 50 times on the calling thread while audio runs on another. The
    // result rests on the audio staying finite and bounded; the restored values are not compared.
    cases.push_back ({ "state-while-audio", [] (const juce::File& module)
                       {
                           PluginLoader loader;
                           juce::String error;
                           auto p = open (loader, module, defaultRate, defaultBlock, error);
                           if (p == nullptr)
                               return error;
                           return withAudioRunning (*p, [&]
                           {
                               for (int i = 0; i < 50; ++i)
                               {
                                   juce::MemoryBlock state;
                                   p->getStateInformation (state);
                                   p->setStateInformation (state.getData(), (int) state.getSize());
                               }
                               return juce::String();
                           });
                       } });

    // Requests a new model and decay before each of about 282 blocks, leaving roughly 10.7 ms of
    // audio between requests. A parameter that is not found is passed over.
    cases.push_back (audioCase ("model-and-decay-every-block", [] (juce::AudioPluginInstance& p)
    {
        AudioRun run;
        run.seconds = 3.0;
        auto random = std::make_shared<juce::Random> (17);
        auto* model = parameterNamed (p, "Spring Type");
        auto* decay = parameterNamed (p, "Decay");
        run.perBlock = [model, decay, random] (int)
        {
            if (model != nullptr)
                model->setValue (random->nextFloat());
            if (decay != nullptr)
                decay->setValue (random->nextFloat());
        };
        return run;
    }));

    cases.push_back (audioCase ("input-silence", [] (juce::AudioPluginInstance&) { AudioRun r; r.signal = constant (0.0f); return r; }));
    cases.push_back (audioCase ("input-full-scale-noise", [] (juce::AudioPluginInstance&) { AudioRun r; r.signal = noise (1.0f); return r; }));
    cases.push_back (audioCase ("input-dc", [] (juce::AudioPluginInstance&) { AudioRun r; r.signal = constant (1.0f); r.seconds = 2.0; return r; }));
    // 1.0e-30 is still a normal float, as the smallest is about 1.2e-38; further attenuation
    // inside the plug-in can take it into the denormal range. Only the output values are checked,
    // not the time taken.
    cases.push_back (audioCase ("input-denormal", [] (juce::AudioPluginInstance&) { AudioRun r; r.signal = constant (1.0e-30f); r.seconds = 2.0; return r; }));
    cases.push_back (audioCase ("input-inf-nan-recovers-within-1s", [] (juce::AudioPluginInstance&)
    {
        AudioRun r;
        r.seconds = 3.0;
        // One block's length of bad input, samples 24000 to 24511. Since 24000 is not a multiple
        // of 512, it covers the end of one block and most of the next.
        const auto badFrom = (juce::int64) (0.5 * defaultRate), badTo = badFrom + defaultBlock;
        auto finite = noise (0.5f);
        r.signal = [=] (int ch, juce::int64 i)
        {
            // Even positions are infinite and odd ones NaN, so the plug-in meets both kinds.
            if (i >= badFrom && i < badTo)
                return (i % 2 == 0) ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
            return finite (ch, i);
        };
        // Judging starts at 24512 + 48000 = 72512, one second after the last bad sample, and goes
        // on to the end of the 3 s run.
        r.checkFrom = badTo + (juce::int64) defaultRate;
        return r;
    }));

    cases.push_back ({ "layout-mono-to-mono", [] (const juce::File& m) { return checkLayout (m, 1, 1, true); } });
    cases.push_back ({ "layout-mono-to-stereo", [] (const juce::File& m) { return checkLayout (m, 1, 2, true); } });
    cases.push_back ({ "layout-stereo-to-stereo", [] (const juce::File& m) { return checkLayout (m, 2, 2, true); } });
    // A refusal is the pass here: the last argument is the answer expected from the plug-in, not a
    // layout setting.
    cases.push_back ({ "layout-stereo-to-mono-refused", [] (const juce::File& m) { return checkLayout (m, 2, 1, false); } });
    cases.push_back ({ "layout-six-channels-refused", [] (const juce::File& m) { return checkLayout (m, 6, 6, false); } });

    cases.push_back (editorCase ("editor-open-close-while-audio", [] (juce::AudioPluginInstance&) {}));
    cases.push_back (editorCase ("editor-closed-while-model-loads", [] (juce::AudioPluginInstance& p)
    {
        // Static so that the sequence goes on over the five openings; a local generator with this
        // seed would pick the same value each time. The change is made just before the editor
        // opens.
        static juce::Random random (19);
        if (auto* model = parameterNamed (p, "Spring Type"))
            model->setValueNotifyingHost (random.nextFloat());
    }));
    return cases;
}
} // namespace velmora::tools
