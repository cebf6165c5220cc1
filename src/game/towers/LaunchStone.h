#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/towers/ParabolaPath.h"

namespace engine {
class Collider;
class SceneObject;
class Transform;
}  // namespace engine

namespace game {

/// A stone thrown by a ranged enemy: hurts the character or the tower it strikes, then goes back to
/// the pool "ThrowStonePool".
class LaunchStone : public engine::Component {
    ENGINE_COMPONENT(LaunchStone, engine::Component)
public:
    float speed = 6;
    float g = 2;
    float height = 1.5f;
    float explosionRadius = 0.5f;
    int atkdamage = 5;
    int pathPointCount = 100;
    engine::Ref<engine::SceneObject> explosionFx;
    ParabolaPath shellPath;
    std::vector<engine::Vec3> pathPoints;
    int curIndex = 0;
    /// The thrower.
    engine::Ref<engine::Transform> RecordTower;
    bool isStartFly = false;
    bool isExplosion = false;
    engine::Vec3 fxPos{0, 0, 0};
    float startSpeed = 0;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;

    void Fire(engine::Vec3 targetPos, engine::Transform* thrower);
    void Explosion();
};

}  // namespace game
