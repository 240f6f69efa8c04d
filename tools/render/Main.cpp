// velmora-render: renders audio through a plug-in module, offline.
#include "DemoSignal.h"
#include "PluginLoader.h"
#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>
#include <iostream>

using velmora::tools::RenderOptions;

namespace
{
// Returns the exit code it is given, so a caller can print the reason and leave in one statement.
// The default of 1 marks a failed run; main() passes 2 for a bad command line.
int fail (const juce::String& message, int code = 1)
{
    std::cerr << "velmora-render: " << message << std::endl;
    return code;
}

// Compares names without regard to case and returns the first match, so a later parameter with the
// same name can't be reached. The processor keeps ownership of the result. Null means no match.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (1024).equalsIgnoreCase (name))
            return param;
    return nullptr;
}

// Turns text into a normalised value by one of three routes: "#0.25" is taken as 0.25 directly,
// plain digits on a stepped parameter are an item index, and anything else goes to the parameter's
// own text parser. On failure the parameter is left untouched and error holds the reason.
bool applySet (juce::AudioProcessorParameter& param, const juce::String& text, juce::String& error)
{
    float value = 0.0f;
    // JUCE reports 0x7fffffff steps for a parameter that has no step count of its own, so such a
    // parameter takes digits as text, not as an index. Requiring more than one step also keeps
    // steps - 1 from being zero in the division below.
    const auto steps = param.getNumSteps();
    const bool integer = text.isNotEmpty() && text.containsOnly ("0123456789");
    if (text.startsWithChar ('#'))
    {
        value = text.substring (1).getFloatValue();
    }
    else if (integer && (param.isDiscrete() || param.isBoolean()) && steps > 1 && steps < 0x7fffffff)
    {
        const auto index = text.getIntValue();
        if (index >= steps)
        {
            error = "\"" + param.getName (1024) + "\" has items 0 to " + juce::String (steps - 1);
            return false;
        }
        // Items are spread evenly over 0..1: with 5 items, index 2 gives 2 / 4 = 0.5 and index 4
        // gives 1.
        value = (float) index / (float) (steps - 1);
    }
    else
    {
        value = param.getValueForText (text);
    }
    // All three routes meet here. The finite test is needed as well as the range, since NaN
    // compares false with both bounds and would pass them.
    if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
    {
        error = "\"" + text + "\" is out of range for \"" + param.getName (1024) + "\"";
        return false;
    }
    param.beginChangeGesture();
    param.setValueNotifyingHost (value);
    param.endChangeGesture();
    return true;
}

// Fills out with at most two channels at the render rate. Extra channels in the file are dropped,
// and out is written only once the file has been accepted.
bool readInput (const juce::File& file, double sampleRate, juce::AudioBuffer<float>& out, juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        error = "cannot read audio from " + file.getFullPathName();
        return false;
    }
    // The limit is an hour counted at the render rate, not the file's: at 48000 Hz it is
    // 172,800,000 samples, which a 96000 Hz file reaches after 30 minutes. At the highest rate the
    // options accept, the count still fits the int casts below.
    if (reader->lengthInSamples <= 0 || reader->lengthInSamples > (juce::int64) (sampleRate * 3600.0) || reader->numChannels < 1)
    {
        error = "unusable audio in " + file.getFullPathName();
        return false;
    }
    juce::AudioBuffer<float> raw ((int) juce::jmin (2u, reader->numChannels), (int) reader->lengthInSamples);
    reader->read (&raw, 0, raw.getNumSamples(), 0, true, raw.getNumChannels() > 1);
    if (std::abs (reader->sampleRate - sampleRate) < 0.5)
    {
        out = std::move (raw);
        return true;
    }
    // resample to the render rate
    const auto ratio = reader->sampleRate / sampleRate;
    // Ratio is input samples per output sample: 96000 Hz into 48000 Hz gives 2, so 96000 samples
    // become 48000. Rounding up keeps a last fraction of a sample.
    out.setSize (raw.getNumChannels(), (int) std::ceil (raw.getNumSamples() / ratio));
    for (int ch = 0; ch < raw.getNumChannels(); ++ch)
    {
        // A fresh interpolator for each channel, because it carries filter history that must not
        // leak from one channel into the next.
        juce::LagrangeInterpolator interpolator;
        interpolator.process (ratio, raw.getReadPointer (ch), out.getWritePointer (ch), out.getNumSamples(),
                              raw.getNumSamples(), 0);
    }
    return true;
}

bool writeOutput (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error)
{
    // A JUCE output stream opens an existing file at its end, so an old render has to go first or
    // the new WAV would be appended to it.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write a WAV file";
        return false;
    }
    // The writer now owns the stream and deletes it, so the unique_ptr must let go. This comes
    // after the null test because a failed creation leaves the stream with the caller.
    stream.release();
    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
    {
        error = "write failed: " + file.getFullPathName();
        return false;
    }
    return true;
}

// Order matters here: state is restored first, then the --set values override it, then the list
// shows the outcome, then audio is rendered, and the state is saved last. The first failure ends
// the run with code 1.
int run (const RenderOptions& o)
{
    juce::String error;
    // The plug-in reads the seed as it builds each instance (the module has no other way in).
    if (o.seed)
        setenv ("VELMORA_RANDOM_SEED", juce::String (*o.seed).toRawUTF8(), 1);
    velmora::tools::PluginLoader loader;
    juce::PluginDescription description;
    auto plugin = loader.load (o.module, o.sampleRate, o.blockSize, description, error);
    if (plugin == nullptr)
        return fail (error);

    if (o.showInfo)
        std::cout << "name\t" << description.name << "\nmanufacturer\t" << description.manufacturerName
                  << "\nversion\t" << description.version << "\nformat\t" << description.pluginFormatName
                  << "\ncategory\t" << description.category << "\nidentifier\t" << description.fileOrIdentifier
                  << "\ninputs\t" << plugin->getTotalNumInputChannels() << "\noutputs\t"
                  << plugin->getTotalNumOutputChannels() << "\nparameters\t" << plugin->getParameters().size()
                  << std::endl;

    if (o.stateIn != juce::File())
    {
        juce::MemoryBlock state;
        if (! o.stateIn.loadFileAsData (state))
            return fail ("cannot read state " + o.stateIn.getFullPathName());
        plugin->setStateInformation (state.getData(), (int) state.getSize());
    }

    // Applied in command-line order, so a later --set of the same parameter wins.
    for (const auto& [name, value] : o.sets)
    {
        auto* param = findParameter (*plugin, name);
        if (param == nullptr)
            return fail ("no parameter named \"" + name + "\"");
        if (! applySet (*param, value, error))
            return fail (error);
    }

    if (o.listParameters)
        for (auto* param : plugin->getParameters())
            std::cout << param->getParameterIndex() << '\t' << param->getName (1024) << '\t'
                      << param->getCurrentValueAsText() << '\t' << param->getValue() << '\t'
                      << param->getDefaultValue() << std::endl;

    // Without --out nothing is processed and the input file isn't even opened; listing and state
    // conversion work on their own.
    if (o.output != juce::File())
    {
        juce::AudioBuffer<float> input;
        if (o.input != juce::File())
        {
            if (! readInput (o.input, o.sampleRate, input, error))
                return fail (error);
        }
        else
        {
            input = velmora::tools::makeDemoPhrase (o.sampleRate, o.demoSeconds);
        }

        const auto ins = plugin->getTotalNumInputChannels();
        const auto outs = plugin->getTotalNumOutputChannels();
        // The tail extends the render past the input so that decays are captured: 2 seconds at
        // 48000 Hz add 96000 samples.
        const auto total = input.getNumSamples() + (int) std::ceil (o.tailSeconds * o.sampleRate);
        juce::AudioBuffer<float> rendered (juce::jmax (1, outs), total);
        rendered.clear();

        auto* hostBypass = plugin->getBypassParameter();
        const auto bypassing = o.hostBypassFrom >= 0.0;
        if (bypassing && hostBypass == nullptr)
            return fail ("the module offers its host no bypass");
        const auto bypassFrom = (int) std::round (o.hostBypassFrom * o.sampleRate);
        const auto bypassTo = (int) std::round (o.hostBypassTo * o.sampleRate);

        plugin->setNonRealtime (true);
        plugin->prepareToPlay (o.sampleRate, o.blockSize);
        // processBlock works in place, so one buffer must hold whichever is larger, the input or
        // the output channel count.
        juce::AudioBuffer<float> block (juce::jmax (ins, outs, 1), o.blockSize);
        juce::MidiBuffer midi;
        // A count of blocks, not a span of wall-clock time: noise loops, LFOs and the
        // convolvers' partitions advance per block, so the same command renders the same bits.
        const auto warmupBlocks = (int) std::ceil (o.warmupSeconds * o.sampleRate / o.blockSize);
        // Rounded up to whole blocks: 2 seconds at 48000 Hz in blocks of 512 is 187.5, so 188 run.
        // Their output is discarded.
        for (int b = 0; b < warmupBlocks; ++b)
        {
            block.clear();
            plugin->processBlock (block, midi);
            // Nothing else pumps the message queue while this thread renders, so callbacks the
            // plug-in posts to it get their chance here, between silent blocks.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }
        for (int pos = 0; pos < total; pos += o.blockSize)
        {
            const auto n = juce::jmin (o.blockSize, total - pos);
            // Only the last block can be shorter: 1000 samples in blocks of 512 end with one of
            // 488. The final argument reuses the existing allocation.
            block.setSize (block.getNumChannels(), n, false, false, true);
            block.clear();
            for (int ch = 0; ch < ins; ++ch)
            {
                // An input channel the source lacks repeats its last one, so a mono file feeds
                // both sides of a stereo plug-in.
                const auto src = juce::jmin (ch, input.getNumChannels() - 1);
                // Once the input has run out, the cleared block stays silent and drives the tail.
                // In the block where it ends, just the remaining samples are copied.
                if (pos < input.getNumSamples())
                    block.copyFrom (ch, 0, input, src, pos, juce::jmin (n, input.getNumSamples() - pos));
            }
            if (bypassing)
            {
                // The block's start position decides for the whole block: with blocks of 512 and a
                // start at sample 1000, bypass comes on at 1024. The host is notified on a change,
                // not per block.
                const auto on = pos >= bypassFrom && pos < bypassTo ? 1.0f : 0.0f;
                if (hostBypass->getValue() != on)
                    hostBypass->setValueNotifyingHost (on);
            }
            plugin->processBlock (block, midi);
            for (int ch = 0; ch < outs; ++ch)
                rendered.copyFrom (ch, pos, block, ch, 0, n);
        }
        plugin->releaseResources();

        if (! writeOutput (o.output, rendered, o.sampleRate, error))
            return fail (error);
    }

    if (o.stateOut != juce::File())
    {
        // Taken after any render, so it includes whatever processing or the bypass switching left
        // in the parameters.
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        if (! o.stateOut.replaceWithData (state.getData(), state.getSize()))
            return fail ("cannot write state " + o.stateOut.getFullPathName());
    }
    return 0;
}
} // namespace

// Exit codes are 0 for success or requested help, 1 for a failed run and 2 for a missing or
// invalid command line.
int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty() || args.contains ("--help"))
    {
        std::cout << RenderOptions::usage() << std::endl;
        return args.isEmpty() ? 2 : 0;
    }

    juce::String error;
    const auto options = RenderOptions::parse (args, error);
    if (! options)
        return fail (error + " (--help shows the usage)", 2);

    // Must outlive the plug-in and the message loop calls. The plug-in is local to run(), so it is
    // already destroyed when the loop below runs for the last time.
    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto result = run (*options);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // let the module's async work settle
    return result;
}
