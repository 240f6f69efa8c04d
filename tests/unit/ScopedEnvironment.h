#pragma once

#include <cstdlib>
#include <optional>
#include <string>

/** Sets (or, with null, unsets) an environment variable for one test and restores it. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* nameToSet, const char* value) : name (nameToSet)
    {
        if (const auto* old = std::getenv (name))
            previous = old;
        value != nullptr ? setenv (name, value, 1) : unsetenv (name);
    }
    ~ScopedEnvironment() { previous ? setenv (name, previous->c_str(), 1) : unsetenv (name); }

    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};
