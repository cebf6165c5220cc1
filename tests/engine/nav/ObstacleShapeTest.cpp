/*
 * Checks obstacle shapes against axis-aligned boxes placed where the exact shape and its bounding
 * box give different answers. One table runs turned cubes, spheres, capsules and a triangle
 * through Overlaps, then checks any hit against Bounds. A second test pins the bounds of the
 * turned cube and the answers of an empty shape.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/nav/ObstacleShape.h"

namespace engine {
namespace {

// A 1 x 1 x 1 cube at the origin turned 45 degrees about y: its footprint is the diamond |x| + |z| <= 0.707.
ObstacleShape TurnedCube() {
    // Box takes the centre and three half-edge vectors. Turned by 45 degrees, the two flat ones
    // have x and z parts of 0.354, which add up to a tip at 0.707.
    const float h = 0.5f;
    const Quat q = QuatFromEuler({0, 45, 0});
    return ObstacleShape::Box({0, 0, 0}, q * Vec3(h, 0, 0), q * Vec3(0, h, 0), q * Vec3(0, 0, h));
}

TEST(ObstacleShape, OverlapIsExactNotBounds) {
    struct Case {
        const char* what;
        ObstacleShape shape;
        Vec3 lo, hi;
        bool overlaps;
    };
    std::vector<Vec3> ramp = {{0, 0, 0}, {2, 0, 0}, {0, 2, 2}};  // one slanted triangle
    ObstacleShape mesh;
    mesh.kind = ObstacleShape::Kind::Mesh;
    mesh.triangles = ramp;
    // The boxes' nearest corners decide the results. For the cube, 0.4 + 0.4 = 0.8 lies beyond
    // 0.707, while 0.3 + 0.3 = 0.6 lies inside. For the sphere, (0.75, 0.75) is 1.06 from the
    // centre. The capsule's end is centred at z = 2, and (0.4, 2.4) is 0.57 from it, more than the
    // radius 0.5. The triangle lies in the plane y = z, above the ground area x + z <= 2.
    const Case cases[] = {
        {"turned cube: box over its corner tip", TurnedCube(), {0.6f, -1, -0.05f}, {0.8f, 1, 0.05f}, true},
        {"turned cube: box in its bounds but beside the diamond", TurnedCube(), {0.4f, -1, 0.4f}, {0.6f, 1, 0.6f}, false},
        {"turned cube: box just inside the slanted face", TurnedCube(), {0.3f, -1, 0.3f}, {0.36f, 1, 0.36f}, true},
        {"turned cube: box above it", TurnedCube(), {-0.1f, 0.6f, -0.1f}, {0.1f, 1.0f, 0.1f}, false},
        {"sphere: box at its bounds' corner", ObstacleShape::Sphere({0, 0, 0}, 1), {0.75f, -0.1f, 0.75f}, {1, 0.1f, 1}, false},
        {"sphere: box touching its side", ObstacleShape::Sphere({0, 0, 0}, 1), {0.99f, -0.1f, -0.1f}, {2, 0.1f, 0.1f}, true},
        {"capsule: box beside the middle", ObstacleShape::Capsule({0, 0, -2}, {0, 0, 2}, 0.5f), {0.45f, -1, -0.1f}, {1, 1, 0.1f}, true},
        {"capsule: box past the rounded end", ObstacleShape::Capsule({0, 0, -2}, {0, 0, 2}, 0.5f), {0.4f, -1, 2.4f}, {1, 1, 3}, false},
        {"triangle: box under the slant", mesh, {0.1f, 1.5f, 0.1f}, {0.3f, 1.7f, 0.3f}, false},
        {"triangle: box crossed by the slant", mesh, {0.1f, 0.1f, 0.1f}, {0.3f, 0.4f, 0.3f}, true},
        {"triangle: box beyond the hypotenuse", mesh, {1.5f, -1, 1.5f}, {2, 3, 2}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.shape.Overlaps(c.lo, c.hi), c.overlaps) << c.what;
        // Every overlap lies inside the bounds.
        Vec3 blo, bhi;
        ASSERT_TRUE(c.shape.Bounds(blo, bhi)) << c.what;
        if (c.overlaps) {
            EXPECT_TRUE(glm::all(glm::lessThanEqual(blo, c.hi)) && glm::all(glm::lessThanEqual(c.lo, bhi))) << c.what;
        }
    }
}

TEST(ObstacleShape, TurnedCubeBoundsHoldTheDiamond) {
    Vec3 lo, hi;
    ASSERT_TRUE(TurnedCube().Bounds(lo, hi));
    EXPECT_NEAR(hi.x, 0.70710678f, 1e-5f);
    EXPECT_NEAR(lo.z, -0.70710678f, 1e-5f);
    EXPECT_NEAR(hi.y, 0.5f, 1e-5f);
    // A default shape holds no geometry, so it reports no bounds and overlaps nothing, even a box
    // around the origin.
    EXPECT_FALSE(ObstacleShape{}.Bounds(lo, hi));
    EXPECT_FALSE(ObstacleShape{}.Overlaps({-1, -1, -1}, {1, 1, 1}));
}

}  // namespace
}  // namespace engine
