#pragma once
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/towers/ParabolaPath.h"

namespace engine {
class Collider;
class SceneObject;
class Transform;
}  // namespace engine

namespace game {

/// A mortar tower's shell: lobbed to a spot, it bursts on the ground, hurting and pushing the enemies
/// around it and cutting trees and rocks there.
class MortarShell : public engine::Component {
    ENGINE_COMPONENT(MortarShell, engine::Component)
public:
    float speed = 6;
    /// Change of speed per second in flight.
    float g = 4;
    /// Apex above the higher of start and target.
    float height = 2;
    float explosionRadius = 1.5f;
    int atkdamage = 10;
    float atkForce = 300;
    int pathPointCount = 100;
    engine::Ref<engine::SceneObject> explosionFx;
    engine::Ref<engine::SceneObject> startShootFx;
    engine::AudioClipPtr explodeClip;
    ParabolaPath shellPath;
    std::vector<engine::Vec3> pathPoints;
    int curIndex = 0;
    engine::Ref<engine::Transform> RecordTower;
    bool isStartFly = false;
    bool isExplosion = false;

    void OnEnable() override;
    void OnFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;

    void Fire(engine::Vec3 targetPos, engine::Transform* tower);
    void Explosion();

private:
    engine::Routine Clear();
};

}  // namespace game
