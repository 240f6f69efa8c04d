/*
 * Launches the built app as a child process, checks that it is still running after three seconds,
 * then sends it SIGTERM and polls for its exit.
 */
#include "gui/ToleratedXErrors.h"

#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The standalone app starts, stays up, and quits when asked.
TEST (StandaloneApp, StartsAndQuitsCleanly)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    const auto pid = fork();
    ASSERT_GE (pid, 0);
    if (pid == 0)
    {
        execl (VELMORA_STANDALONE_APP, VELMORA_STANDALONE_APP, (char*) nullptr);
        // Reached only when execl fails: the check below then sees status 32512, which is 127 *
        // 256. _exit skips the exit handlers and unflushed output inherited from the test process.
        _exit (127);
    }

    std::this_thread::sleep_for (std::chrono::seconds (3));
    int status = 0;
    ASSERT_EQ (waitpid (pid, &status, WNOHANG), 0) << "the app exited early with status " << status;

    kill (pid, SIGTERM); // the framework quits its application on SIGTERM
    for (int i = 0; i < 100 && waitpid (pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    if (waitpid (pid, &status, WNOHANG) == 0 && ! WIFEXITED (status))
    {
        kill (pid, SIGKILL);
        waitpid (pid, &status, 0);
        FAIL() << "the app did not quit within 10 s of SIGTERM";
    }
}
