#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class SceneObject;
}

namespace game {

class PlayerControl;

/// The area effect released with full rage: hits everything around the character at a fixed rate.
class UltimateSkill final : public engine::Component {
    ENGINE_COMPONENT(UltimateSkill, engine::Component)
public:
    engine::Ref<engine::SceneObject> skillFx;
    float areaRadius = 0;
    int atk = 0;
    /// Area hits per second.
    float atkSpeed = 1;
    float atkForce = 300;
    float timer = 0;
    bool isStartSkill = false;
    engine::Ref<PlayerControl> control;
    int currentDamage = 0;

    void OnCreate() override;
    void OnStart() override;
    void OnPhysicsStep() override;

    void StartSkill();
    void StopSkill();
    /// Hides the skill's own object (at the character's death).
    void Hide();
    void SkillHarmArea();
    /// The push on an enemy at `enemy` from a skill at `centre`: full inside a fifth of the radius,
    /// falling to 0.2 of it at the radius, none at the centre itself.
    static engine::Vec3 PushForce(engine::Vec3 centre, engine::Vec3 enemy, float areaRadius, float atkForce);
};

}  // namespace game
