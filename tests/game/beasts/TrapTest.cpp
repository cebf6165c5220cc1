// Trap nets: placement on the free points, arming by the character, catching and releasing beasts.
#include <gtest/gtest.h>

#include <algorithm>

#include "BeastScene.h"
#include "engine/physics/SphereCollider.h"
#include "game/beasts/TrapNet.h"
#include "game/beasts/TrapSpawner.h"

using namespace beasttest;
using game::TrapNet;
using game::TrapSpawner;

namespace {

// Follows one trap net through placement, arming, catching and escape. TrapRig puts marker points
// and the shipped trap under a root with a spawner, then waits until the trap has settled; the
// spawner's list holds the points still free. Arm walks the character over the trap and away
// again, and beasts are then moved onto it by hand. Each test spawns the character at a far corner
// before building the rig, so that it cannot arm the trap early.
struct TrapRig {
    explicit TrapRig(BeastScene& s, const std::vector<Vec3>& points) {
        SceneObject* root = s.world->Create("Traps");
        spawner = root->AddComponent<TrapSpawner>();
        for (size_t i = 0; i < points.size(); ++i)
            spawner->trapBirthPoint.emplace_back(&s.Marker("Point" + std::to_string(i), points[i], &root->transform())->transform());
        SceneObject* t = engine::Instantiate("Beasts/TrapNet", Vec3(0, 0, -6), engine::Quat(1, 0, 0, 0), &root->transform());
        EXPECT_NE(t, nullptr);
        trap = t ? t->GetComponent<TrapNet>() : nullptr;
        s.world->Simulate(0.6);  // placed and grown
    }
    // Compares positions, not objects, and skips empty references, so points given to a rig have
    // to be clearly apart.
    bool Free(const Vec3& p) const {
        return std::any_of(spawner->trapBirthPoint.begin(), spawner->trapBirthPoint.end(),
                           [&p](const auto& t) { return t && glm::length(t->position() - p) < 1e-4f; });
    }
    float Radius() const { return trap->sphere->radius; }
    TrapSpawner* spawner = nullptr;
    TrapNet* trap = nullptr;
};

// Drops the height, so that only the place on the ground is compared.
Vec3 Ground(const engine::Transform& t) { return Vec3(t.position().x, 0, t.position().z); }

/// Arms the trap with the character's body and takes the character away again.
void Arm(BeastScene& s, TrapNet* trap) {
    // The character has to stay for some frames for the contact to register, then leaves so that
    // it cannot touch the trap during the checks.
    s.MovePlayer(Ground(trap->transform()));
    s.world->Simulate(0.5);
    s.MovePlayer(Vec3(20, 0, 20));
    s.world->Simulate(0.1);
}

}  // namespace

TEST(TrapNet, OneTrapAndOneFreePointMovesBackAndForthAfterEachEscape) {
    BeastScene s;
    s.SpawnPlayer(Vec3(20, 0, 20));
    const Vec3 a(0, 0, 0), b(4, 0, 0);
    TrapRig rig(s, {a, b});
    ASSERT_NE(rig.trap, nullptr);
    EXPECT_LT(glm::length(Ground(rig.trap->transform()) - a), 1e-4f) << "the first placement takes the first point";
    EXPECT_TRUE(rig.Free(b));
    EXPECT_FALSE(rig.Free(a));
    // The trap starts on a with b free. Each escape moves it to the free point and frees the one
    // it left, so the stops are b, a, b and the list stays at one entry.
    for (const Vec3& next : {b, a, b}) {
        rig.trap->BeastEscape();
        s.world->Simulate(1.1);
        EXPECT_LT(glm::length(Ground(rig.trap->transform()) - next), 1e-4f);
        EXPECT_FALSE(rig.Free(next));
        EXPECT_EQ(rig.spawner->trapBirthPoint.size(), 1u);
        // Each new placement must also undo the last round: not armed, collider on, radius back at
        // its starting value.
        EXPECT_FALSE(rig.trap->isStartTrap);
        EXPECT_TRUE(rig.trap->sphere->enabled());
        EXPECT_FLOAT_EQ(rig.Radius(), rig.trap->trapStartRadius);
    }
}

TEST(TrapNet, WithNoFreePointLeftTheTrapIsPlacedAgainAtItsOwnPoint) {
    BeastScene s;
    s.SpawnPlayer(Vec3(20, 0, 20));
    const Vec3 a(2, 0, 1);
    TrapRig rig(s, {a});
    // The trap has taken the only point, which leaves the spawner nothing to offer at the escape.
    EXPECT_TRUE(rig.spawner->trapBirthPoint.empty());
    rig.trap->BeastEscape();
    s.world->Simulate(1.1);
    EXPECT_LT(glm::length(Ground(rig.trap->transform()) - a), 1e-4f);
    EXPECT_TRUE(rig.Free(a)) << "the point it stands on is listed as free";
}

TEST(TrapNet, WalkingOverItTwiceArmsItOnceAndTheNetTakesTheButtonsPlace) {
    BeastScene s;
    s.SpawnPlayer(Vec3(20, 0, 20));
    TrapRig rig(s, {Vec3(0, 0, 0)});
    // Read before arming, because arming doubles it.
    const float start = rig.Radius();
    Arm(s, rig.trap);
    EXPECT_TRUE(rig.trap->isStartTrap);
    EXPECT_FLOAT_EQ(rig.Radius(), start * 2);
    EXPECT_FALSE(rig.trap->btnUp->activeSelf());
    EXPECT_FALSE(rig.trap->btnButtom->activeSelf());
    EXPECT_TRUE(rig.trap->net->activeSelf());
    // A second arming that also doubled the radius would make it four times the start.
    Arm(s, rig.trap);
    EXPECT_FLOAT_EQ(rig.Radius(), start * 2);
}

TEST(TrapNet, AnArmedTrapHoldsTheFirstBeastThatWalksIn) {
    BeastScene s;
    s.SpawnPlayer(Vec3(20, 0, 20));
    TrapRig rig(s, {Vec3(0, 0, 0)});
    // An unarmed trap lets a beast walk over it.
    game::BeastBase* beast = s.SpawnBeast(Vec3(0, 0, 0.3f), {Vec3(0, 0, 0.3f)});
    s.world->Simulate(0.3);
    EXPECT_FALSE(beast->isInTrap);
    // Taken away before arming, so the beast enters an armed trap from outside. From 8 units off
    // it cannot walk back to its route point in the 0.8 s until it is placed again.
    beast->transform().SetPosition(Vec3(-8, 0, 0));
    s.world->Simulate(0.2);
    Arm(s, rig.trap);
    beast->transform().SetPosition(Vec3(0.4f, 0, 0.3f));
    s.world->Simulate(0.2);
    EXPECT_TRUE(beast->isInTrap);
    EXPECT_TRUE(rig.trap->isHolding);
    // With the collider off, no second beast can set off a net that is already in use.
    EXPECT_FALSE(rig.trap->sphere->enabled());
    const Vec3 netAt = Ground(rig.trap->net->transform());
    EXPECT_LT(glm::length(netAt - Ground(beast->transform())), 0.3f) << "the net springs over the beast";
}

TEST(TrapNet, ABeastHeldByAnotherNetWalksThroughAndTheTrapStaysUsable) {
    BeastScene s;
    s.SpawnPlayer(Vec3(20, 0, 20));
    TrapRig rig(s, {Vec3(0, 0, 0)});
    Arm(s, rig.trap);
    game::BeastBase* held = s.SpawnBeast(Vec3(-8, 0, 0), {Vec3(-8, 0, 0)});
    // Caught without any net of its own, so the beast is already held when it reaches this trap.
    held->InTrap(nullptr);
    held->transform().SetPosition(Vec3(0.2f, 0, 0));
    s.world->Simulate(0.3);
    // The held beast must not use the trap up: the collider stays on, the trap stays armed and
    // nothing is marked as held.
    EXPECT_TRUE(rig.trap->sphere->enabled());
    EXPECT_TRUE(rig.trap->isStartTrap);
    EXPECT_FALSE(rig.trap->isHolding);
    // Moved out again so that only the free beast can be the one caught below.
    held->transform().SetPosition(Vec3(-8, 0, 0));
    game::BeastBase* free = s.SpawnBeast(Vec3(-8, 0, 4), {Vec3(-8, 0, 4)});
    s.world->Simulate(0.2);
    free->transform().SetPosition(Vec3(0.3f, 0, 0.3f));
    s.world->Simulate(0.2);
    EXPECT_TRUE(free->isInTrap);
    EXPECT_TRUE(rig.trap->isHolding);
}

TEST(TrapNet, ASpawnerWithoutPointsLeavesTheTrapWhereItStandsAndStillWorking) {
    BeastScene s;
    s.SpawnPlayer(Vec3(20, 0, 20));
    TrapRig rig(s, {});
    EXPECT_EQ(rig.trap->currentPoint.Get(), nullptr);
    EXPECT_EQ(rig.spawner->GetPoint(nullptr), nullptr);
    // (0, 0, -6) is where the rig creates the trap, so with no point to take it has not moved.
    EXPECT_LT(glm::length(Ground(rig.trap->transform()) - Vec3(0, 0, -6)), 1e-4f);
    Arm(s, rig.trap);
    EXPECT_TRUE(rig.trap->isStartTrap);
}
