#pragma once
#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

/// Seeded random numbers (PCG32 with our own range mapping, so results match on every platform).
/// The static functions draw from the loop's generator, which the host seeds.
class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t NextU32();
    /// [min, maxExclusive); returns min when the range is empty.
    int RangeInt(int min, int maxExclusive);
    /// [min, maxInclusive].
    float RangeFloat(float min, float maxInclusive);
    /// [0, 1].
    float NextValue();
    Vec2 NextInsideUnitCircle();
    Vec3 NextInsideUnitSphere();
    Vec3 NextOnUnitSphere();

    static Random& Global();
    static void InitState(uint64_t seed) { Global().Seed(seed); }
    static int Range(int min, int maxExclusive) { return Global().RangeInt(min, maxExclusive); }
    static float Range(float min, float maxInclusive) { return Global().RangeFloat(min, maxInclusive); }
    static float Value() { return Global().NextValue(); }
    static Vec2 InsideUnitCircle() { return Global().NextInsideUnitCircle(); }
    static Vec3 InsideUnitSphere() { return Global().NextInsideUnitSphere(); }
    static Vec3 OnUnitSphere() { return Global().NextOnUnitSphere(); }

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

}  // namespace engine
