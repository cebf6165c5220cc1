#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace game {

/// The stone a ranged monkey throws: flies along a parabola to where its target stood, hurts the
/// character or tower it strikes, and goes back to its pool.
class LaunchStone : public engine::Component {
    ENGINE_COMPONENT(LaunchStone, engine::Component)
public:
    float speed = 8;
    /// Change of `speed` per second in flight.
    float g = 0;
    /// Apex above the higher of start and target.
    float height = 1.5f;
    float explosionRadius = 0.5f;
    int atkdamage = 5;
    /// Points per throw at least; far throws get as many as their distance needs.
    int pathPointCount = 100;
    engine::Ref<engine::SceneObject> explosionFx;
    std::vector<engine::Vec3> pathPoints;
    int curIndex = 0;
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

    /// The sampled flight from `start` to `target`: points 0.1 apart along the ground, at least
    /// `minCount` of them, enough to reach the target and fall on past it; a target right below the
    /// start is reached straight down.
    static void SamplePath(engine::Vec3 start, engine::Vec3 target, float height, int minCount,
                           std::vector<engine::Vec3>& out);

private:
    void Explosion();
};

}  // namespace game
