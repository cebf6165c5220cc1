#include "game/player/PlayerRules.h"

#include <algorithm>
#include <cmath>

namespace game {

int PlayerRules::HarmDamage(int atk, int def, bool skillActive) { return skillActive ? 1 : std::max(1, atk - def); }

int PlayerRules::HealAmount(int maxHP) { return maxHP / 3; }

int PlayerRules::Healed(int hp, int maxHP) { return std::min(maxHP, hp + HealAmount(maxHP)); }

engine::Vec3 PlayerRules::MoveStep(const engine::Vec3& forward, float speed, float frameTime) {
    engine::Vec3 step = forward * speed * frameTime;
    step.y = 0;
    return step;
}

engine::Vec3 PlayerRules::SlotLocalPosition(int index, int height) {
    if (height <= 0) height = 1;
    return {0, static_cast<float>(index % height) * 0.18f, static_cast<float>(index / height) * -0.325f};
}

bool PlayerRules::InSweep(const engine::Vec3& forward, const engine::Vec3& from, const engine::Vec3& to,
                          float angle) {
    const engine::Vec3 dir = to - from;
    const double lf = glm::length(forward), ld = glm::length(dir);
    // A target at the very centre has no direction; it counts as straight ahead.
    if (lf < 1e-9 || ld < 1e-9) return true;
    const double cosine = std::clamp(static_cast<double>(glm::dot(forward, dir)) / (lf * ld), -1.0, 1.0);
    const double degrees = std::acos(cosine) * 180.0 / 3.14159265358979323846;
    // Positions are floats: a target placed on the sector's edge must not slip inside by rounding.
    return degrees < static_cast<double>(angle) * 0.5 - 1e-4;
}

std::string PlayerRules::CountText(int count) {
    if (count == 0) return {};
    return count > 0 ? "+" + std::to_string(count) : std::to_string(count);
}

}  // namespace game
