// The sight cone: what it sees, how it is drawn, and how a sighting reaches the beast.
#include <gtest/gtest.h>

#include "BeastScene.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/beasts/FieldOfView.h"
#include "game/beasts/Patrol.h"

using namespace beasttest;
using game::FieldOfView;

namespace {

// Tests the sight cone in two settings. SightWorld holds a bare sensor at the origin that looks
// along +z to a distance of 5, and the tests add targets and walls, then ask Sees or inspect the
// drawn mesh. The last tests use the full BeastScene instead, to follow a sighting from the cone
// through the patrol area to the beast's noticing state. Targets must be on the Player layer and
// blocking walls on Obstacle, because the sensor's masks name just those.
struct SightWorld {
    SightWorld() {
        sensor = world.Create("Sensor");
        fov = sensor->AddComponent<FieldOfView>();
        fov->viewRadius = 5;
        fov->targetMask = engine::LayerMask::GetMask({"Player"});
        fov->obstacleMask = engine::LayerMask::GetMask({"Obstacle"});
        fov->viewMeshFilter = sensor->AddComponent<engine::MeshFilter>();
        world.Frame();
    }
    // The layer makes the object match the target mask, and the collider lets the physics search
    // find it. The sphere reaches 0.3 around the given position.
    SceneObject* Target(Vec3 pos) {
        SceneObject* t = world.Create("PlayerBody");
        t->SetLayer(engine::LayerMask::NameToLayer("Player"));
        t->transform().SetPosition(pos);
        t->AddComponent<engine::SphereCollider>()->radius = 0.3f;
        return t;
    }
    SceneObject* Wall(Vec3 pos, Vec3 size, const char* layer = "Obstacle") {
        SceneObject* w = world.Create("Wall");
        w->SetLayer(engine::LayerMask::NameToLayer(layer));
        w->transform().SetPosition(pos);
        w->AddComponent<engine::BoxCollider>()->size = size;
        return w;
    }
    // Searches at once instead of waiting for the component's own rhythm. The sync comes first so
    // that objects just created or moved are found where they now stand.
    bool Sees(SceneObject* target) {
        engine::Physics::SyncTransforms();
        fov->FindVisibleTargets();
        for (auto& t : fov->visibleTargets)
            if (t.Get() == &target->transform()) return true;
        return false;
    }
    engine::test::TestWorld world;
    SceneObject* sensor = nullptr;
    FieldOfView* fov = nullptr;
};

struct AngleCase {
    const char* name;
    float viewAngle;
    Vec3 target;
    bool seen;
};
void PrintTo(const AngleCase& c, std::ostream* os) { *os << c.name; }

class SightAngle : public ::testing::TestWithParam<AngleCase> {};

}  // namespace

TEST_P(SightAngle, TargetsAreSeenStrictlyInsideHalfTheOpening) {
    const AngleCase& c = GetParam();
    SightWorld w;
    w.fov->viewAngle = c.viewAngle;
    SceneObject* t = w.Target(c.target);
    EXPECT_EQ(w.Sees(t), c.seen);
}

// Half of the opening is the limit, and it is exclusive. For 90 degrees the limit is 45: the
// target at (2.8, 3) lies at about 43 degrees and is seen, the one at (3.2, 3) at about 47 is not.
// For 180 degrees a target exactly to the side lies at 90 and is missed. At 5.5 ahead even the
// near side of the sphere, at 5.2, is out of range.
INSTANTIATE_TEST_SUITE_P(
    Cases, SightAngle,
    ::testing::Values(AngleCase{"straight_ahead", 90, Vec3(0, 0, 3), true},
                      AngleCase{"exactly_at_the_half_angle", 180, Vec3(3, 0, 0), false},
                      AngleCase{"just_inside_the_half_angle", 180, Vec3(3, 0, 0.1f), true},
                      AngleCase{"inside_a_narrow_cone", 90, Vec3(2.8f, 0, 3), true},
                      AngleCase{"outside_a_narrow_cone", 90, Vec3(3.2f, 0, 3), false},
                      AngleCase{"behind", 300, Vec3(0, 0, -3), false},
                      AngleCase{"beyond_the_sight_distance", 90, Vec3(0, 0, 5.5f), false}),
    [](const ::testing::TestParamInfo<AngleCase>& i) { return std::string(i.param.name); });

TEST(Sight, AnObstacleLayerHidesTheTargetAndOtherLayersDoNot) {
    for (const char* layer : {"Obstacle", "Default"}) {
        // A new world for each layer, so the wall of the first round cannot block the second.
        SightWorld w;
        SceneObject* t = w.Target(Vec3(0, 0, 4));
        w.Wall(Vec3(0, 0, 2), Vec3(2, 2, 0.3f), layer);
        EXPECT_EQ(w.Sees(t), std::string(layer) != "Obstacle") << "a wall on " << layer;
    }
}

TEST(Sight, TheConeIsDrawnFromOneRayMoreThanItsStepsAndNeverFromNone) {
    struct Case {
        float angle, resolution;
        int steps;
    };
    // Steps are angle times resolution, with at least 1: 90 x 0.1 gives 9, while 10 x 0.04 = 0.4
    // and 60 x 0 would leave none and are raised to 1.
    for (const Case c : {Case{90, 0.5f, 45}, Case{90, 0.1f, 9}, Case{10, 0.04f, 1}, Case{60, 0, 1}})
        EXPECT_EQ(FieldOfView::StepCount(c.angle, c.resolution), c.steps) << c.angle << " x " << c.resolution;
    SightWorld w;
    w.fov->viewAngle = 90;
    w.fov->meshResolution = 0.1f;
    w.world.Frame();
    const engine::Mesh& open = *w.fov->viewMesh;
    EXPECT_EQ(open.name, "View Mesh");
    // Nine steps need ten rays, whose ends plus the origin make 11 vertices; each step between two
    // rays is one triangle.
    EXPECT_EQ(open.vertices().size(), 9u + 2u) << "origin and one point per ray";
    EXPECT_EQ(open.triangles().size(), 9u * 3u);
    // Starts at 1 because vertex 0 is the origin, whose length is zero.
    for (size_t k = 1; k < open.vertices().size(); ++k)
        EXPECT_NEAR(glm::length(open.vertices()[k]), 5.0f, 1e-3f);
    // A wall over the right half: the rays that meet it end short, and the edge between two rays is
    // refined into up to two more points.
    SceneObject* wall = w.Wall(Vec3(2.5f, 0, 2), Vec3(5, 2, 0.2f));
    engine::Physics::SyncTransforms();
    w.world.Frame();
    const engine::Mesh& cut = *w.fov->viewMesh;
    EXPECT_GE(cut.vertices().size(), 9u + 3u);
    EXPECT_LE(cut.vertices().size(), 9u + 4u);
    int shortRays = 0;
    // Four separates the two kinds of ray: the wall's near face is at z = 1.9, so even a ray at 45
    // degrees ends after about 2.7, while a free ray runs the full 5.
    for (size_t k = 1; k < cut.vertices().size(); ++k) shortRays += glm::length(cut.vertices()[k]) < 4.0f;
    EXPECT_GE(shortRays, 4);
    // The sensor stays still while the wall moves off: the cone must open again, not keep its old cut.
    wall->transform().SetPosition(Vec3(2.5f, 0, 20));
    // No explicit sync this time, so the frame itself has to carry the wall's move into the
    // physics world before the cone is drawn.
    w.world.Frame();
    const engine::Mesh& reopened = *w.fov->viewMesh;
    EXPECT_EQ(reopened.vertices().size(), 9u + 2u);
    for (size_t k = 1; k < reopened.vertices().size(); ++k)
        EXPECT_NEAR(glm::length(reopened.vertices()[k]), 5.0f, 1e-3f);
}

TEST(Sight, OneSightingIsReportedUntilThePatrolIsShownAgain) {
    BeastScene s;
    s.SpawnPlayer(Vec3(0, 0, 3.5f));
    game::BeastBase* b = s.SpawnBeast(Vec3(0, 0, 0), {Vec3(0, 0, 0)});
    game::Patrol* patrol = b->patrolArea.Get();
    ASSERT_NE(patrol, nullptr);
    EXPECT_EQ(patrol->showArea->sharedMaterial(), patrol->normal);
    s.world->Simulate(0.3);
    ASSERT_TRUE(b->isSense);
    EXPECT_EQ(patrol->showArea->sharedMaterial(), patrol->find);
    // Forget the sighting: with detection stopped the character in plain view goes unreported.
    b->isSense = false;
    // The timer goes back too, so that a new report would start noticing from the beginning.
    b->findTimer = 0;
    s.world->Simulate(1);
    EXPECT_FALSE(b->isSense);
    // The material of a found target stays although the beast has forgotten, because only the
    // patrol's own state decides it.
    EXPECT_EQ(patrol->showArea->sharedMaterial(), patrol->find);
    // Showing the patrol again restarts detection and brings back the normal material.
    patrol->Show();
    EXPECT_EQ(patrol->showArea->sharedMaterial(), patrol->normal);
    s.world->Simulate(0.3);
    EXPECT_TRUE(b->isSense);
}

TEST(Sight, ASightingIgnoredDuringPrepareLeavesTheBeastWatching) {
    BeastScene s;
    s.SpawnPlayer(Vec3(0, 0, 3.5f));
    // Set before the spawn, so that no frame in the play phase can deliver an accepted sighting
    // first.
    s.gm->gp = game::GamePhase::Prepare;
    game::BeastBase* b = s.SpawnBeast(Vec3(0, 0, 0), {Vec3(0, 0, 0)});
    s.world->Simulate(1);
    EXPECT_FALSE(b->isSense);
    EXPECT_EQ(b->patrolArea->showArea->sharedMaterial(), b->patrolArea->normal);
    // Nothing calls Show here. The sighting below can only arrive if the refused one did not stop
    // the search.
    s.gm->gp = game::GamePhase::Play;
    s.world->Simulate(0.3);
    EXPECT_TRUE(b->isSense);
}
