// A built tower's search, aim and shots, and what its arrows and shells do when they arrive.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "TowerScene.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/enemies/EnermyBase.h"
#include "game/flow/G.h"
#include "game/pools/ObjectPool.h"
#include "game/pools/ObjectPoolManager.h"
#include "game/towers/Arrow.h"
#include "game/towers/MortarShell.h"

using namespace towertest;
using engine::Vec3;

namespace {

/// A standing enemy that takes hits and never moves on its own.
game::EnermyBase* Enemy(TowerScene& s, Vec3 pos, const std::string& name = "Monkey") {
    // Created switched off and switched on last, so its components come to life with the tag, the
    // position and the 1000 hit points already set. The tests count currentHP down from that
    // number.
    SceneObject* o = s.world->Create(name, nullptr, false);
    o->SetTag("Enermy");
    o->transform().SetPosition(pos);
    auto* c = o->AddComponent<engine::SphereCollider>();
    c->radius = 0.3f;
    // A centre 0.3 up with a radius of 0.3 puts the bottom of the sphere exactly at the object's
    // position, so the enemy stands on the ground.
    c->center = Vec3(0, 0.3f, 0);
    auto* rb = o->AddComponent<engine::Rigidbody>();
    // Without gravity or turning it stays where the test put it, even with no ground beneath, so
    // distances can be worked out by hand. A shell can still push it.
    rb->useGravity = false;
    rb->freezeRotation = true;
    auto* e = o->AddComponent<game::EnermyMelee>();
    e->m_iHP = 1000;
    o->SetActive(true);
    return e;
}

/// A marker tagged like an enemy, for searches only.
SceneObject* Blip(TowerScene& s, Vec3 pos) {
    // It carries the tag and a collider but no EnermyBase, so it can be found and has no hit
    // points to lose.
    SceneObject* o = s.world->Create("Blip");
    o->SetTag("Enermy");
    o->transform().SetPosition(pos);
    o->AddComponent<engine::SphereCollider>()->radius = 0.2f;
    return o;
}

/// A finished tower at the origin with a barrel and a shoot point, no animator: it shoots at once.
struct Armed {
    // The scene must be declared before the rig, because the tower in `r` lives in that scene.
    TowerScene s;
    TowerRig r;
    engine::Transform* barrel = nullptr;
    explicit Armed(int tag = 1, int fps = 60) : s(fps) {
        TowerDesc desc;
        // With no wood to bring, a builder standing at the tower for three frames is enough to
        // finish it.
        desc.needWood = 0;
        r = s.MakeTower(desc, Vec3(0, 0, 0));
        r.tower->Tag = tag;
        r.tower->atkRadius = 5;
        r.tower->atkSpeed = 1;
        r.tower->ATK = 5;
        // The shoot point hangs from the barrel, so it turns with it: at rest it is at (0, 3,
        // 0.5), half a unit ahead of the barrel.
        barrel = &s.world->Create("Barrel", &r.root->transform())->transform();
        barrel->SetLocalPosition(Vec3(0, 3, 0));
        r.tower->gunBarrel = barrel;
        SceneObject* point = s.world->Create("ShootPoint", barrel);
        point->transform().SetLocalPosition(Vec3(0, 0, 0.5f));
        r.tower->shootPoint = &point->transform();
        s.Builder(Vec3(0, 0, 0), 0);
        s.world->Frames(3);
        EXPECT_TRUE(r.tower->isBuilding);
        // Moved well away, about 12.7 units from the tower, so the player does not stand among the
        // targets within its radius of 5.
        s.player->transform().SetPosition(Vec3(-9, 0, -9));
        s.UseTowerFixtures();
    }
    // Only arrows in use are listed. One resting in a pool is switched off and not among them, and
    // the pool test depends on this.
    std::vector<game::Arrow*> Arrows() const {
        std::vector<game::Arrow*> all;
        s.world->loop().FindObjectsOfType(all);
        return all;
    }
};

}  // namespace

// With a radius of 5 the candidates lie at 3, 2, 2 and 6. The tree is nearest of all at 0.5 but
// has another tag, so a search that ignored tags would choose it.
TEST(TowerSearch, TheNearestEnemyInRangeIsChosenAndATieKeepsTheFirstFound) {
    Armed a;
    game::Tower* t = a.r.tower;
    Blip(a.s, Vec3(3, 0, 0));
    SceneObject* left = Blip(a.s, Vec3(-2, 0, 0));
    SceneObject* right = Blip(a.s, Vec3(0, 0, 2));
    Blip(a.s, Vec3(0, 0, 6));  // out of range
    SceneObject* tree = a.s.world->Create("Tree");
    tree->SetTag("Tree");
    tree->AddComponent<engine::SphereCollider>()->radius = 0.2f;
    tree->transform().SetPosition(Vec3(0.5f, 0, 0));
    a.s.world->Frame();
    // Whichever of the two equal ones the query gives first is the one to keep.
    std::vector<engine::Collider*> hits;
    // The same centre and radius as the tower's own search, so both see the same hits. The test
    // does not assume which of the two equal ones comes first.
    engine::Physics::OverlapSphere(t->transform().position(), t->atkRadius, hits);
    SceneObject* first = nullptr;
    for (engine::Collider* c : hits)
        if (&c->gameObject() == left || &c->gameObject() == right) {
            first = &c->gameObject();
            break;
        }
    ASSERT_NE(first, nullptr);
    t->SearchEnemy();
    EXPECT_EQ(t->currentTargetEnermy.Get(), &first->transform());
    EXPECT_EQ(t->targerPos, first->transform().position());
    // Gone from range: dropped at the next search.
    left->SetActive(false);
    right->SetActive(false);
    t->SearchEnemy();
    ASSERT_TRUE(t->currentTargetEnermy);
    EXPECT_EQ(t->currentTargetEnermy->position(), Vec3(3, 0, 0));
}

// Shots are expected at about 0.1, 1.1 and 2.1 seconds, so 2.3 seconds hold three and end before a
// fourth. An arrow counts as a shot when it was not in the list one frame earlier.
TEST(TowerFiring, TheFirstShotFollowsTheFirstFindAndThenOnePerSecond) {
    Armed a;
    game::EnermyBase* e = Enemy(a.s, Vec3(0, 0, 4));
    std::vector<double> shots;
    std::set<game::Arrow*> before;
    const double start = engine::Time::time;
    while (engine::Time::time - start < 2.3) {
        a.s.world->Frame();
        const std::vector<game::Arrow*> now = a.Arrows();
        for (game::Arrow* arrow : now)
            if (!before.count(arrow)) {
                shots.push_back(engine::Time::time - start);
                // Under the tower's root, not the turning barrel.
                EXPECT_EQ(arrow->transform().parent(), &a.r.root->transform());
            }
        before = std::set<game::Arrow*>(now.begin(), now.end());
    }
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_LT(shots[0], 0.15);
    EXPECT_NEAR(shots[1] - shots[0], 1.0, 0.05);
    // The allowance of 0.05 is three frames at 60 frames a second.
    EXPECT_NEAR(shots[2] - shots[1], 1.0, 0.05);
    EXPECT_EQ(e->currentHP, 1000 - 5 * 2);  // the third is still in the air
}

TEST(TowerFiring, NoArrowLeavesWithoutATargetAndOneWhoseTargetVanishesIsRemoved) {
    // ShootShell() is called by hand with no target set and must do nothing. Afterwards an enemy
    // at 4.5, just inside the radius, gives the arrow a flight long enough to lose its target
    // halfway.
    Armed a;
    a.r.tower->ShootShell();
    a.s.world->Frame();
    EXPECT_TRUE(a.Arrows().empty());
    game::EnermyBase* e = Enemy(a.s, Vec3(0, 0, 4.5f));
    a.s.Until([&] { return !a.Arrows().empty(); }, 1.0);
    ASSERT_EQ(a.Arrows().size(), 1u);
    e->gameObject().SetActive(false);
    a.s.world->Frames(3);
    EXPECT_TRUE(a.Arrows().empty());
}

// The same arrow object is counted again on each flight: it drops out of the list while it rests
// in the pool, so on its return it is missing from `before`. 3.3 seconds give four shots, of which
// three have landed, leaving 1000 - 15 = 985.
TEST(TowerFiring, WithAnArrowPoolArrowsComeBackAfterTheirFlightAndLeaveAgainLikeNewOnes) {
    Armed a;
    auto* pool = game::ObjectPoolManager::instance().CreateObjectPool<game::ObjectPool>(game::G::ARROWPOOL);
    ASSERT_NE(pool, nullptr);
    pool->SetPrefab(game::Arrow::kTemplate);
    game::EnermyBase* e = Enemy(a.s, Vec3(0, 0, 4));
    std::set<game::Arrow*> seen, before;
    int shots = 0;
    const double start = engine::Time::time;
    while (engine::Time::time - start < 3.3) {
        a.s.world->Frame();
        const std::vector<game::Arrow*> now = a.Arrows();
        for (game::Arrow* arrow : now)
            if (!before.count(arrow)) {
                ++shots;
                seen.insert(arrow);
                const engine::Transform& t = arrow->transform();
                EXPECT_EQ(t.parent(), &a.r.root->transform());
                // Moving between the pool and the tower's root must not leave a changed scale on a
                // reused arrow.
                EXPECT_EQ(t.localScale(), Vec3(1));
            }
        before = std::set<game::Arrow*>(now.begin(), now.end());
    }
    ASSERT_EQ(shots, 4);
    EXPECT_EQ(e->currentHP, 1000 - 5 * 3);
    EXPECT_EQ(seen.size(), 1u) << "one arrow in the air at a time, so one is enough";
    EXPECT_EQ(pool->objQueue.size(), 0u);  // the fourth is flying

    // One whose target vanishes goes back too.
    e->gameObject().SetActive(false);
    a.s.world->Frames(3);
    EXPECT_TRUE(a.Arrows().empty());
    ASSERT_EQ(pool->objQueue.size(), 1u);
    // An arrow waiting in the pool must be switched off, or it would still be seen in the scene.
    EXPECT_FALSE(pool->objQueue.front()->activeSelf());
}

// Headings count from +z toward +x, so a target at (4, 0, 0) is at 90. The barrel starts with a
// tilt of 20 and a yaw of 200, away from all three headings: the yaw must change and the tilt must
// survive.
TEST(TowerFiring, AMortarTurnsOnlyAboutTheVerticalTowardItsTarget) {
    struct Case {
        const char* where;
        Vec3 at;
        float heading;
    };
    for (const Case& c : {Case{"north", Vec3(0, 0, 4), 0}, Case{"east", Vec3(4, 0, 0), 90},
                          Case{"west", Vec3(-4, 0, 0), 270}}) {
        Armed a(2);
        a.barrel->SetLocalEulerAngles(Vec3(20, 200, 0));
        Enemy(a.s, c.at);
        a.s.world->Simulate(0.7);
        const Vec3 e = a.barrel->eulerAngles();
        // Folds the yaw into 0 to 360 before comparing, so -90 counts as 270.
        EXPECT_NEAR(std::fmod(e.y + 360.0f, 360.0f), c.heading, 0.5f) << c.where;
        EXPECT_NEAR(e.x, 20.0f, 0.5f) << c.where;
    }
    // PointToAngle gives 90 for a step straight along the second axis, not the 0 that the headings
    // above give for straight ahead.
    EXPECT_NEAR(game::Tower::PointToAngle(engine::Vec2(0, 0), engine::Vec2(0, 1)), 90.0f, 1e-4f);
}

TEST(TowerFiring, AnArrowHitsWhenItComesWithinATenthOfItsTarget) {
    Armed a(1, 50);  // one physics step per frame
    game::EnermyBase* e = Enemy(a.s, Vec3(3, 0, 3));
    // The enemy is about 4.24 away and would be inside the usual radius of 5, so the tower's own
    // shots would spoil the count.
    a.r.tower->atkRadius = 0.1f;  // this tower stays quiet
    SceneObject* o = a.s.world->Create("Arrow", &a.r.root->transform());
    o->transform().SetPosition(Vec3(3, 0, 3 - 0.13f));
    auto* arrow = o->AddComponent<game::Arrow>();
    arrow->m_fFlySpeed = 1;  // 0.02 per step
    arrow->Shoot(7, &a.r.root->transform(), &e->transform());
    a.s.world->Frame();
    EXPECT_EQ(e->currentHP, 1000);  // 0.11 away
    a.s.world->Frame();
    EXPECT_EQ(e->currentHP, 993);  // 0.09 away: hit
    a.s.world->Frames(5);
    EXPECT_EQ(e->currentHP, 993);
}

// Tag 1 sends arrows and tag 2 shells. The tower is destroyed while the first one is in the air,
// and three more seconds let anything still flying arrive.
TEST(TowerFiring, ProjectilesOfADestroyedTowerDealNothing) {
    for (int tag : {1, 2}) {
        Armed a(tag);
        game::EnermyBase* e = Enemy(a.s, Vec3(0, 0, 4.5f));
        a.s.Until([&] {
            std::vector<game::MortarShell*> shells;
            a.s.world->loop().FindObjectsOfType(shells);
            return !a.Arrows().empty() || !shells.empty();
        }, 1.0);
        a.r.tower->Harm(1000);
        ASSERT_TRUE(a.r.tower->isDestory);
        a.s.world->Simulate(3.0);
        EXPECT_EQ(e->currentHP, 1000) << (tag == 1 ? "arrow" : "shell");
    }
}

namespace {

/// A mortar tower's shell fired from (0, 3, 0) at `target`.
struct Shot {
    // The tower is silenced and a single shell is launched by hand, so all damage seen comes from
    // that shell. If the template cannot be made, `shell` stays null, and each test checks it
    // before use.
    Armed a{2};
    game::MortarShell* shell = nullptr;
    explicit Shot(Vec3 target, Vec3 from = Vec3(0, 3, 0)) {
        a.r.tower->Over();  // no shots of its own
        SceneObject* o = engine::Instantiate("items/MortarShell", &a.r.root->transform());
        EXPECT_NE(o, nullptr);
        if (!o) return;
        // The start must be set before Fire(), as the flight begins where the shell is.
        o->transform().SetPosition(from);
        shell = o->GetComponent<game::MortarShell>();
        shell->Fire(target, &a.r.root->transform());
    }
};

}  // namespace

// Measured from the impact at (4, 0, 0), the enemies stand 0.5, 1.5 and 8 away; the first two lose
// 10 each and the last nothing.
TEST(MortarShell, BurstsOnceOnTheGroundAndHitsEachEnemyInReachOnce) {
    Shot shot(Vec3(4, 0, 0));
    ASSERT_NE(shot.shell, nullptr);
    TowerScene& s = shot.a.s;
    game::EnermyBase* near = Enemy(s, Vec3(4.5f, 0, 0), "Near");
    game::EnermyBase* far = Enemy(s, Vec3(5.5f, 0, 0), "Far");
    game::EnermyBase* away = Enemy(s, Vec3(-4, 0, 0), "Away");
    // A second collider on the near one must not double its damage.
    SceneObject* arm = s.world->Create("Arm", &near->transform());
    // The extra collider carries the enemy tag as well, so the search finds this enemy twice;
    // damage must be counted by enemy and not by collider.
    arm->SetTag("Enermy");
    arm->AddComponent<engine::SphereCollider>()->radius = 0.2f;
    // A second ground piece under the impact touches too.
    SceneObject* slab = s.world->Create("Slab");
    slab->SetTag("Terrain");
    slab->transform().SetPosition(Vec3(4, -0.1f, 0));
    // Its top is at -0.1 + 0.2 = 0.1, just above the impact point, so the shell meets both the
    // slab and the ground.
    slab->AddComponent<engine::BoxCollider>()->size = Vec3(2, 0.4f, 2);
    s.Until([&] { return shot.shell->isExplosion; }, 3.0);
    ASSERT_TRUE(shot.shell->isExplosion);
    // One more second after the burst, so a second burst or a second hit would show in the counts.
    s.world->Simulate(1.0);
    EXPECT_EQ(near->currentHP, 990);
    EXPECT_EQ(far->currentHP, 990);
    EXPECT_EQ(away->currentHP, 1000);
    // Pushed away from the impact, the nearer harder.
    EXPECT_GT(near->transform().position().x, 4.5f);
    EXPECT_GT(far->transform().position().x - 5.5f, 0.0f);
    EXPECT_LT(far->transform().position().x - 5.5f, near->transform().position().x - 4.5f);
    // Tower, impact and enemies all lie on the x axis, so a push straight away from the impact
    // leaves z alone.
    EXPECT_NEAR(near->transform().position().z, 0.0f, 1e-3f);
}

// An enemy exactly on the impact gives no direction to push it, so the line from the tower serves
// instead, here toward +x. If it also stands on the tower's spot, that line has no length either;
// it must stay put with finite coordinates and still take the damage.
TEST(MortarShell, AnEnemyOnTheImpactIsPushedAwayFromTheTowerAndOneOnTheTowersSpotNotAtAll) {
    {
        Shot shot(Vec3(3, 0, 0));
        ASSERT_NE(shot.shell, nullptr);
        game::EnermyBase* e = Enemy(shot.a.s, Vec3(3, 0, 0));
        shot.a.s.Until([&] { return shot.shell->isExplosion; }, 3.0);
        shot.a.s.world->Simulate(0.2);
        EXPECT_GT(e->transform().position().x, 3.05f);
        EXPECT_NEAR(e->transform().position().z, 0.0f, 1e-3f);
    }
    {
        // Fired straight down at the tower's own foot with an enemy standing there.
        Shot shot(Vec3(0, 0, 0), Vec3(0, 3, 0));
        ASSERT_NE(shot.shell, nullptr);
        game::EnermyBase* e = Enemy(shot.a.s, Vec3(0, 0, 0));
        shot.a.s.Until([&] { return shot.shell->isExplosion; }, 3.0);
        ASSERT_TRUE(shot.shell->isExplosion);
        shot.a.s.world->Simulate(0.2);
        const Vec3 p = e->transform().position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
        EXPECT_NEAR(glm::length(Vec3(p.x, 0, p.z)), 0.0f, 1e-3f);
        EXPECT_EQ(e->currentHP, 990);
    }
}

// With the ground switched off there is nothing to touch, so the end of the path itself must set
// off the burst, and the enemy 0.3 away is hit as usual.
TEST(MortarShell, AShellThatMeetsNoGroundBurstsAtItsLastPoint) {
    Shot shot(Vec3(4, 0, 0));
    ASSERT_NE(shot.shell, nullptr);
    shot.a.s.ground->SetActive(false);
    game::EnermyBase* e = Enemy(shot.a.s, Vec3(4.3f, 0, 0));
    shot.a.s.Until([&] { return shot.shell->isExplosion; }, 3.0);
    ASSERT_TRUE(shot.shell->isExplosion);
    EXPECT_LT(glm::length(shot.shell->transform().position() - Vec3(4, 0, 0)), 0.05f);
    EXPECT_EQ(e->currentHP, 990);
}

// There is no enemy, so the tower has no target to turn the barrel toward and the yaw is the one
// set here. The repeated 30 is a step without any turn, after which 120 must still be noticed.
TEST(TowerAim, TheTurntableFollowsTheBarrelsTurnAlsoAfterBothHeldStill) {
    Armed a;
    engine::Transform* base = &a.s.world->Create("Turntable", &a.r.root->transform())->transform();
    base->SetLocalEulerAngles(Vec3(10, 0, 0));
    a.r.tower->towerBase = base;
    for (const float yaw : {30.0f, 30.0f, 120.0f, -45.0f}) {
        a.barrel->SetEulerAngles(Vec3(0, yaw, 0));
        // Still frames in between: a turntable at rest must notice the next turn.
        a.s.world->Frames(4);
        const Vec3 e = base->eulerAngles();
        // The remainder makes equal directions equal numbers: a yaw reported as 315 for -45
        // differs by 360, which becomes 0.
        EXPECT_NEAR(std::remainder(e.y - yaw, 360.0f), 0.0f, 1e-3f) << yaw;
        EXPECT_NEAR(e.x, 10.0f, 1e-3f) << "its own tilt stays";
    }
}
