#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class SceneObject;
}

namespace game {

/// Creates a level's beasts at start, each on a birth point of its own.
class BeastSpawner final : public engine::Component {
    ENGINE_COMPONENT(BeastSpawner, engine::Component)
public:
    std::vector<engine::Ref<engine::SceneObject>> birthPointList;
    int startBeast = 1;

    void OnStart() override;
    /// Creates one beast; none when no birth point is left.
    void Spawner();

private:
    bool reportedEmpty_ = false;
};

}  // namespace game
