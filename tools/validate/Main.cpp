// velmora-validate: runs the validation table's cases against one built module.
#include "Soak.h"
#include "ValidationCases.h"

#include <juce_events/juce_events.h>
#include <iostream>

// Turns the command line into a list print, a soak or a run of named cases, each giving one
// tab-separated result line. A check reports through its text: empty is a pass, a "skip:" prefix
// is counted as neither pass nor failure, and anything else is a failure. The exit code is 0 with
// no failure, 1 with at least one, and 2 for bad usage or when no case matched.
int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto cases = velmora::tools::validationCases();
    if (args.contains ("--list"))
    {
        for (const auto& c : cases)
            std::cout << c.name << (c.needsDisplay ? "\tdisplay" : "") << '\n';
        return 0;
    }

    const auto moduleIndex = args.indexOf ("--module");
    if (moduleIndex < 0 || moduleIndex + 1 >= args.size())
    {
        std::cerr << "velmora-validate: usage: velmora-validate --module PATH [--case NAME]... | --module PATH --soak SECONDS | --list" << std::endl;
        return 2;
    }
    // getChildFile returns an absolute path unchanged, so PATH may be absolute or relative to the
    // working directory.
    const juce::File module (juce::File::getCurrentWorkingDirectory().getChildFile (args[moduleIndex + 1]));
    if (const auto soak = args.indexOf ("--soak"); soak >= 0)
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        const auto problem = velmora::tools::runSoak (module, args[soak + 1].getDoubleValue());
        std::cout << "soak\t" << (problem.isEmpty() ? juce::String ("pass") : "FAIL\t" + problem) << std::endl;
        return problem.isEmpty() ? 0 : 1;
    }

    // An empty list means no filter, so every case runs. --case may be repeated to collect several
    // names.
    juce::StringArray wanted;
    for (int i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--case")
            wanted.add (args[i + 1]);

    juce::ScopedJuceInitialiser_GUI juceInit;
    int failures = 0, ran = 0;
    for (const auto& c : cases)
    {
        if (! wanted.isEmpty() && ! wanted.contains (c.name))
            continue;
        ++ran;
        const auto problem = c.run (module);
        const auto skipped = problem.startsWith ("skip:");
        std::cout << c.name << '\t'
                  << (problem.isEmpty() ? juce::String ("pass")
                                        : skipped ? "skip\t" + problem.fromFirstOccurrenceOf ("skip: ", false, false)
                                                  : "FAIL\t" + problem)
                  << std::endl;
        if (problem.isNotEmpty() && ! skipped)
            ++failures;
    }
    // Gives messages still queued by the closed plug-ins 50 ms to be delivered while the message
    // manager exists.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    if (ran == 0)
    {
        std::cerr << "velmora-validate: no such case" << std::endl;
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
