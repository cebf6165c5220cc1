#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/LayerMask.h"

namespace engine {

/// Level data of the path-finding grid: where it lies, its cells and what blocks them. The scene's
/// first active area is the one `NavGrid` scans.
class NavGridArea final : public Component {
    ENGINE_COMPONENT(NavGridArea, Component)
public:
    /// Centre of the grid from the object's position; its height is the ground the scan starts from.
    Vec3 center{0, 0, 0};
    /// Cells along x and along z.
    int width = 20;
    int depth = 20;
    float cellSize = 1.0f;
    /// Solid colliders on these layers (written as a list of layer names) make the cells they overlap
    /// unwalkable; triggers never do.
    LayerMask obstacleLayers;
    /// Obstacles are widened by this much, so an agent walking cell centres keeps clear of them.
    float agentRadius = 0.25f;
    /// Height of the slab above the ground tested for obstacles.
    float scanHeight = 2.0f;
    /// Scan before the first frame.
    bool scanOnStart = true;

    /// Rebuilds the grid from this area now.
    void Rescan();
    /// The grid's centre in the world.
    Vec3 worldCenter() const;
    /// The corner of the grid with the smallest x and z, at the ground height.
    Vec3 minCorner() const;

    void OnStart() override;
};

}  // namespace engine
