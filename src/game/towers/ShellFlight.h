#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "game/towers/ParabolaPath.h"

namespace engine {
class Transform;
}

namespace game {

/// The path walk that mortar shells and thrown stones share.
struct ShellFlight {
    /// A shell slower than this would hang in the air.
    static constexpr float kMinSpeed = 0.5f;

    /// `count` points from the start (not included) to the target (the last point), evenly spread
    /// over the flight, so near and far targets are both reached.
    static void Sample(const ParabolaPath& path, int count, std::vector<engine::Vec3>& out);
    /// One frame of flight toward point `curIndex`; true once the last point is reached.
    static bool Step(engine::Transform& t, const std::vector<engine::Vec3>& points, int& curIndex, float& speed,
                     float g, float dt);
};

}  // namespace game
