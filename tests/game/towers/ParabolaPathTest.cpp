// The thrown path: the worked numbers, its degenerate shapes, and sampling that reaches the target.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/flow/G.h"
#include "game/towers/ParabolaPath.h"
#include "game/towers/ShellFlight.h"

using engine::Vec3;
using game::ParabolaPath;

TEST(ParabolaPath, StartVelocityAndGroundSpacingFollowTheApexHeight) {
    ParabolaPath p;
    p.InitPath(Vec3(0, 1, 0), Vec3(3, 0, 4), 2, -9.8f);
    const float t1 = std::sqrt(4 / 9.8f);
    const float t2 = std::sqrt(6 / 9.8f);
    EXPECT_NEAR(t1, 0.639f, 1e-3f);
    EXPECT_NEAR(t2, 0.782f, 1e-3f);
    EXPECT_NEAR(p.m_velocityStart.x, 2.111f, 2e-3f);
    EXPECT_NEAR(p.m_velocityStart.y, 6.261f, 2e-3f);
    EXPECT_NEAR(p.m_velocityStart.z, 2.814f, 2e-3f);
    EXPECT_NEAR(p.Distance(), 5.0f, 1e-5f);
    // Count 50 at interval 0.1 is 5 units along the ground: the target itself.
    const Vec3 at = p.GetPathPoint(50, 0.1f);
    EXPECT_NEAR(glm::length(at - Vec3(3, 0, 4)), 0.0f, 2e-3f);
    EXPECT_EQ(p.GetPathPoint(0, 0.1f), Vec3(0, 1, 0));
    // The apex is reached at t1, at the requested height above the higher end.
    EXPECT_NEAR(p.PointAt(t1).y, 3.0f, 1e-3f);
    for (int k = 1; k < 50; ++k)
        EXPECT_NEAR(game::G::PointXZDistance(p.GetPathPoint(k, 0.1f), p.GetPathPoint(k - 1, 0.1f)), 0.1f, 1e-4f) << k;
}

TEST(ParabolaPath, DegenerateShapesStayFiniteAndLandOnTheTarget) {
    struct Case {
        const char* name;
        Vec3 start, target;
        float height;
    };
    const Case cases[] = {
        {"straight below", Vec3(1, 2, 1), Vec3(1, 0, 1), 1.5f},
        {"same spot", Vec3(0, 0, 0), Vec3(0, 0, 0), 1.0f},
        {"no apex height", Vec3(0, 1, 0), Vec3(4, 0, 0), 0.0f},
        {"below the ground", Vec3(0, 0, 0), Vec3(2, 1, 0), -3.0f},
    };
    for (const Case& c : cases) {
        ParabolaPath p;
        p.InitPath(c.start, c.target, c.height, -9.8f);
        std::vector<Vec3> points;
        game::ShellFlight::Sample(p, 20, points);
        ASSERT_EQ(points.size(), 20u) << c.name;
        for (const Vec3& v : points) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << c.name;
        EXPECT_NEAR(glm::length(points.back() - c.target), 0.0f, 1e-3f) << c.name;
        // Never under the straight line between the ends: a path with no rise would skim the ground.
        EXPECT_GE(points[9].y, std::min(c.start.y, c.target.y) - 1e-4f) << c.name;
    }
}

TEST(ParabolaPath, FarTargetsAreReachedWithTheSameNumberOfPoints) {
    for (float distance : {2.0f, 10.0f, 25.0f}) {
        ParabolaPath p;
        p.InitPath(Vec3(0, 3, 0), Vec3(distance, 0, 0), 2, -9.8f);
        std::vector<Vec3> points;
        game::ShellFlight::Sample(p, 100, points);
        EXPECT_NEAR(glm::length(points.back() - Vec3(distance, 0, 0)), 0.0f, 1e-3f) << distance;
        EXPECT_NEAR(points[49].x, distance / 2, 1e-3f) << distance;
    }
}
