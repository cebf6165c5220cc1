// Counts every heap allocation of the program: the C allocation functions are replaced (glibc lets a
// program define them and forwards to its own __libc_* versions), so operator new, Bullet's aligned
// allocator and the system libraries are all seen. Include it in exactly one source file of a
// benchmark program.
#pragma once
#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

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
}  // namespace detail
}  // namespace bench

extern "C" {
void* malloc(std::size_t size) {
    bench::detail::CountAllocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
    bench::detail::CountAllocation();
    return __libc_calloc(n, size);
}
// Growing in place or moving costs the same bookkeeping as a fresh allocation; shrinking or freeing
// through realloc does not allocate.
void* realloc(void* p, std::size_t size) {
    if (size != 0) bench::detail::CountAllocation();
    return __libc_realloc(p, size);
}
void* memalign(std::size_t align, std::size_t size) {
    bench::detail::CountAllocation();
    return __libc_memalign(align, size);
}
void* aligned_alloc(std::size_t align, std::size_t size) {
    bench::detail::CountAllocation();
    return __libc_memalign(align, size);
}
int posix_memalign(void** out, std::size_t align, std::size_t size) {
    bench::detail::CountAllocation();
    void* p = __libc_memalign(align, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) { __libc_free(p); }
}
