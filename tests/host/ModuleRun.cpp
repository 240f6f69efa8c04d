/*
 * Runs a command as a child process with stdout and stderr joined in one pipe, collects the text
 * until the pipe closes or the deadline passes, then turns the wait status into an exit code. The
 * render helper puts the tool's path and a seed around this, and the output can be split into keys
 * and values afterwards.
 */
#include "ModuleRun.h"

#include "support/TestScratch.h"

#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Our own fork and wait: a child killed by a signal must read as a failure, never as exit code 0.
ModuleRun ModuleRun::run (const juce::StringArray& command, int timeoutMs)
{
    ModuleRun result;
    int fds[2];
    if (command.isEmpty() || pipe (fds) != 0)
        return result;

    // The strings own the text that argv points into. All are stored before the first pointer is
    // taken, since a growing vector would move them.
    std::vector<std::string> storage;
    for (const auto& arg : command)
        storage.push_back (arg.toStdString());
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    const auto pid = fork();
    if (pid == 0)
    {
        dup2 (fds[1], STDOUT_FILENO);
        dup2 (fds[1], STDERR_FILENO);
        close (fds[0]);
        close (fds[1]);
        execv (argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and unwritten stdio buffers
        // copied from the parent.
        _exit (127);
    }
    // While the parent held this end open, read would never report end of file.
    close (fds[1]);
    if (pid < 0)
    {
        close (fds[0]);
        return result;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    std::string text;
    for (;;)
    {
        // Recomputed on each pass, so the limit covers the whole run and not each read.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
        {
            kill (pid, SIGKILL);
            text += "\n[timed out]";
            break;
        }
        pollfd p { fds[0], POLLIN, 0 };
        if (poll (&p, 1, (int) left) <= 0)
            continue;
        char buffer[4096];
        const auto n = read (fds[0], buffer, sizeof (buffer));
        if (n <= 0)
            break;
        text.append (buffer, (size_t) n);
    }
    close (fds[0]);

    int status = 0;
    waitpid (pid, &status, 0);
    result.output = juce::String::fromUTF8 (text.data(), (int) text.size());
    if (WIFEXITED (status))
        result.exitCode = WEXITSTATUS (status);
    else if (WIFSIGNALED (status))
        result.output << "\n[killed by signal " << WTERMSIG (status) << "]";
    return result;
}

ModuleRun ModuleRun::render (const juce::StringArray& arguments)
{
    juce::StringArray command { VELMORA_RENDER_TOOL };
    command.addArray (arguments);
    if (arguments.contains ("--out") && ! arguments.contains ("--seed"))
        command.addArray ({ "--seed", juce::String (testSeed) });
    return run (command);
}

juce::StringPairArray ModuleRun::fields() const
{
    juce::StringPairArray pairs;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.containsChar ('\t'))
            pairs.set (line.upToFirstOccurrenceOf ("\t", false, false), line.fromFirstOccurrenceOf ("\t", false, false));
    return pairs;
}

juce::File testOutputFile (const juce::String& name)
{
    const auto folder = TestScratch::folder().getChildFile ("output");
    folder.createDirectory();
    return folder.getChildFile (name);
}
