#pragma once
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine {
class Animator;
class SceneObject;
class SphereCollider;
}  // namespace engine

namespace game {

class TrapSpawner;

/// A pressure trap: the character arms it by stepping on it, the next beast to walk in is held in its
/// net, and after the escape the trap moves to another free trap point.
class TrapNet final : public engine::Component {
    ENGINE_COMPONENT(TrapNet, engine::Component)
public:
    engine::Ref<engine::SceneObject> btnButtom;
    engine::Ref<engine::SceneObject> btnUp;
    engine::Ref<engine::SceneObject> net;
    /// The part of the net that springs up over a caught beast.
    engine::Ref<engine::Transform> netDome;
    engine::AudioClipPtr netSound;
    bool isStartTrap = false;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::SphereCollider> sphere;
    engine::Ref<TrapSpawner> parent;
    engine::Ref<engine::Transform> currentPoint;
    float trapStartRadius = 0;
    /// Set while a beast is held in this trap's net.
    bool isHolding = false;

    void OnStart() override;
    void OnTriggerEnter(engine::Collider& other) override;

    void ButtonAnimationEvent();
    void BeastEscape();
    void ResetTrap();

private:
    void SpringOver(const engine::Vec3& beastPosition);
    engine::Vec3 domeScale_{1, 1, 1};
    engine::Vec3 domeRest_{1, 1, 1};
};

}  // namespace game
