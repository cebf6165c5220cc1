#pragma once
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

/// Lets a tower's stacked turret blocks come down when a block below them is knocked out; putting a
/// block back is the tower's own job.
class TurretSettle : public engine::Component {
    ENGINE_COMPONENT(TurretSettle, engine::Component)
public:
    /// Bottom first.
    std::vector<engine::Ref<engine::SceneObject>> blocks;
    float blockHeight = 0.7f;
    /// Units per second.
    float fallSpeed = 3.5f;

    void OnStart() override;
    void OnFrame() override;

private:
    float base_ = 0;
};

}  // namespace game
