#pragma once
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {
class Transform;
}

namespace game {

/// An arrow tower's homing arrow.
class Arrow : public engine::Component {
    ENGINE_COMPONENT(Arrow, engine::Component)
public:
    float m_fFlySpeed = 10;
    int atkDamage = 0;
    /// Height above the target's feet that the arrow flies to.
    float aimHeight = 0;
    engine::Ref<engine::Transform> target;
    bool isStartFly = false;
    engine::Ref<engine::Transform> curTower;
    /// Played when the arrow strikes its enemy.
    engine::AudioClipPtr hitClip;

    static inline const char* const kTemplate = "items/Arrow";

    void OnPhysicsStep() override;

    /// An arrow under `tower`, placed as a new copy of the template would be: from the arrow pool
    /// when the scene has one (a tower shoots one every second or so), else a new copy.
    static engine::SceneObject* Take(engine::Transform& tower);
    void Shoot(int atk, engine::Transform* tower, engine::Transform* aim);

private:
    /// Back to the pool it came from, or gone.
    void Retire();
};

}  // namespace game
