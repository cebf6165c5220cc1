// Crows flying and keeping apart, and the random pick of animation variants.
#include <gtest/gtest.h>

#include <cmath>

#include "SourceDir.h"
#include "engine/anim/Animator.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "game/beasts/CrowAI.h"
#include "game/beasts/RandomAnimation.h"
#include "support/TestWorld.h"

using engine::SceneObject;
using engine::Vec3;
using game::CrowAI;

namespace {

// Checks how a crow moves under its velocity and the push of nearby colliders, and how an
// animation variant is picked on entering a state. The push tests stop the crow, place solids
// around it, run a frame, sync the physics and call CalcForce directly, so the force is read at
// exact distances. Other tests let the simulation run and look at the resulting flight. No beast
// scene is needed, only a bare TestWorld.
CrowAI* MakeCrow(engine::test::TestWorld& w, Vec3 pos) {
    SceneObject* o = w.Create("Crow");
    o->transform().SetPosition(pos);
    return o->AddComponent<CrowAI>();
}

SceneObject* Solid(engine::test::TestWorld& w, Vec3 pos, Vec3 size, engine::Transform* parent = nullptr) {
    SceneObject* o = w.Create("Thing", parent);
    o->transform().SetPosition(pos);
    o->AddComponent<engine::BoxCollider>()->size = size;
    return o;
}

struct PushCase {
    const char* name;
    Vec3 at;
    Vec3 size;
    float push;  ///< expected size of the push, along -x
};
// GoogleTest finds this by argument lookup and prints the case's name in failures instead of its
// raw bytes.
void PrintTo(const PushCase& c, std::ostream* os) { *os << c.name; }

class CrowPush : public ::testing::TestWithParam<PushCase> {};

}  // namespace

TEST(Crow, ALoneCrowFliesOnAlongPlusZAtOneUnitPerSecond) {
    engine::test::TestWorld w;
    CrowAI* crow = MakeCrow(w, Vec3(1, 3, 0));
    w.Simulate(1);
    const Vec3 p = crow->transform().position();
    EXPECT_NEAR(p.z, 1.0f, 0.02f);
    EXPECT_FLOAT_EQ(p.x, 1);
    EXPECT_FLOAT_EQ(p.y, 3);
    EXPECT_EQ(crow->velocity, Vec3(0, 0, 1));
}

TEST_P(CrowPush, AnyColliderWithinThreeUnitsPushesAwayFromItsPosition) {
    const PushCase& c = GetParam();
    engine::test::TestWorld w;
    CrowAI* crow = MakeCrow(w, Vec3(0, 0, 0));
    crow->velocity = Vec3(0, 0, 0);  // hold it where the distances are measured
    Solid(w, c.at, c.size);
    w.Frame();
    // CalcForce finds its neighbours through the physics world, so the colliders must be at their
    // current places there before it is called.
    engine::Physics::SyncTransforms();
    crow->CalcForce();
    // The push is one over the distance: 0.5 away gives 2, and 2 away gives 0.5. It points from
    // the neighbour to the crow, hence the minus for a neighbour on +x.
    EXPECT_NEAR(crow->separationFirce.x, -c.push, 1e-4f);
    EXPECT_NEAR(crow->separationFirce.y, 0, 1e-4f);
    EXPECT_EQ(crow->sumForce, crow->separationFirce);
    ASSERT_EQ(crow->seaprationNeighbors.size(), c.push > 0 ? 1u : 0u);
}

// The wide wall tells centre from surface. It is 3.6 wide around x = 2, so its near face is only
// 0.2 away and would push with 5; measured from its position it pushes with 0.5, like the small
// box there.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CrowPush,
    ::testing::Values(PushCase{"half_a_unit_away_pushes_two", Vec3(0.5f, 0, 0), Vec3(0.2f, 0.2f, 0.2f), 2},
                      PushCase{"two_units_away_pushes_a_half", Vec3(2, 0, 0), Vec3(0.2f, 0.2f, 0.2f), 0.5f},
                      PushCase{"a_wide_wall_pushes_from_its_centre", Vec3(2, 0, 0), Vec3(3.6f, 1, 1), 0.5f},
                      PushCase{"out_of_range_does_nothing", Vec3(4, 0, 0), Vec3(0.2f, 0.2f, 0.2f), 0}),
    [](const ::testing::TestParamInfo<PushCase>& i) { return std::string(i.param.name); });

TEST(Crow, ItsOwnBodyAndANeighbourOnTheSameSpotGiveNoPush) {
    engine::test::TestWorld w;
    CrowAI* crow = MakeCrow(w, Vec3(0, 0, 0));
    crow->velocity = Vec3(0, 0, 0);
    crow->gameObject().AddComponent<engine::SphereCollider>()->radius = 0.3f;
    // At 0.2 away this child would push with 5 if it counted as a neighbour, so a zero force shows
    // that the crow's own hierarchy is left out.
    Solid(w, Vec3(0, 0, 0.2f), Vec3(0.2f, 0.2f, 0.2f), &crow->transform());  // a wing
    // At distance zero there is no direction to push in, and dividing by the length would give
    // NaN.
    Solid(w, Vec3(0, 0, 0), Vec3(0.2f, 0.2f, 0.2f));                          // another bird on top of it
    w.Frame();
    engine::Physics::SyncTransforms();
    crow->CalcForce();
    EXPECT_EQ(crow->separationFirce, Vec3(0, 0, 0));
    EXPECT_FALSE(std::isnan(crow->sumForce.x));
    // A NaN force would spread through the velocity into the position, so the flight is checked
    // after some frames as well.
    w.Simulate(0.5);
    EXPECT_FALSE(std::isnan(crow->transform().position().z));
}

TEST(Crow, ThePushBendsTheFlightOverTime) {
    engine::test::TestWorld w;
    CrowAI* crow = MakeCrow(w, Vec3(0, 0, 0));
    Solid(w, Vec3(1, 0, 0), Vec3(0.2f, 0.2f, 0.2f));
    w.Simulate(0.5);
    // The bound is loose because the push, 1 at the start, fades as the crow flies on and the
    // distance grows.
    EXPECT_LT(crow->velocity.x, -0.2f) << "accelerated away from the neighbour on +x";
    EXPECT_LT(crow->transform().position().x, 0);
}

TEST(RandomAnimation, EnteringItsStateSetsOneVariantTriggerAndNoTagsSetNothing) {
    engine::Resources::SetRoot(std::string(TIMBERHOLD_SOURCE_DIR) + "/assets");
    // Resources cached by an earlier test in the same process could otherwise hide the root just
    // set.
    engine::Resources::ClearCache();
    engine::test::TestWorld w;
    SceneObject* o = w.Create("Model");
    auto* animator = o->AddComponent<engine::Animator>();
    animator->controller = "Animators/Beast";
    w.Frame();
    ASSERT_TRUE(animator->IsInState("Idle"));
    // Unequal booleans mean that exactly one of the two triggers is set, whichever the random pick
    // chose.
    EXPECT_NE(animator->GetTrigger("IdleSniff"), animator->GetTrigger("IdleLook"));
    // Both are cleared so that a trigger seen below could only come from the component without
    // tags.
    animator->ResetTrigger("IdleSniff");
    animator->ResetTrigger("IdleLook");
    auto* none = o->AddComponent<game::RandomAnimation>();
    none->fristName = "Idle";
    none->OnStateEnter(*animator);
    EXPECT_FALSE(animator->GetTrigger("IdleSniff") || animator->GetTrigger("IdleLook"));
}
