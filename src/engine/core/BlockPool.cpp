#include "engine/core/BlockPool.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace engine::BlockPool {
namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = kMaxPooled / kGrain;
constexpr std::size_t kHeader = 16;
// Asked for explicitly: wasm's plain operator new only promises 8 bytes.
constexpr std::align_val_t kAlign{kGrain};

struct FreeBlock {
    FreeBlock* next;
};

thread_local FreeBlock* t_free[kClasses] = {};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

std::size_t ClassOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / kGrain; }

// An empty list is refilled with a slab of blocks at once (up to 16 KiB of them), so a growing
// population of objects costs one heap allocation per slab rather than one per object. Slabs are
// never handed back: their blocks live on in the lists.
constexpr std::size_t kSlabBytes = 16384;
constexpr std::size_t kMaxSlabBlocks = 64;

FreeBlock* Refill(std::size_t c) {
    const std::size_t block = (c + 1) * kGrain;
    const std::size_t count = std::max<std::size_t>(1, std::min(kMaxSlabBlocks, kSlabBytes / block));
    auto* slab = static_cast<unsigned char*>(::operator new(block * count, kAlign));
    FreeBlock* head = nullptr;
    for (std::size_t i = count; i-- > 1;) {
        auto* b = reinterpret_cast<FreeBlock*>(slab + i * block);
        b->next = head;
        head = b;
    }
    t_free[c] = head;
    return reinterpret_cast<FreeBlock*>(slab);
}

}  // namespace

void* Allocate(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (!kPooled || c >= kClasses) return ::operator new(size, kAlign);
    if (FreeBlock* b = t_free[c]) {
        t_free[c] = b->next;
        return b;
    }
    return Refill(c);
}

void Release(void* block, std::size_t size) noexcept {
    if (!block) return;
    const std::size_t c = ClassOf(size);
    if (!kPooled || c >= kClasses) {
        ::operator delete(block, kAlign);
        return;
    }
    auto* b = static_cast<FreeBlock*>(block);
    b->next = t_free[c];
    t_free[c] = b;
}

void* AllocateSized(std::size_t size) {
    auto* raw = static_cast<unsigned char*>(Allocate(size + kHeader));
    *reinterpret_cast<std::size_t*>(raw) = size;
    return raw + kHeader;
}

void ReleaseSized(void* block) noexcept {
    if (!block) return;
    unsigned char* raw = static_cast<unsigned char*>(block) - kHeader;
    Release(raw, *reinterpret_cast<std::size_t*>(raw) + kHeader);
}

}  // namespace engine::BlockPool
