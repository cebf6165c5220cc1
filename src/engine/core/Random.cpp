/*
 * Produces repeatable random numbers from a 64-bit state. NextU32 advances the state and mixes its
 * old value into 32 bits, and the ranges and shapes all draw through it, so an extra draw anywhere
 * shifts what follows. The shape functions redraw until a point fits, so their number of draws
 * varies.
 */
#include "engine/core/Random.h"

#include <cmath>

namespace engine {

void Random::Seed(uint64_t seed) {
    state_ = 0;
    // The increment must be odd for the state to run through all 2^64 values.
    inc_ = (seed << 1u) | 1u;
    NextU32();
    state_ += 0x853c49e6748fea9bULL ^ seed;
    NextU32();
}

uint32_t Random::NextU32() {
    const uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    const uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const uint32_t rot = static_cast<uint32_t>(old >> 59u);
    // The mask makes a rotation of 0 shift left by 0 instead of 32, which would be undefined.
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
}

int Random::RangeInt(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    // Multiply-shift keeps the mapping exact for any span below 2^32.
    const uint64_t r = (static_cast<uint64_t>(NextU32()) * span) >> 32;
    // With min 10 and span 3, a draw of 2^31 gives r = 1 and so 11.
    return static_cast<int>(min + static_cast<int64_t>(r));
}

float Random::NextValue() {
    // 24 bits over [0, 2^24 - 1] / (2^24 - 1) reaches both ends.
    return static_cast<float>(NextU32() >> 8) / 16777215.0f;
}

float Random::RangeFloat(float min, float maxInclusive) {
    if (maxInclusive <= min) return min;
    const float v = min + (maxInclusive - min) * NextValue();
    return v > maxInclusive ? maxInclusive : v;
}

Vec2 Random::NextInsideUnitCircle() {
    for (;;) {
        const Vec2 p(RangeFloat(-1, 1), RangeFloat(-1, 1));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vec3 Random::NextInsideUnitSphere() {
    for (;;) {
        const Vec3 p(RangeFloat(-1, 1), RangeFloat(-1, 1), RangeFloat(-1, 1));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vec3 Random::NextOnUnitSphere() {
    for (;;) {
        const Vec3 p = NextInsideUnitSphere();
        const float l = glm::length(p);
        if (l > 1e-4f) return p / l;
    }
}

Random& Random::Global() {
    static Random r(1);
    return r;
}

}  // namespace engine
