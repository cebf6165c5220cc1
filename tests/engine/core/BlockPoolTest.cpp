/*
 * Checks the block pool through its three ways in: Allocate and Release, where the caller repeats
 * the size, AllocateSized and ReleaseSized, where it does not, and PoolAllocator under a standard
 * container. Reuse is observed by comparing addresses, which works only where released blocks are
 * recycled, so those checks depend on kRecycles.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_map>

#include "engine/core/BlockPool.h"

using namespace engine;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRecycles = false;  // the sanitizer build keeps every block on the plain heap
#else
constexpr bool kRecycles = true;
#endif

// Relies on the block released last being the first handed out again for its class. Sizes 17 and
// 32 share a class, so the address returns, while 33 must get another block.
TEST(BlockPool, ReleasedBlocksComeBackForTheSameSizeClassOnly) {
    if (!kRecycles) GTEST_SKIP() << "blocks are not recycled under the address sanitizer";
    struct Case {
        std::size_t first, again;
        bool same;
    };
    const Case cases[] = {
        {24, 24, true},
        {17, 32, true},    // both round up to 32
        {32, 33, false},   // the next class
        {4096, 4096, true},
        {1, 16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.again);
        void* a = BlockPool::Allocate(c.first);
        BlockPool::Release(a, c.first);
        void* b = BlockPool::Allocate(c.again);
        EXPECT_EQ(a == b, c.same);
        BlockPool::Release(b, c.again);
    }
}

TEST(BlockPool, BlocksAreAlignedAndKeepTheirContentsApart) {
    // Every class up to the largest and one beyond it: writing a whole block never touches another.
    std::map<void*, std::size_t> live;
    // The step of 15 is below 16, so no 16-byte range of sizes is skipped.
    for (std::size_t size = 1; size <= BlockPool::kMaxPooled + 64; size += 15) {
        auto* p = static_cast<unsigned char*>(BlockPool::Allocate(size));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << size;
        std::memset(p, static_cast<int>(size & 0xFF), size);
        live[p] = size;
    }
    // Checked only after every block is filled, so a write that ran into an earlier block shows up
    // as a wrong byte there.
    for (const auto& [p, size] : live) {
        const auto* bytes = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(bytes[i], static_cast<unsigned char>(size & 0xFF)) << size;
        BlockPool::Release(p, size);
    }
}

TEST(BlockPool, SizedBlocksAreFreedWithoutTheirSize) {
    for (std::size_t size : {std::size_t{0}, std::size_t{8}, std::size_t{100}, BlockPool::kMaxPooled, std::size_t{100000}}) {
        SCOPED_TRACE(size);
        auto* p = static_cast<unsigned char*>(BlockPool::AllocateSized(size));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
        std::memset(p, 0xAB, size);
        BlockPool::ReleaseSized(p);
        // kMaxPooled is among the sizes but fails this condition, so its reuse is not checked.
        if (kRecycles && size + 16 <= BlockPool::kMaxPooled) {
            void* again = BlockPool::AllocateSized(size);
            EXPECT_EQ(again, p);
            BlockPool::ReleaseSized(again);
        }
    }
    // Releasing null must be harmless, as with free.
    BlockPool::ReleaseSized(nullptr);
}

TEST(BlockPool, NodeContainersRunOnTheAllocator) {
    std::unordered_map<int, int, std::hash<int>, std::equal_to<int>, PoolAllocator<std::pair<const int, int>>> m;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 1000; ++i) m[i] = i * round;
        for (int i = 0; i < 1000; i += 2) m.erase(i);
        ASSERT_EQ(m.size(), 500u);
        for (int i = 1; i < 1000; i += 2) ASSERT_EQ(m.at(i), i * round);
        // Hands the remaining 500 nodes back, so the next round runs on recycled blocks where the
        // pool recycles.
        m.clear();
    }
}

}  // namespace
