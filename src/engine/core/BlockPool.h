#pragma once
#include <cstddef>
#include <new>

namespace engine {

/// Small blocks recycled through per-size free lists, so objects that come and go every few frames
/// (routine frames, physics bookkeeping, Bullet's proxies and pair caches) stop costing heap
/// allocations once the lists are warm, and objects that only grow in number (scene objects and
/// their components) take their memory in slabs. Blocks are rounded up to 16 bytes and 16-byte aligned;
/// larger ones than the last class go to the heap as they are. Lists are per thread: a block freed on
/// another thread simply joins that thread's list. Under the address sanitizer every block is a plain
/// heap allocation, so the sanitizer still sees each lifetime.
namespace BlockPool {

/// The largest block kept on a list.
inline constexpr std::size_t kMaxPooled = 4096;

void* Allocate(std::size_t size);
/// `size` must be the one passed to Allocate.
void Release(void* block, std::size_t size) noexcept;

/// For callers that free without knowing the size (C-style interfaces): the size travels in a
/// 16-byte header in front of the block.
void* AllocateSized(std::size_t size);
void ReleaseSized(void* block) noexcept;

}  // namespace BlockPool

/// Class-level operator new and delete through the block pool (over-aligned classes keep the heap).
#define ENGINE_POOLED_ALLOCATION                                                                            \
    static void* operator new(std::size_t size) { return ::engine::BlockPool::Allocate(size); }            \
    static void operator delete(void* p, std::size_t size) noexcept { ::engine::BlockPool::Release(p, size); } \
    static void* operator new(std::size_t size, std::align_val_t a) { return ::operator new(size, a); }    \
    static void operator delete(void* p, std::size_t, std::align_val_t a) noexcept { ::operator delete(p, a); }

/// A standard allocator over the block pool, for node-based containers.
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(BlockPool::Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { BlockPool::Release(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace engine
