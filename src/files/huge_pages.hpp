#pragma once

// Huge pages for storage of megabytes that is filled once (the database's bytes and records),
// whose page faults cost more than their filling.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace tolvane {

// Asks for huge pages in the whole ones the storage holds; a system without them is no failure.
inline void advise_huge_pages(void* start, std::size_t size) {
    constexpr std::uintptr_t huge = std::uintptr_t{1} << 21;
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(start) + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(start) + size) & ~(huge - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace tolvane
