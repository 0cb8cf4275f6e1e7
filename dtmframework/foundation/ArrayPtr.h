// Owner of an array allocated with new[].
#pragma once

#include <cstddef>
#include <utility>

template <class T> class array_ptr {
public:
    array_ptr() noexcept = default;
    // Takes over the array, which must come from new[] because it is freed with delete[].
    explicit array_ptr(T* array) noexcept : array_(array) {}
    // The trailing () value-initializes the elements, so numbers and pointers start as zero.
    explicit array_ptr(std::size_t count) : array_(new T[count]()) {}
    array_ptr(const array_ptr&) = delete;
    array_ptr& operator=(const array_ptr&) = delete;
    array_ptr(array_ptr&& other) noexcept : array_(std::exchange(other.array_, nullptr)) {}
    array_ptr& operator=(array_ptr&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.array_, nullptr));
        return *this;
    }
    virtual ~array_ptr() { delete[] array_; }

    T* get() const noexcept { return array_; }
    T& operator[](std::size_t index) const noexcept { return array_[index]; }
    explicit operator bool() const noexcept { return array_ != nullptr; }
    void reset(T* array = nullptr) noexcept
    {
        // The new pointer is stored before the old array is destroyed. The argument must not be
        // the array already held, which would be freed here.
        T* old = std::exchange(array_, array);
        delete[] old;
    }
    // From here on the caller must free the array with delete[].
    T* release() noexcept { return std::exchange(array_, nullptr); }

private:
    T* array_ = nullptr;
};
