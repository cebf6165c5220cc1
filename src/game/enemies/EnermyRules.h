#pragma once
// The arithmetic of enemies, kept apart from the components so it can be checked on its own.
#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"

namespace game::EnermyRules {

/// Damage taken from a hit: never below 1, whatever the defence.
inline int HarmDamage(int atk, int def) { return std::max(1, atk - def); }

/// Where a drop lands: 0.6 away on the side opposite `angleToTarget` (degrees), turned by `jitter`
/// degrees, 0.4 above the enemy. `heading` receives the angle used.
inline engine::Vec3 DropPosition(const engine::Vec3& enemy, float angleToTarget, int jitter, float* heading) {
    const float b = angleToTarget + 180.0f + static_cast<float>(jitter);
    if (heading) *heading = b;
    const float r = glm::radians(b);
    return {enemy.x + 0.6f * std::cos(r), enemy.y + 0.4f, enemy.z + 0.6f * std::sin(r)};
}

/// Neighbours nearer than this give no push: their direction is undefined.
inline constexpr float kSeparationEpsilon = 0.01f;
/// The push of one neighbour never exceeds what one at this distance gives.
inline constexpr float kSeparationNearest = 0.2f;

/// The push of one neighbour at `offset` (own position minus its position), in the ground plane:
/// away from it, stronger the closer it stands.
inline engine::Vec3 SeparationPush(engine::Vec3 offset) {
    offset.y = 0;
    const float d = glm::length(offset);
    if (!(d > kSeparationEpsilon)) return {0, 0, 0};
    return (offset / d) / std::max(d, kSeparationNearest);
}

}  // namespace game::EnermyRules
