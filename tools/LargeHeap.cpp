#include "LargeHeap.h"

#include <cstdint>
#include <cstdlib>  // and with it __GLIBC__ where that is the C library

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAMBRIS_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define TAMBRIS_SANITIZED_HEAP 1
#endif
#endif

#if defined(__GLIBC__) && defined(__linux__) && !defined(TAMBRIS_SANITIZED_HEAP)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace cli {

#if defined(__GLIBC__) && defined(__linux__) && !defined(TAMBRIS_SANITIZED_HEAP)

void PrepareLargeHeap() {
    constexpr std::size_t Reserve = std::size_t{64} << 20, HugePage = std::size_t{2} << 20;
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // The reserve comes from the heap's own end, not from a mapping of its own.
    mallopt(M_MMAP_THRESHOLD, 2 * Reserve);
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* reserve = std::malloc(Reserve);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    std::free(reserve);  // kept by the heap: nothing is trimmed
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    const std::uintptr_t first = (before + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t last = after & ~(HugePage - 1);
    if (reserve && before != std::uintptr_t(-1) && last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

#else

void PrepareLargeHeap() {}

#endif

}  // namespace cli
