#pragma once
#include <string>

#include "engine/core/Math.h"

namespace game {

/// The character's arithmetic, kept apart from its components so it can be checked on its own.
struct PlayerRules {
    /// Health lost to a hit of `atk`: attack minus defence, at least 1; exactly 1 while the skill runs.
    static int HarmDamage(int atk, int def, bool skillActive);
    /// Health a pack restores, also the number shown: a third of the maximum, rounded down.
    static int HealAmount(int maxHP);
    /// Health after healing, never above the maximum.
    static int Healed(int hp, int maxHP);
    /// One movement step along `forward`: `speed` x `frameTime`, flattened onto the ground.
    static engine::Vec3 MoveStep(const engine::Vec3& forward, float speed, float frameTime);
    /// Local position of stack slot `index`: columns of `height` slots, 0.18 apart, each column 0.325 further back.
    static engine::Vec3 SlotLocalPosition(int index, int height);
    /// Whether `to` lies strictly within `angle` / 2 of `forward` seen from `from` (the sweep sector).
    static bool InSweep(const engine::Vec3& forward, const engine::Vec3& from, const engine::Vec3& to, float angle);
    /// The counter shown for pieces in (+n) or out (-n); empty for 0.
    static std::string CountText(int count);
};

}  // namespace game
