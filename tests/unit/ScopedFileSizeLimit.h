#pragma once

#include <signal.h>
#include <sys/resource.h>

/** Lets this process write no file past the given size while it lives, as a full disk would
    (a write that crosses it comes back short, later ones fail); restores the limit after. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        previousHandler = ::signal (SIGXFSZ, SIG_IGN); // a failed write, not a dead process
        getrlimit (RLIMIT_FSIZE, &previous);
        auto limited = previous;
        limited.rlim_cur = bytes;
        active = setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }
    ~ScopedFileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        ::signal (SIGXFSZ, previousHandler);
    }

    bool isActive() const noexcept { return active; }

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
    bool active = false;
};
