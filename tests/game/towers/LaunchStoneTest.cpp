// A ranged enemy's thrown stone: what it strikes, what it flies past, and where it ends.
#include <gtest/gtest.h>

#include "TowerScene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/towers/LaunchStone.h"

using namespace towertest;
using engine::Vec3;

namespace {

struct Thrown {
    SceneObject* obj = nullptr;
    game::LaunchStone* stone = nullptr;
    SceneObject* fx = nullptr;
};

Thrown MakeStone(TowerScene& s, Vec3 from) {
    Thrown t;
    // Created inactive, so that the collider, the body and the stone's fields are all in place
    // before the object is switched on.
    t.obj = s.world->Create("LaunchStone", nullptr, false);
    t.obj->transform().SetPosition(from);
    auto* c = t.obj->AddComponent<engine::SphereCollider>();
    // As a trigger with a kinematic body, the stone detects overlaps without being pushed about by
    // physics or gravity.
    c->isTrigger = true;
    c->radius = 0.15f;
    auto* rb = t.obj->AddComponent<engine::Rigidbody>();
    rb->isKinematic = true;
    rb->useGravity = false;
    t.fx = s.world->Create("Burst", &t.obj->transform());
    t.fx->transform().SetLocalPosition(Vec3(0, 0.1f, 0));
    t.stone = t.obj->AddComponent<game::LaunchStone>();
    t.stone->explosionFx = t.fx;
    t.stone->atkdamage = 7;
    t.stone->speed = 8;
    t.stone->g = 0;
    t.stone->height = 1;
    t.obj->SetActive(true);
    return t;
}

}  // namespace

TEST(LaunchStone, StrikesTheCharacterOnceAndGoesBackToItsPool) {
    TowerScene s;
    s.SpawnPlayer(Vec3(0, 0, 4));
    const int hp = s.player->currentHP;
    Thrown t = MakeStone(s, Vec3(0, 1, 0));
    t.stone->Fire(Vec3(0, 1, 4), nullptr);
    // Until also ends when its time limit runs out, so the ASSERT below separates a strike from a
    // stone that met nothing.
    s.Until([&] { return t.stone->isExplosion; }, 3.0);
    ASSERT_TRUE(t.stone->isExplosion);
    EXPECT_LT(s.player->currentHP, hp);
    const int after = s.player->currentHP;
    EXPECT_TRUE(s.Pooled(game::G::THROWSTONEPOOL, t.obj));
    // The burst stays behind in the world, shown, while the stone waits in the pool.
    EXPECT_EQ(t.fx->transform().parent(), nullptr);
    EXPECT_TRUE(t.fx->activeSelf());
    // Half a second more in the pool must not hurt the character again.
    s.world->Simulate(0.5);
    EXPECT_EQ(s.player->currentHP, after);
}

TEST(LaunchStone, HurtsABuiltTowerItStrikes) {
    TowerScene s;
    TowerDesc desc;
    // A tower that needs nothing completes as soon as the character, carrying nothing, stands at
    // it.
    desc.needWood = 0;
    TowerRig r = s.MakeTower(desc, Vec3(0, 0, 5));
    SceneObject* body = s.world->Create("Body", &r.root->transform());
    body->SetTag("Tower");
    auto* box = body->AddComponent<engine::BoxCollider>();
    box->size = Vec3(1.2f, 3, 1.2f);
    box->center = Vec3(0, 1.5f, 0);
    s.Builder(Vec3(0, 0, 5), 0);
    s.world->Frames(3);
    ASSERT_TRUE(r.tower->isBuilding);
    // Moved off the line of flight, so that the stone meets the tower and not the character.
    s.player->transform().SetPosition(Vec3(-6, 0, 0));
    Thrown t = MakeStone(s, Vec3(0, 1, 0));
    t.stone->Fire(Vec3(0, 2, 5), nullptr);
    s.Until([&] { return t.stone->isExplosion; }, 3.0);
    // Full health of 100 less the stone's damage of 7.
    EXPECT_EQ(r.tower->currentHp, 93);
}

TEST(LaunchStone, FliesPastOtherThingsAndEndsInThePoolWhenItMeetsNothing) {
    TowerScene s;
    s.SpawnPlayer(Vec3(8, 0, -8));
    s.ground->SetActive(false);  // nothing to land on
    SceneObject* bush = s.world->Create("Bush");
    bush->SetTag("Wood");
    bush->transform().SetPosition(Vec3(0, 1.3f, 2));
    // The box reaches from z = 1.75 to 2.25 across the path, so a stone seen beyond 2.5 has gone
    // through it.
    bush->AddComponent<engine::BoxCollider>()->size = Vec3(2, 2, 0.5f);
    Thrown t = MakeStone(s, Vec3(0, 1, 0));
    t.stone->Fire(Vec3(0, 0.2f, 4), nullptr);
    bool passed = false;
    // Stops early once the stone is switched off, which is how its return to the pool shows.
    for (int f = 0; f < 180 && t.obj->activeSelf(); ++f) {
        s.world->Frame();
        passed |= t.obj->transform().position().z > 2.5f;
    }
    EXPECT_TRUE(passed);
    EXPECT_FALSE(t.stone->isExplosion);
    EXPECT_TRUE(s.Pooled(game::G::THROWSTONEPOOL, t.obj));
    // Ready for the next throw.
    EXPECT_EQ(t.stone->curIndex, 0);
    EXPECT_EQ(t.stone->speed, 8);
}
