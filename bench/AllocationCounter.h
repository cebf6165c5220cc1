// Counts every heap allocation of the program by replacing the global operator new and delete.
// Include it in exactly one source file of a benchmark program.
#pragma once
#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {

inline std::atomic<long long> heapAllocations{0};
/// Called at every counted allocation when set (a benchmark's own bookkeeping, such as call sites).
inline void (*onAllocation)() = nullptr;

inline long long HeapAllocations() { return heapAllocations.load(std::memory_order_relaxed); }

namespace detail {
inline void CountAllocation() {
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    if (onAllocation) onAllocation();
}
inline void* CountedAlloc(std::size_t size) {
    CountAllocation();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
inline void* CountedAlignedAlloc(std::size_t size, std::align_val_t align) {
    CountAllocation();
    const std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
inline void* CountedAllocNoThrow(std::size_t size) noexcept {
    CountAllocation();
    return std::malloc(size ? size : 1);
}
}  // namespace detail
}  // namespace bench

// GCC cannot see that these replacements pair malloc with free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) { return bench::detail::CountedAlloc(size); }
void* operator new[](std::size_t size) { return bench::detail::CountedAlloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return bench::detail::CountedAllocNoThrow(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return bench::detail::CountedAllocNoThrow(size); }
void* operator new(std::size_t size, std::align_val_t align) { return bench::detail::CountedAlignedAlloc(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return bench::detail::CountedAlignedAlloc(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
