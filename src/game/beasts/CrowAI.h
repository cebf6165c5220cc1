#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Collider;
class LegacyAnimation;
class SceneObject;
}  // namespace engine

namespace game {

/// A crow of a flock: it flies on and keeps away from whatever is near it.
class CrowAI final : public engine::Component {
    ENGINE_COMPONENT(CrowAI, engine::Component)
public:
    float separationDistance = 3;
    std::vector<engine::Ref<engine::SceneObject>> seaprationNeighbors;
    /// Upper bound of the delay before the wings start, seconds.
    float animRandom = 2;
    engine::Vec3 velocity{0, 0, 1};
    float m = 1;
    engine::Vec3 sumForce{0, 0, 0};
    float separationWeight = 1;
    engine::Vec3 separationFirce{0, 0, 0};
    float chechInterval = 0.2f;
    engine::Ref<engine::LegacyAnimation> animatio;

    void OnStart() override;
    void OnFrame() override;
    void CalcForce();

private:
    engine::Routine StartFlying();
    std::vector<engine::Collider*> found_;
};

}  // namespace game
