#pragma once

#include <juce_core/juce_core.h>

/** The scratch folder of one test process: a new folder with a name of its own under the build
    tree's scratch root, made when the process starts and removed when it ends. HOME, the XDG
    folders and TMPDIR point into it, so the process and every child it runs write nowhere else,
    and neither parallel tests nor two runs on one machine share a file. */
class TestScratch
{
public:
    explicit TestScratch (const juce::File& root);
    ~TestScratch();

    TestScratch (const TestScratch&) = delete;
    TestScratch& operator= (const TestScratch&) = delete;

    /** The running process's folder; asked for before one is made, it aborts. */
    static juce::File folder();

    /** Under the current XDG_DATA_HOME: notifications off, and the news address at a loopback
        port nothing serves, so a test that switches them on still stays on this machine.
        Call it for every data folder a test points XDG_DATA_HOME at. */
    static void keepSettingsOffline();

    /** The product settings file removed, then only the loopback news address written back:
        for tests that start from the product defaults. */
    static void resetProductSettings();

    /** What the off-machine guard refused in this process and the processes it ran. */
    static juce::String refusedOffMachine();

    static constexpr const char* offlineNewsAddress = "http://127.0.0.1:9/";
};
