#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Transform;
}

namespace game {

class PlayerControl;
class Tree;

/// Owns the trees of one forest area and regrows the missing ones once all its first trees are gone
/// and the character has stayed out of the area long enough.
class TreeSpawner final : public engine::Component {
    ENGINE_COMPONENT(TreeSpawner, engine::Component)
public:
    /// Placements tried for one new tree before the spawner gives up for this round.
    static constexpr int kMaxPlacementAttempts = 200;

    int treeCount = 0;
    /// Smallest ground distance between two trees of the area.
    float interval = 0;
    float Radius = 1;
    float updateTime = 10;
    float timer = 0;
    std::vector<engine::Ref<Tree>> treeList;
    engine::Ref<PlayerControl> player;
    /// First trees still to be felled before regrowth may begin.
    int startTree = 0;

    void OnStart() override;
    void OnFrame() override;

    /// A tree of this area started to fall.
    void ReduceTree(engine::Transform* tree);
    bool IsMissingTree() const;
    bool IsPlayerInArea() const;
    void Spawner();
    /// A free place at height 0, or none when the area is too full to find one.
    std::optional<engine::Vec3> GetTreePos(float minInterval) const;
    /// Some tree of the area stands closer than `minInterval` to `point` (x, z).
    bool isExit(engine::Vec2 point, float minInterval) const;
};

}  // namespace game
