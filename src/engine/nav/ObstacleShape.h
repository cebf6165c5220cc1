#pragma once
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Collider;

/// A collider's solid in world space, reduced to what the grid scan needs: its bounds and an exact
/// overlap test against an axis-aligned box.
struct ObstacleShape {
    enum class Kind { None, Solid, Sphere, Capsule, Mesh };
    Kind kind = Kind::None;
    /// Solid: a parallelepiped, centre plus three half-edge vectors (a rotated, scaled box).
    Vec3 centre{0, 0, 0};
    Vec3 halfEdges[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    /// Sphere (a = b) and capsule: the core segment and the radius around it.
    Vec3 a{0, 0, 0};
    Vec3 b{0, 0, 0};
    float radius = 0;
    /// Mesh: world-space triangles, three corners each.
    std::vector<Vec3> triangles;

    static ObstacleShape Box(const Vec3& centre, const Vec3& halfX, const Vec3& halfY, const Vec3& halfZ);
    static ObstacleShape Sphere(const Vec3& centre, float radius);
    static ObstacleShape Capsule(const Vec3& a, const Vec3& b, float radius);
    /// The world-space solid of a box, sphere, capsule or mesh collider (with its object's scale).
    static ObstacleShape FromCollider(const Collider& collider);

    /// World-space bounds; false for an empty shape.
    bool Bounds(Vec3& lo, Vec3& hi) const;
    /// Whether the solid and the box [lo, hi] share any point.
    bool Overlaps(const Vec3& lo, const Vec3& hi) const;
};

}  // namespace engine
