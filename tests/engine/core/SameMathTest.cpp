// The float trigonometry must give the same bits on the desktop and in wasm: both must round the
// exact value correctly, which the long double functions (extended or quad precision) let us check.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Copies the bits out so that results compare as patterns: with == a lost minus sign would pass,
// because -0.0f == 0.0f, and a NaN would not even match itself.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Evenly spread over the range play reaches (angles of many turns, positions across the islands).
float Spread(uint32_t& state, float span) {
    // Unsigned arithmetic wraps modulo 2^32, so one seed gives the same inputs on both platforms.
    state = state * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly. Dividing by 2^24 gives [0, 1), so the result lies in
    // [-span/2, span/2): for span 400, from -200 to just under 200.
    return (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * span;
}

TEST(SameMath, FloatFunctionsRoundTheExactValueCorrectly) {
    uint32_t state = 7;
    int wrong[6] = {};
    for (int i = 0; i < 100000; ++i) {
        // With span 2, u stays in [-1, 1), inside the domain of acos and asin.
        const float x = Spread(state, 400.0f), y = Spread(state, 40.0f), u = Spread(state, 2.0f);
        const long double lx = x, ly = y, lu = u;
        wrong[0] += Bits(std::sin(x)) != Bits(static_cast<float>(sinl(lx)));
        wrong[1] += Bits(std::cos(x)) != Bits(static_cast<float>(cosl(lx)));
        wrong[2] += Bits(std::atan2(y, x)) != Bits(static_cast<float>(atan2l(ly, lx)));
        // A float squared needs at most 48 significant bits, so both squares are still exact here
        // and only the sum and the root can round.
        wrong[3] += Bits(std::hypot(x, y)) != Bits(static_cast<float>(sqrtl(lx * lx + ly * ly)));
        wrong[4] += Bits(std::acos(u)) != Bits(static_cast<float>(acosl(lu)));
        wrong[5] += Bits(std::asin(u)) != Bits(static_cast<float>(asinl(lu)));
    }
    const char* names[] = {"sinf", "cosf", "atan2f", "hypotf", "acosf", "asinf"};
    // Mismatches are counted per function, so a failure tells how many inputs went wrong instead
    // of printing each one.
    for (int f = 0; f < 6; ++f) EXPECT_EQ(wrong[f], 0) << names[f] << " of 100000";
}

TEST(SameMath, EdgeValuesFollowTheCRules) {
    const float inf = std::numeric_limits<float>::infinity();
    const float pi = 3.14159265358979f;
    struct Case {
        const char* what;
        float got, want;
    } cases[] = {
        {"sin -0", std::sin(-0.0f), -0.0f},
        {"cos 0", std::cos(0.0f), 1.0f},
        {"sin pi/2", std::sin(pi / 2), 1.0f},
        {"atan2 +0, -0", std::atan2(0.0f, -0.0f), pi},
        {"atan2 -0, -1", std::atan2(-0.0f, -1.0f), -pi},
        {"atan2 1, 0", std::atan2(1.0f, 0.0f), pi / 2},
        {"atan2 -0, +0", std::atan2(-0.0f, 0.0f), -0.0f},
        {"atan2 inf, -inf", std::atan2(inf, -inf), 3 * pi / 4},
        {"atan inf", std::atan(inf), pi / 2},
        {"acos -1", std::acos(-1.0f), pi},
        {"acos 1", std::acos(1.0f), 0.0f},
        {"asin -1", std::asin(-1.0f), -pi / 2},
        {"hypot inf, nan", std::hypot(inf, std::nanf("")), inf},
    };
    for (const Case& c : cases) EXPECT_EQ(Bits(c.got), Bits(c.want)) << c.what << ": " << c.got << " for " << c.want;
    // A NaN has many bit patterns, so these results are tested by kind and not through Bits.
    EXPECT_TRUE(std::isnan(std::sin(inf)));
    EXPECT_TRUE(std::isnan(std::acos(1.5f)));
    EXPECT_TRUE(std::isnan(std::atan2(std::nanf(""), 1.0f)));
}

TEST(SameMath, ZeroAnglesGiveWhatTheSeriesGives) {
    // Replays depend on these bits, sign of the zero included; volatile keeps the compiler from folding.
    for (volatile float zero : {0.0f, -0.0f}) {
        EXPECT_EQ(Bits(std::sin(static_cast<float>(zero))), Bits(0.0f));
        EXPECT_EQ(Bits(std::cos(static_cast<float>(zero))), Bits(1.0f));
    }
}

}  // namespace
