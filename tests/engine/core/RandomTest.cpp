/*
 * Draws many values from fixed seeds to check the limits and repeatability of Random.
 */
#include <gtest/gtest.h>

#include "engine/core/Random.h"

using engine::Random;

TEST(RandomTest, IntMaxIsExclusiveAndFloatMaxInclusive) {
    Random r(7);
    bool sawMin = false, sawMaxMinusOne = false;
    for (int i = 0; i < 20000; ++i) {
        const int v = r.RangeInt(3, 7);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 7);
        sawMin |= v == 3;
        sawMaxMinusOne |= v == 6;
        const float f = r.RangeFloat(-2.0f, 5.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 5.0f);
    }
    // Only 3, 4, 5 and 6 can come up, so 20000 draws should hit both ends.
    EXPECT_TRUE(sawMin && sawMaxMinusOne);
    EXPECT_EQ(r.RangeInt(4, 4), 4);
    // An empty or reversed range gives back its first argument.
    EXPECT_EQ(r.RangeInt(5, 2), 5);
    EXPECT_EQ(r.RangeFloat(1.5f, 1.5f), 1.5f);
}

TEST(RandomTest, FloatRangeReachesBothEnds) {
    // The top of the 24-bit draw maps exactly to the maximum.
    EXPECT_EQ(1.0f, static_cast<float>(16777215u) / 16777215.0f);
    Random r(1);
    // Each starts at the opposite end, so the draws have to move both.
    float lo = 1, hi = 0;
    for (int i = 0; i < 200000; ++i) {
        const float v = r.NextValue();
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_LT(lo, 1e-4f);
    EXPECT_GT(hi, 1 - 1e-4f);
}

TEST(RandomTest, SameSeedSameSequenceAndCircleInside) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const uint32_t x = a.NextU32();
        EXPECT_EQ(x, b.NextU32());
        differs |= x != c.NextU32();
        const engine::Vec2 p = a.NextInsideUnitCircle();
        // The circle draws from the same sequence, so b must make the same call to stay in step
        // with a.
        b.NextInsideUnitCircle();
        EXPECT_LE(glm::length(p), 1.0f + 1e-6f);
    }
    EXPECT_TRUE(differs);
}
