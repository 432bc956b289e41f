#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace korvane::plotview {

// Memory for a column of samples: large columns ask the system for large pages, which are
// faulted in hundreds of times fewer steps than small ones.
void* allocateColumn(std::size_t bytes);
void freeColumn(void* memory, std::size_t bytes) noexcept;

// Leaves new elements as they are: a column is always written before it is read, so clearing
// it first would only write it twice.
template <typename T>
struct ColumnAllocator {
    using value_type = T;

    ColumnAllocator() noexcept = default;
    template <typename U>
    explicit ColumnAllocator(const ColumnAllocator<U>& /*other*/) noexcept {}

    T* allocate(std::size_t count) { return static_cast<T*>(allocateColumn(count * sizeof(T))); }
    void deallocate(T* memory, std::size_t count) noexcept {
        freeColumn(memory, count * sizeof(T));
    }
    template <typename U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }

    template <typename U>
    bool operator==(const ColumnAllocator<U>& /*other*/) const noexcept {
        return true;
    }
};

// The samples of one series, as stored in the file.
using Column = std::vector<double, ColumnAllocator<double>>;

}  // namespace korvane::plotview
