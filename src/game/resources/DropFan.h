#pragma once
#include "engine/core/Math.h"

namespace game {

/// Where thrown pieces land: fanned out around a centre, the first on the side away from the hitter.
struct DropFan {
    /// The degrees-to-radians factor of the drop formulas (pi written to seven places).
    static constexpr float kPi = 3.1415927f;

    /// The point `radius` from `center` toward `degrees` (from +x toward +z), `height` above it.
    static engine::Vec3 Point(const engine::Vec3& center, float radius, float height, float degrees);
    /// The next piece's angle: `step` further on, kept below 360 (the remainder keeps the sign).
    static float Next(float degrees, float step);
};

}  // namespace game
