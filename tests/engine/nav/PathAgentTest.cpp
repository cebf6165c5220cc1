#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "engine/nav/DestinationSetter.h"
#include "engine/nav/NavGrid.h"
#include "engine/nav/NavGridArea.h"
#include "engine/nav/PathAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "support/TestWorld.h"

namespace engine {
namespace {

constexpr int kObstacleLayer = 8;
// A frame of one physics step (a hair over the fixed step, so rounding never skips it).
constexpr float kStep = 0.0201f;

float Ground(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

float Yaw(const Transform& t) {
    const Vec3 f = t.forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

// A 20 x 20 grid of 1 m cells from (0, 0, 0) to (20, 0, 20), blocked by boxes on the "Obstacle" layer.
class NavScene : public ::testing::Test {
protected:
    NavScene() {
        LayerMask::SetLayerName(kObstacleLayer, "Obstacle");
        area = world.Create("Grid")->AddComponent<NavGridArea>();
        area->center = {10, 0, 10};
        area->width = 20;
        area->depth = 20;
        area->cellSize = 1;
        area->agentRadius = 0;
        area->obstacleLayers = LayerMask::GetMask({"Obstacle"});
    }

    SceneObject* Wall(const Vec3& centre, const Vec3& size, int layer = kObstacleLayer) {
        SceneObject* o = world.Create("Wall");
        o->SetLayer(layer);
        o->transform().SetPosition(centre);
        o->AddComponent<BoxCollider>()->size = size;
        return o;
    }

    Transform* Target(const Vec3& p) {
        SceneObject* o = world.Create("Target");
        o->transform().SetPosition(p);
        return &o->transform();
    }

    PathAgent* Agent(const Vec3& p, Transform* target, float speed = 3, float rotationSpeed = 720) {
        SceneObject* o = world.Create("Agent");
        o->transform().SetPosition(p);
        PathAgent* a = o->AddComponent<PathAgent>();
        a->maxSpeed = speed;
        a->rotationSpeed = rotationSpeed;
        o->AddComponent<DestinationSetter>()->target = target;
        return a;
    }

    NavGrid& grid() { return NavGrid::Get(); }

    // Runs frames until `done` or the time is up; `each` sees every frame.
    template <typename Done, typename Each>
    bool RunUntil(double seconds, Done done, Each each) {
        const int frames = static_cast<int>(seconds * 60);
        for (int i = 0; i < frames; ++i) {
            world.Frame();
            each();
            if (done()) return true;
        }
        return false;
    }
    template <typename Done>
    bool RunUntil(double seconds, Done done) {
        return RunUntil(seconds, done, [] {});
    }

    test::TestWorld world;
    NavGridArea* area = nullptr;
};

TEST_F(NavScene, AgentWalksAroundAWallToItsDestination) {
    Wall({10, 1, 8}, {1, 2, 16});  // x 9.5..10.5, z 0..16: open only at the top
    Transform* target = Target({15, 0, 5});
    PathAgent* agent = Agent({5, 0, 5}, target, 4);
    float highest = 0;
    bool stayedOnWalkableCells = true;
    const bool arrived = RunUntil(
        15, [&] { return agent->reachedEndOfPath(); },
        [&] {
            const Vec3 p = agent->transform().position();
            highest = std::max(highest, p.z);
            stayedOnWalkableCells &= grid().graph().IsWalkable(grid().graph().CellAt(p));
        });
    EXPECT_TRUE(arrived);
    EXPECT_TRUE(stayedOnWalkableCells);
    EXPECT_GT(highest, 16.0f);
    EXPECT_LE(Ground(agent->transform().position(), target->position()), agent->endReachedDistance + 1e-3f);
    EXPECT_FALSE(agent->pathPartial());
}

TEST_F(NavScene, RescanAfterAddingAnObstacleChangesTheRoute) {
    Transform* target = Target({18, 0, 10});
    PathAgent* agent = Agent({2, 0, 10}, target, 2);
    world.Frames(2);
    ASSERT_EQ(agent->corners().size(), 1u);  // open field: straight to the destination

    Wall({10, 1, 10}, {1, 2, 12});  // across the straight line, z 4..16
    world.Simulate(0.6);            // a timed repath on the old graph keeps the old route
    EXPECT_EQ(agent->corners().size(), 1u);
    EXPECT_TRUE(grid().graph().IsWalkable({10, 10}));

    const uint32_t before = grid().revision();
    area->Rescan();
    EXPECT_NE(grid().revision(), before);
    EXPECT_FALSE(grid().graph().IsWalkable({10, 10}));
    world.Frame();  // the agent repaths at once on the new graph
    ASSERT_GE(agent->corners().size(), 2u);
    for (const Vec3& c : agent->corners()) EXPECT_TRUE(c.z < 4 || c.z > 16 || std::abs(c.x - 10) > 0.5f);

    bool stayedOnWalkableCells = true;
    EXPECT_TRUE(RunUntil(
        20, [&] { return agent->reachedEndOfPath(); },
        [&] { stayedOnWalkableCells &= grid().graph().IsWalkable(grid().graph().CellAt(agent->transform().position())); }));
    EXPECT_TRUE(stayedOnWalkableCells);
}

TEST_F(NavScene, AgentFollowsAMovingDestination) {
    Transform* target = Target({5, 0, 10});
    PathAgent* agent = Agent({5, 0, 3}, target, 3);
    // The destination walks 10 m along x at 1.5 m/s, then stops; the agent is twice as fast.
    float worstLateGap = 0;
    float gapWhileWalking = 0;
    for (int i = 0; i < 600; ++i) {
        target->SetPosition({5 + std::min(10.0f, i * 1.5f / 60.0f), 0, 10});
        world.Frame();
        if (i == 300) gapWhileWalking = Ground(agent->transform().position(), target->position());
        if (i > 560) worstLateGap = std::max(worstLateGap, Ground(agent->transform().position(), target->position()));
    }
    EXPECT_LT(gapWhileWalking, 1.0f);  // caught up and walking along behind it
    EXPECT_LT(worstLateGap, agent->endReachedDistance + 0.05f);
    EXPECT_TRUE(agent->reachedEndOfPath());
}

TEST_F(NavScene, RepathsWhenTheDestinationChangesCellOrEveryHalfSecond) {
    struct Case {
        const char* what;
        Vec3 step;  // destination movement per frame
        int minPaths, maxPaths;
    };
    const Case cases[] = {
        {"still destination: every 0.5 s", {0, 0, 0}, 3, 5},
        {"moves within its cell", {0.001f, 0, 0}, 3, 5},
        {"moves to another cell every frame", {0, 0, 1.0f}, 119, 121},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Transform* target = Target({10.5f, 0, 1.5f});
        PathAgent* agent = Agent({2, 0, 2}, target, 0.5f);
        world.Frame();
        const int64_t before = grid().pathsComputed();
        for (int i = 0; i < 120; ++i) {
            if (target->position().z + c.step.z < 19.5f) target->SetPosition(target->position() + c.step);
            else target->SetPosition({10.5f, 0, 1.5f});
            world.Frame();
        }
        const int64_t paths = grid().pathsComputed() - before;
        EXPECT_GE(paths, c.minPaths);
        EXPECT_LE(paths, c.maxPaths);
        world.loop().Destroy(&agent->gameObject());
        world.loop().Destroy(&target->gameObject());
        world.Frame();
    }
}

TEST_F(NavScene, NeverTurnsFasterThanItsRotationSpeed) {
    for (float rotationSpeed : {90.0f, 300.0f, 720.0f}) {
        SCOPED_TRACE(rotationSpeed);
        // Facing +z with the destination behind and to the left: a turn of about 135 degrees.
        Transform* target = Target({4, 0, 4});
        PathAgent* agent = Agent({10, 0, 10}, target, 1.5f, rotationSpeed);
        float previous = Yaw(agent->transform());
        float fastest = 0;
        for (int i = 0; i < 180; ++i) {
            world.Frame();
            const float yaw = Yaw(agent->transform());
            fastest = std::max(fastest, std::abs(DeltaAngle(previous, yaw)) * 60.0f);
            previous = yaw;
        }
        EXPECT_LE(fastest, rotationSpeed * 1.001f);
        EXPECT_GT(fastest, rotationSpeed * 0.95f);  // it did turn at full speed
        // After the turn it faces its motion.
        const Vec3 v = agent->desiredVelocity();
        ASSERT_GT(glm::length(v), 0.1f);
        EXPECT_LT(std::abs(DeltaAngle(Yaw(agent->transform()), glm::degrees(std::atan2(v.x, v.z)))), 1.0f);
        world.loop().Destroy(&agent->gameObject());
        world.loop().Destroy(&target->gameObject());
        world.Frame();
    }
}

TEST_F(NavScene, StandsWhileMaxSpeedIsZero) {
    Transform* target = Target({15, 0, 15});
    PathAgent* agent = Agent({5, 0, 5}, target, 0);
    world.Simulate(2);
    EXPECT_EQ(agent->transform().position(), Vec3(5, 0, 5));
    EXPECT_NEAR(AngleBetween(agent->transform().rotation(), Quat(1, 0, 0, 0)), 0.0f, 1e-3f);
    EXPECT_EQ(agent->desiredVelocity(), Vec3(0));
    EXPECT_FALSE(agent->reachedEndOfPath());

    agent->maxSpeed = 2;
    world.Simulate(0.5);
    EXPECT_GT(Ground(agent->transform().position(), {5, 0, 5}), 0.8f);
    agent->maxSpeed = 0;
    const Vec3 stopped = agent->transform().position();
    world.Simulate(1);
    EXPECT_EQ(agent->transform().position(), stopped);
}

TEST_F(NavScene, UnreachableDestinationLeavesTheAgentAtTheNearestReachableCell) {
    // A closed ring of walls around cells x 14..16, z 9..11.
    Wall({15.5f, 1, 8.5f}, {4.9f, 2, 0.9f});
    Wall({15.5f, 1, 12.5f}, {4.9f, 2, 0.9f});
    Wall({13.5f, 1, 10.5f}, {0.9f, 2, 4.9f});
    Wall({17.5f, 1, 10.5f}, {0.9f, 2, 4.9f});
    Transform* target = Target({14.5f, 0, 10.5f});
    PathAgent* agent = Agent({3, 0, 4}, target, 4);
    // Nearest reachable cell centre to the destination: (12.5, 10.5), 2 m west of it; the next best are 3 m off.
    EXPECT_TRUE(RunUntil(10, [&] { return agent->reachedEndOfPath(); }));
    EXPECT_TRUE(agent->pathPartial());
    world.Simulate(2);  // and it stays there
    EXPECT_LE(Ground(agent->transform().position(), {12.5f, 0, 10.5f}), agent->endReachedDistance + 1e-3f);
    EXPECT_TRUE(agent->reachedEndOfPath());
}

TEST_F(NavScene, NoDestinationMeansNoPathAndNoMotion) {
    PathAgent* agent = Agent({5, 0, 5}, nullptr, 3);
    world.Simulate(1);
    EXPECT_FALSE(agent->hasDestination());
    EXPECT_FALSE(agent->hasPath());
    EXPECT_FALSE(agent->reachedEndOfPath());
    EXPECT_TRUE(std::isinf(agent->remainingDistance()));
    EXPECT_EQ(agent->transform().position(), Vec3(5, 0, 5));

    // A destroyed target reads as none: the walking agent stops where it is.
    Transform* target = Target({15, 0, 5});
    agent->GetComponent<DestinationSetter>()->target = target;
    world.Simulate(0.5);
    EXPECT_TRUE(agent->hasPath());
    world.loop().Destroy(&target->gameObject());
    world.Frame();
    const Vec3 stopped = agent->transform().position();
    world.Simulate(0.5);
    EXPECT_EQ(agent->transform().position(), stopped);
    EXPECT_FALSE(agent->hasDestination());
}

TEST_F(NavScene, RemainingDistanceFollowsThePath) {
    Wall({10, 1, 8}, {1, 2, 16});
    Transform* target = Target({15, 0, 5});
    PathAgent* agent = Agent({5, 0, 5}, target, 0);  // standing: the path is planned but not walked
    world.Frame();
    ASSERT_TRUE(agent->hasPath());
    float along = Ground(agent->transform().position(), agent->corners()[0]);
    for (size_t i = 1; i < agent->corners().size(); ++i) along += Ground(agent->corners()[i - 1], agent->corners()[i]);
    EXPECT_NEAR(agent->remainingDistance(), along, 1e-4f);
    EXPECT_GT(agent->remainingDistance(), 2 * 11.0f);  // up past the wall's end at z = 16 and back down
}

TEST_F(NavScene, PathRequestsBeyondTheFrameBudgetWaitTheirTurn) {
    grid().maxPathsPerFrame = 10;
    Transform* target = Target({18, 0, 18});
    std::vector<PathAgent*> agents;
    for (int i = 0; i < 35; ++i) agents.push_back(Agent({1.0f + (i % 5), 0, 1.0f + (i / 5) * 0.5f}, target, 1));
    std::vector<int> servedAt(agents.size(), -1);
    for (int frame = 0; frame < 5; ++frame) {
        const int64_t before = grid().pathsComputed();
        world.Frame();
        EXPECT_LE(grid().pathsComputed() - before, 10);
        for (size_t i = 0; i < agents.size(); ++i)
            if (servedAt[i] < 0 && agents[i]->hasPath()) servedAt[i] = frame;
    }
    // Four frames serve all 35, first come first served.
    for (size_t i = 0; i < agents.size(); ++i) {
        EXPECT_EQ(servedAt[i], static_cast<int>(i / 10)) << "agent " << i;
    }
    EXPECT_EQ(grid().pendingRequests(), 0u);
}

TEST_F(NavScene, ScanBlocksCellsOfSolidObstacleCollidersOnly) {
    Wall({2.5f, 1, 2.5f}, {0.5f, 2, 0.5f});                   // obstacle: blocks cell (2, 2)
    Wall({5.5f, 1, 2.5f}, {0.5f, 2, 0.5f}, 0);                // other layer: ignored
    Wall({8.5f, 1, 2.5f}, {0.5f, 2, 0.5f})->GetComponent<BoxCollider>()->isTrigger = true;  // trigger: ignored
    Wall({11.5f, 1, 2.5f}, {0.5f, 2, 0.5f})->SetActive(false);                               // inactive: ignored
    Wall({14.5f, 1, 2.5f}, {0.5f, 2, 0.5f})->GetComponent<BoxCollider>()->SetEnabled(false);  // disabled: ignored
    Wall({17.5f, 3.5f, 2.5f}, {0.5f, 1, 0.5f});               // above the scanned slab: ignored
    SceneObject* ball = world.Create("Ball");
    ball->SetLayer(kObstacleLayer);
    ball->transform().SetPosition({2.5f, 0.5f, 10.5f});
    ball->AddComponent<SphereCollider>()->radius = 0.3f;
    // A 1 m cube turned 45 degrees on a cell centre: its diamond reaches 0.707 m along x and z, into the
    // four side cells but not the corner cells, which its bounding box would cover.
    SceneObject* turned = Wall({10.5f, 1, 10.5f}, {1, 2, 1});
    turned->transform().SetEulerAngles({0, 45, 0});
    area->Rescan();
    const GridGraph& g = grid().graph();
    EXPECT_FALSE(g.IsWalkable({2, 2}));
    for (int x : {5, 8, 11, 14, 17}) EXPECT_TRUE(g.IsWalkable({x, 2})) << x;
    EXPECT_FALSE(g.IsWalkable({2, 10}));
    for (GridCell c : {GridCell{10, 10}, GridCell{9, 10}, GridCell{11, 10}, GridCell{10, 9}, GridCell{10, 11}})
        EXPECT_FALSE(g.IsWalkable(c)) << c.x << "," << c.z;
    for (GridCell c : {GridCell{9, 9}, GridCell{11, 11}, GridCell{9, 11}, GridCell{11, 9}})
        EXPECT_TRUE(g.IsWalkable(c)) << c.x << "," << c.z;
    EXPECT_EQ(g.walkableCount(), 400 - 1 - 1 - 5);

    // The agent radius widens every obstacle by that much.
    area->agentRadius = 0.3f;
    area->Rescan();
    const GridGraph& wide = grid().graph();
    EXPECT_FALSE(wide.IsWalkable({3, 2}));  // the 0.5 m box reaches x 2.75; cell 3 widened starts at 2.7
    EXPECT_TRUE(wide.IsWalkable({4, 2}));
    EXPECT_LT(wide.walkableCount(), 400 - 7);
}

TEST_F(NavScene, AreaFromSceneDataScansBeforeTheFirstFrame) {
    world.loop().Destroy(&area->gameObject());
    world.Frame();
    const Result<void> r = world.LoadJson(R"({"objects": [
        {"name": "Nav", "transform": {"position": [100, 0, 0]},
         "components": [{"type": "NavGridArea", "center": [0, 0, 0], "width": 10, "depth": 6, "cellSize": 0.5,
                          "obstacleLayers": ["Obstacle"], "agentRadius": 0}]},
        {"name": "Rock", "layer": 8, "transform": {"position": [100.25, 1, 0.25]},
         "components": [{"type": "BoxCollider", "size": [0.4, 2, 0.4]}]}
    ]})");
    ASSERT_TRUE(r.ok()) << r.Message();
    world.Frame();
    ASSERT_TRUE(grid().hasGraph());
    const GridGraph& g = grid().graph();
    EXPECT_EQ(g.width(), 10);
    EXPECT_EQ(g.depth(), 6);
    EXPECT_FLOAT_EQ(g.minCorner().x, 97.5f);
    EXPECT_FLOAT_EQ(g.minCorner().z, -1.5f);
    EXPECT_EQ(g.walkableCount(), 59);
    EXPECT_FALSE(g.IsWalkable(g.CellAt({100.25f, 0, 0.25f})));
}

// ---- with a rigid body -----------------------------------------------------------------------------

class Pusher : public Component {
    ENGINE_COMPONENT(Pusher, Component)
public:
    Vec3 force{0, 0, 0};
    void OnPhysicsStep() override {
        if (auto* rb = GetComponent<Rigidbody>()) rb->AddForce(force);
    }
};
ENGINE_REGISTER_COMPONENT(Pusher) {}

TEST_F(NavScene, SteersARigidBodyAndForcesFromOtherCodeAddToIt) {
    Transform* target = Target({18, 0, 10});
    PathAgent* agent = Agent({2, 0.5f, 10}, target, 2, 180);
    Rigidbody* rb = agent->gameObject().AddComponent<Rigidbody>();
    rb->freezeRotation = true;
    rb->useGravity = false;
    agent->gameObject().AddComponent<SphereCollider>()->radius = 0.5f;
    Pusher* pusher = agent->gameObject().AddComponent<Pusher>();
    world.Simulate(1);
    // Steered: horizontal velocity is the agent's wish, along +x at full speed.
    EXPECT_NEAR(rb->velocity().x, 2.0f, 0.05f);
    EXPECT_NEAR(rb->velocity().z, 0.0f, 0.05f);
    EXPECT_GT(agent->transform().position().x, 3.5f);
    EXPECT_LT(std::abs(DeltaAngle(Yaw(agent->transform()), 90.0f)), 1.0f);  // turned to +x within 0.5 s

    // A sideways force of 50 N on 1 kg adds 1 m/s in each step on top of the steering.
    pusher->force = {0, 0, 50};
    world.loop().Frame(kStep);
    EXPECT_NEAR(rb->velocity().z, 1.0f, 0.05f);
    EXPECT_NEAR(rb->velocity().x, 2.0f, 0.05f);

    // Standing: horizontal velocity held at zero whatever it had.
    pusher->force = Vec3(0);
    agent->maxSpeed = 0;
    rb->SetVelocity({3, 0, 0});
    world.loop().Frame(kStep);
    EXPECT_NEAR(rb->velocity().x, 0.0f, 1e-3f);
    const Vec3 standing = agent->transform().position();
    world.Simulate(1);
    EXPECT_LT(Ground(agent->transform().position(), standing), 1e-3f);
}

TEST_F(NavScene, RigidBodyAgentTurnsNoFasterThanItsRotationSpeed) {
    Transform* target = Target({10, 0, 2});  // straight behind
    PathAgent* agent = Agent({10.3f, 0.5f, 12}, target, 2, 200);
    Rigidbody* rb = agent->gameObject().AddComponent<Rigidbody>();
    rb->freezeRotation = true;
    rb->useGravity = false;
    agent->gameObject().AddComponent<SphereCollider>()->radius = 0.5f;
    float previous = Yaw(agent->transform());
    float fastest = 0;
    for (int i = 0; i < 120; ++i) {
        world.loop().Frame(kStep);  // one physics step per frame
        const float yaw = Yaw(agent->transform());
        fastest = std::max(fastest, std::abs(DeltaAngle(previous, yaw)) / kStep);
        previous = yaw;
    }
    EXPECT_LE(fastest, 200 * 1.001f);
    EXPECT_GT(fastest, 200 * 0.95f);
    EXPECT_LT(std::abs(DeltaAngle(Yaw(agent->transform()), 180.0f)), 5.0f);
}

}  // namespace
}  // namespace engine
