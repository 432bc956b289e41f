#include "plotview/column.h"

#include <cstdlib>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace korvane::plotview {

namespace {

#ifdef __linux__
// The size of a large page on the machines we run on, and the column from which asking pays.
constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kLargeColumn = 2 * kLargePage;
#endif

}  // namespace

void* allocateColumn(std::size_t bytes) {
#ifdef __linux__
    if (bytes >= kLargeColumn) {
        const std::size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
        void* memory = nullptr;
        if (posix_memalign(&memory, kLargePage, rounded) != 0) {
            throw std::bad_alloc();
        }
        // Only advice: without large pages the column works the same.
        static_cast<void>(madvise(memory, rounded, MADV_HUGEPAGE));
        return memory;
    }
#endif
    return ::operator new(bytes);
}

void freeColumn(void* memory, [[maybe_unused]] std::size_t bytes) noexcept {
#ifdef __linux__
    if (bytes >= kLargeColumn) {
        std::free(memory);  // NOLINT(cppcoreguidelines-no-malloc): it came from posix_memalign
        return;
    }
#endif
    ::operator delete(memory);
}

}  // namespace korvane::plotview
