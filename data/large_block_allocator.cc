/*
 * Serves blocks under 2 MiB from operator new and larger ones from aligned_alloc. The byte count
 * alone selects the matching release, so a block must be freed with the size it was requested
 * with.
 */
#include "data/large_block_allocator.h"

#include <sys/mman.h>

#include <cstdlib>

namespace falbrix {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}

void* AllocateLargeBlock(std::size_t bytes) {
    if (bytes < kHugePage) return ::operator new(bytes);
    // Rounded up to whole huge pages: 3 MiB becomes 4 MiB.
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* block = std::aligned_alloc(kHugePage, rounded);
    if (!block) throw std::bad_alloc();
    ::madvise(block, rounded, MADV_HUGEPAGE);  // advice only: failure changes nothing
    return block;
}

void FreeLargeBlock(void* block, std::size_t bytes) noexcept {
    if (bytes < kHugePage)
        ::operator delete(block);
    else
        std::free(block);
}

}  // namespace falbrix
