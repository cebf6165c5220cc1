#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Texture;
}

namespace game {

/// Tells whether a ground position lies on the edge of the level's walkable area, from a mask picture
/// laid over a rectangle centred on the world origin: white inside, any other colour at the edge.
class BoundaryDetection final : public engine::Component {
    ENGINE_COMPONENT(BoundaryDetection, engine::Component)
public:
    float XLength = 0;
    float ZLength = 0;
    std::shared_ptr<engine::Texture> edgemask;
    int textureWidth = 0;
    int textureHeight = 0;
    /// Row by row from the bottom row, left to right.
    std::vector<engine::Color> maskColors;

    void OnStart() override;

    /// Reads the mask's pixels (done before the first frame; tests call it directly).
    void ReadMask();
    /// True on the edge, and for every position outside the mapped rectangle.
    bool IsEdge(const engine::Vec3& position) const;
    /// Column 0 lies at x = +XLength/2, row 0 at z = +ZLength/2; positions beyond +x/+z mirror.
    int PositionToIndex(const engine::Vec3& pos) const;
    engine::Vec2 IndexToPositionXZ(int index) const;
};

}  // namespace game
