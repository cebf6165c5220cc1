/*
 * Computes landing points on a circle, and the angle for the next one.
 */
#include "game/resources/DropFan.h"

#include <cmath>

namespace game {

engine::Vec3 DropFan::Point(const engine::Vec3& center, float radius, float height, float degrees) {
    const float rad = degrees * kPi / 180.0f;
    return {center.x + radius * std::cos(rad), center.y + height, center.z + radius * std::sin(rad)};
}

// 350 plus 30 gives 20; -30 plus 10 stays -20.
float DropFan::Next(float degrees, float step) { return std::fmod(degrees + step, 360.0f); }

}  // namespace game
