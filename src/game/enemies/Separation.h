#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Rigidbody;
}

namespace game {

/// Pushes an enemy away from the enemies around it, so a group does not walk as one lump.
class Separation : public engine::Component {
    ENGINE_COMPONENT(Separation, engine::Component)
public:
    float separationDistance = 3;
    float separationFroce = 50;
    /// Seconds between pushes.
    float chechInterval = 0.2f;
    /// The last push, before scaling.
    engine::Vec3 separationFirce{0, 0, 0};
    engine::Ref<engine::Rigidbody> rb;

    void OnStart() override;
    /// The push from the enemies within reach now (before scaling); none counts only this one.
    engine::Vec3 ComputeForce(int* found = nullptr) const;

private:
    engine::Routine Separate();
};

}  // namespace game
