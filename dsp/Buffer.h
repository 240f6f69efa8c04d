/*
 * Owns one heap array whose size and contents change together: a resize leaves it zeroed at the
 * new length, and a swap moves no elements. Elements are raw zero bytes, with no constructor or
 * destructor run, so T must be a plain type such as float.
 */
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

namespace kestrel
{

/** An owned, zero-filled array; aligned for vector loads. Swapping exchanges the arrays. */
template <typename T>
class Buffer
{
public:
    Buffer() = default;
    explicit Buffer (size_t initialSize) { resize (initialSize); }
    Buffer (const Buffer&) = delete;
    Buffer& operator= (const Buffer&) = delete;
    virtual ~Buffer() { release(); }

    /** Allocates only when the size changes; always leaves every element zero. */
    void resize (size_t newSize)
    {
        if (newSize != count)
        {
            // Releasing first leaves the buffer empty with a count of 0, so it stays consistent if
            // the allocation throws.
            release();
            if (newSize > 0)
                data = static_cast<T*> (::operator new[] (newSize * sizeof (T), std::align_val_t { alignment }));
            count = newSize;
        }
        clear();
    }

    void clear() noexcept
    {
        // An empty buffer has a null pointer, which memset must not be given.
        if (count > 0)
            std::memset (static_cast<void*> (data), 0, count * sizeof (T));
    }

    void swap (Buffer& other) noexcept
    {
        std::swap (data, other.data);
        std::swap (count, other.count);
    }

    size_t size() const noexcept { return count; }
    T* get() noexcept { return data; }
    const T* get() const noexcept { return data; }
    T& operator[] (size_t i) noexcept { return data[i]; }
    const T& operator[] (size_t i) const noexcept { return data[i]; }

private:
    static constexpr size_t alignment = 64;

    void release() noexcept
    {
        // Memory from the aligned operator new[] must be freed with the same alignment.
        if (data != nullptr)
            ::operator delete[] (data, std::align_val_t { alignment });
        data = nullptr;
        count = 0;
    }

    T* data = nullptr;
    size_t count = 0;
};

} // namespace kestrel
