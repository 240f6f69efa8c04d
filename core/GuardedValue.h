#pragma once

#include <mutex>
#include <utility>

namespace kestrel
{
/** A value that threads other than the audio thread read and replace whole: the editor on
    the message thread, state loads on whatever thread a host calls from. Every access
    copies under a small lock held only for the copy, so a reader never meets a value half
    written. Never the audio thread. */
template <typename T>
class GuardedValue
{
public:
    GuardedValue() = default;
    explicit GuardedValue (T initial) : value (std::move (initial)) {}

    T get() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return value;
    }

    void set (T newValue)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            std::swap (value, newValue);
        }
        // the old value is freed here, outside the lock
    }

    GuardedValue& operator= (T newValue)
    {
        set (std::move (newValue));
        return *this;
    }

    operator T() const { return get(); }

    template <typename Other>
    friend bool operator== (const GuardedValue& a, const Other& b) { return a.get() == b; }
    template <typename Other>
    friend bool operator!= (const GuardedValue& a, const Other& b) { return ! (a.get() == b); }

private:
    mutable std::mutex mutex;
    T value {};
};
} // namespace kestrel
