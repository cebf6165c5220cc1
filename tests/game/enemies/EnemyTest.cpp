// One enemy's fight: damage, targets, the attack cycle, drops, separation and the thrown stone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/nav/DestinationSetter.h"
#include "engine/nav/PathAgent.h"
#include "engine/ui/Image.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/enemies/EnemyScene.h"
#include "game/enemies/EnermyAnimationEvent.h"
#include "game/enemies/EnermyRules.h"
#include "game/enemies/Separation.h"
#include "game/hud/BloodValueShow.h"
#include "game/player/PlayerAnimationEvent.h"
#include "game/resources/DropItemBase.h"

using enemytest::EnemyScene;
using enemytest::G;
using enemytest::M;
using enemytest::R;
using engine::SceneObject;
using engine::Vec3;
using game::EnermyBase;
using game::TargetType;

namespace {

/// A level whose spawner at `pos` never releases by itself; enemies are made on demand.
struct Arena {
    EnemyScene s;
    game::EnermySpawner* spawner;
    explicit Arena(Vec3 pos = Vec3(0, 0, 6), uint64_t seed = 1) : s(seed) {
        // The start delay of 1000 s outlasts the runs in these tests, so the enemies present are
        // those a test makes itself. The spawner has to be added before StartLevel, because it
        // starts together with the level.
        spawner = s.AddSpawner(pos, {{M}}, 1000, 5, 1);
        s.StartLevel();
    }
    /// The character stands by without fighting back.
    void Passive() { s.player->isOver = true; }
    EnermyBase* Make(game::EnermyType kind = M) {
        // The new enemy gets one frame before it is returned, so callers see it after its first
        // update. A test that needs several enemies on one spot calls CreateEnermy directly
        // instead, as no frame then runs between them.
        EnermyBase* e = spawner->CreateEnermy(kind);
        s.world->Frame();
        return e;
    }
};

}  // namespace

TEST(EnermyBase, DamageIsAttackLessDefenceButNeverBelowOne) {
    struct Case {
        int atk;
        int lost;
    };
    // With defence 2, an attack of 1 would give -1 and an attack of 2 would give 0, and both are
    // raised to 1; an attack of 10 gives 8. A fresh arena for each case keeps the count of
    // floating numbers at exactly one.
    for (Case c : {Case{1, 1}, Case{2, 1}, Case{10, 8}}) {
        Arena a;
        EnermyBase* gorilla = a.Make(G);  // defence 2, health 40
        a.s.world->Frame();
        gorilla->Harm(c.atk, &a.s.player->transform(), TargetType::Player);
        EXPECT_EQ(gorilla->m_iHP - gorilla->currentHP, c.lost) << "hit for " << c.atk;
        a.s.world->Frame();
        std::vector<game::NumberText*> numbers;
        a.s.world->loop().FindObjectsOfType(numbers);
        ASSERT_EQ(numbers.size(), 1u);
        EXPECT_EQ(numbers[0]->numtext->text, "-" + std::to_string(c.lost));
        EXPECT_EQ(numbers[0]->numtext->color, engine::Color(1, 0, 0, 1));
    }
}

TEST(EnermyBase, TheHealthBarShowsTheFractionLeft) {
    Arena a;
    EnermyBase* monkey = a.Make(M);  // health 15
    monkey->Harm(5, &a.s.player->transform(), TargetType::Player);
    a.s.world->Simulate(1);
    // A hit of 5 leaves 10 of 15 health. The fill is read after a second of play, and a missing
    // image yields -1, which fails the check instead of dereferencing null.
    EXPECT_NEAR(monkey->bloodValue->bloodImg ? monkey->bloodValue->bloodImg->fillAmount : -1, 10.0f / 15.0f, 1e-4f);
}

TEST(EnermyBase, TurnsOnWhoeverHitItLastAndBackToTheCharacterWhenATowerFalls) {
    Arena a;
    a.Passive();
    EnermyBase* e = a.Make(M);
    // The tower is not reported to the level, so it is the hits below that turn the enemy towards
    // it, not a choice of its own.
    game::Tower* tower = a.s.AddTower(Vec3(6, 0, 6), false);
    engine::Transform* t = &tower->transform();
    ASSERT_EQ(e->currentTarget.Get(), &a.s.player->transform());

    // A hit from a tower has to change four things together: the target, its type, the buffered
    // tower and the destination of the path finding. If one lagged behind, the enemy could walk to
    // one thing while striking another.
    e->Harm(1, t, TargetType::Tower);
    EXPECT_EQ(e->currentTarget.Get(), t);
    EXPECT_EQ(e->targetType, TargetType::Tower);
    EXPECT_EQ(e->bufferTowerTarget.Get(), tower);
    EXPECT_EQ(e->enermyAI->target.Get(), t) << "it walks to the tower";
    e->Harm(1, &a.s.player->transform(), TargetType::Player);
    EXPECT_EQ(e->currentTarget.Get(), &a.s.player->transform());
    e->Harm(1, t, TargetType::Tower);
    ASSERT_EQ(e->currentTarget.Get(), t);

    a.s.world->Simulate(0.5);  // the stun passes
    EXPECT_EQ(e->currentTarget.Get(), t) << "a standing tower stays the target";
    tower->Destroy();
    // One frame is all the enemy gets to notice the fall. Nobody hits it in between, so the return
    // to the character comes from its own update.
    a.s.world->Frame();
    EXPECT_EQ(e->currentTarget.Get(), &a.s.player->transform()) << "a fallen tower is dropped the next frame";
    EXPECT_EQ(e->targetType, TargetType::Player);
}

TEST(EnermyBase, MeleeAndRangedEnemiesDamageTheTowerTheyTarget) {
    for (game::EnermyType kind : {M, R}) {
        Arena a(Vec3(0, 0, 12));
        a.Passive();
        game::Tower* tower = a.s.AddTower(Vec3(0, 0, 6));
        EnermyBase* e = a.Make(kind);
        // The ranged enemy picks the listed tower by itself, while the melee one has to be hit by
        // it first. The assertion that follows holds both to the same starting point.
        if (kind == M) e->Harm(1, &tower->transform(), TargetType::Tower);
        ASSERT_EQ(e->bufferTowerTarget.Get(), tower);
        // The run stops on the first frame with damage, so a single blow is measured: 100 - 6 =
        // 94. The same attack costs the character 5, as the later tests show, so a result of 95
        // here would mean a tower was given a defence.
        const double t = a.s.RunUntil([&] { return tower->currentHp < 100; }, 10);
        ASSERT_GE(t, 0) << (kind == M ? "melee" : "ranged");
        EXPECT_EQ(tower->currentHp, 94) << "towers take the whole attack";
        EXPECT_EQ(a.s.player->currentHP, 250);
    }
}

TEST(EnermyBase, TheBlowLandsOnlyIfTheTargetIsStillInReach) {
    for (bool stepAway : {false, true}) {
        Arena a(Vec3(0, 0, 3));
    a.Passive();
        EnermyBase* e = a.Make(M);  // attack 6, starts at 1.0, lands within 1.3
        const double arrived = a.s.RunUntil([&] { return e->status == game::EnermyStatus::Attack; }, 5);
        ASSERT_GE(arrived, 0) << "it reaches the character and attacks";
        // The character is moved after the attack has begun but before the blow. The enemy stands
        // about 1 from the origin, so the gap grows to about 4, well beyond the reach of 1.3.
        if (stepAway) a.s.player->transform().SetPosition(Vec3(0, 0, -3));
        // The wait covers the blow at 0.25 s but ends long before a second attack could start, so
        // the loss is either nothing or one hit of 5.
        a.s.world->Simulate(0.3);  // the clip's blow comes at 0.25 s
        EXPECT_EQ(a.s.player->currentHP, stepAway ? 250 : 245) << (stepAway ? "stepped away" : "stood");
    }
}

TEST(EnermyBase, AnAttackCutShortByRunningStillAllowsTheNextOne) {
    Arena a(Vec3(0, 0, 3));
    a.Passive();
    EnermyBase* e = a.Make(M);
    ASSERT_GE(a.s.RunUntil([&] { return e->status == game::EnermyStatus::Attack; }, 5), 0);
    a.s.world->Frame();
    // The flag is down while an attack runs. Without this check the test could pass without having
    // interrupted anything.
    ASSERT_FALSE(e->animationEvent->IsCanAtk);
    a.s.player->transform().SetPosition(Vec3(0, 0, -4));  // away before AttackEnd
    a.s.world->Frame();
    EXPECT_EQ(e->status, game::EnermyStatus::Walk);
    // The clip is left before its AttackEnd event, so the change to walking has to raise the flag
    // itself. If it stayed down, the enemy would catch up and then stand there without striking.
    EXPECT_TRUE(e->animationEvent->IsCanAtk);
    EXPECT_GE(a.s.RunUntil([&] { return a.s.player->currentHP < 250; }, 8), 0) << "it catches up and hits";
}

TEST(EnermyBase, TheFirstAttackOnArrivalAndTheNextAPauseAfterTheLastEnded) {
    Arena a(Vec3(0, 0, 3));
    a.Passive();
    EnermyBase* e = a.Make(M);  // pause 1 s, clip 0.5 s with AttackEnd at 0.45 s
    std::vector<double> starts;
    for (int i = 0; i < 60 * 5; ++i) {
        const bool before = e->status == game::EnermyStatus::Attack;
        // Range is sampled before the frame and status after it. Out of range before and attacking
        // after means that arrival and attack fall in the same frame, with no pause first.
        const bool inRange = e->InAttackRange();
        a.s.world->Frame();
        if (!before && e->status == game::EnermyStatus::Attack) {
            starts.push_back(i / 60.0);
            if (starts.size() == 1) {
                EXPECT_FALSE(inRange) << "the frame it arrives it attacks";
            }
        }
    }
    ASSERT_GE(starts.size(), 3u);
    // The pause counts from the end of an attack, not from its start: 0.45 s to AttackEnd plus 1 s
    // gives 1.45 s between starts. The tolerance of 0.05 s is three frames at 60 a second.
    EXPECT_NEAR(starts[2] - starts[1], 0.45 + 1.0, 0.05);
}

TEST(EnermyBase, AGoneCharacterTakesNoBlowAndTheEnemyStands) {
    Arena a(Vec3(0, 0, 3));
    EnermyBase* e = a.Make(M);
    // The damage is far above the 250 health, and the last check expects exactly 0, so health must
    // neither go below zero here nor change with the late blow.
    a.s.player->Harm(10000);
    ASSERT_TRUE(a.s.player->isDie);
    a.s.world->Simulate(3);
    EXPECT_EQ(e->aiPath->maxSpeed, 0);
    EXPECT_NE(e->status, game::EnermyStatus::Attack);
    // Calling the blow directly stands in for a clip event that fires after the character has
    // died, which waiting alone would not produce since the enemy no longer attacks.
    e->HarmTarget();  // a late blow from a clip
    EXPECT_EQ(a.s.player->currentHP, 0);
}

TEST(EnermyBase, DropsLieAwayFromTheTargetWithinThirtyDegreesOfOpposite) {
    int dropped = 0;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        Arena a(Vec3(0, 0, 6), seed);
        EnermyBase* e = a.Make(M);
        // The drop direction depends on the target, so it is set explicitly. The character then
        // moves to +x of the enemy, which makes -x, or 180 degrees, the opposite direction.
        e->SetCurrentTarget(&a.s.player->transform(), TargetType::Player);
        a.s.player->transform().SetPosition(Vec3(4, 0, 6));  // straight +x of the enemy
        e->aiPath->maxSpeed = 0;
        // The position is taken before the kill, and no frame runs until the drops are measured,
        // so neither enemy nor drop has moved in between.
        const Vec3 at = e->transform().position();
        a.s.level->isLevelWon = true;  // nothing pulls the drop away
        e->Harm(1000, &a.s.player->transform(), TargetType::Player);
        for (const char* tag : {"Coin", "Heath"}) {
            std::vector<SceneObject*> found;
            a.s.world->loop().FindAllWithTag(tag, found);
            for (SceneObject* d : found) {
                ++dropped;
                const Vec3 p = d->transform().position();
                const Vec3 off = p - at;
                EXPECT_NEAR(std::hypot(off.x, off.z), 0.6f, 1e-3f) << "seed " << seed;
                EXPECT_NEAR(off.y, 0.4f, 1e-3f);
                const float deg = std::atan2(off.z, off.x) * 180.0f / 3.14159265f;
                // Angles from atan2 jump from 180 to -180 exactly at the expected direction.
                // Taking the absolute value first handles both sides alike: 170 and -170 are each
                // 10 degrees off.
                const float fromOpposite = std::fabs(std::fabs(deg) - 180.0f);
                EXPECT_LE(fromOpposite, 30.0f) << "seed " << seed << " at " << deg;
            }
        }
    }
    EXPECT_GT(dropped, 3) << "half the deaths drop a coin";
}

TEST(EnermyBase, DeathReportsOnceStopsAndSinksAway) {
    Arena a;
    EnermyBase* e = a.Make(M);
    e->Harm(1000, &a.s.player->transform(), TargetType::Player);
    // The second hit lands on a dead enemy and must not count as another kill. A double count
    // would upset the level's tally of killed and living enemies.
    e->Harm(1000, &a.s.player->transform(), TargetType::Player);
    EXPECT_EQ(a.s.level->killEnermyCount, 1);
    EXPECT_TRUE(e->rb->isKinematic);
    EXPECT_EQ(e->GetComponent<engine::Collider>()->enabled(), false);
    EXPECT_EQ(a.s.level->AliveEnermyCount(), 0);
    // The body is still there at 2.4 s and gone by 3.4 s, having sunk to a height of -1. The two
    // checks bracket the removal without fixing its exact moment.
    a.s.world->Simulate(2.4);
    EXPECT_TRUE(e->gameObject().activeSelf());
    a.s.world->Simulate(1.0);
    EXPECT_FALSE(e->gameObject().activeSelf());
    EXPECT_NEAR(e->transform().position().y, -1.0f, 1e-3f);
}

TEST(EnermyBase, IsInViewMeansStrictlyInsideTheScreen) {
    Arena a;
    EXPECT_TRUE(EnermyBase::IsInView(Vec3(0, 0, 0)));
    EXPECT_FALSE(EnermyBase::IsInView(Vec3(200, 0, 0)));
    // The camera is at (0, 12, -10), tilted 45 degrees down. Along its view the origin lies about
    // 15.6 ahead, but this point has a depth of about -5.7.
    EXPECT_FALSE(EnermyBase::IsInView(Vec3(0, 0, -30))) << "behind the camera";
}

// ---- the character's side ------------------------------------------------------------------------

TEST(PlayerFights, ASweepHitsAnEnemyWithTwoCollidersOnce) {
    Arena a(Vec3(0, 0, 1));
    a.Passive();
    EnermyBase* e = a.Make(M);
    e->m_fMoveSpeed = 0;
    auto* second = e->gameObject().AddComponent<engine::BoxCollider>();
    second->size = Vec3(0.5f, 0.5f, 0.5f);
    a.s.world->Frame();
    // The target is set and the attack called by hand, so no animation or target search takes
    // part. One hit costs 5; counting each collider would cost 10.
    a.s.player->currentEnermy = e;
    a.s.player->Attack();
    EXPECT_EQ(e->m_iHP - e->currentHP, 5);
}

TEST(PlayerFights, AnEnemyInTheAttackAreaIsFoughtAlsoWhileWalking) {
    for (bool walking : {false, true}) {
        Arena a(Vec3(0, 0, 1));
        EnermyBase* e = a.Make(M);
        e->m_fMoveSpeed = 0;
        a.s.gm->gp = game::GamePhase::Play;
        a.s.gm->m_fRockerValue = walking ? 0.01f : 0;  // barely moving: it stays in reach
        a.s.gm->m_vRockerDirection = engine::Vec2(0, 1);
        // The test has two stages: the character must first pick the enemy as its target within a
        // second, then hurt it within two. It is not made passive here, since it has to act by
        // itself.
        ASSERT_GE(a.s.RunUntil([&] { return a.s.player->currentEnermy.Get() == e; }, 1), 0) << walking;
        EXPECT_GE(a.s.RunUntil([&] { return e->currentHP < e->m_iHP; }, 2), 0) << (walking ? "walking" : "standing");
    }
}

TEST(PlayerFights, ADeadEnemyIsLetGo) {
    Arena a;
    EnermyBase* e = a.Make(M);
    a.s.player->currentEnermy = e;
    e->Harm(1000, &a.s.player->transform(), TargetType::Player);
    // A dead body stays active for more than two seconds, so the character has to let go because
    // of the death and not because the object disappears.
    a.s.world->Simulate(0.3);
    EXPECT_EQ(a.s.player->currentEnermy.Get(), nullptr);
}

// ---- separation ------------------------------------------------------------------------------

TEST(Separation, PushesAwayHarderWhenCloserAndNeverFromTheSameSpot) {
    using game::EnermyRules::SeparationPush;
    // At or almost at the same spot there is no usable direction, so the push is zero. Further out
    // its strength is one over the distance, 0.5 at 2 and 1 at 1, and it is capped by the nearest
    // distance allowed.
    EXPECT_EQ(SeparationPush(Vec3(0, 0, 0)), Vec3(0, 0, 0));
    EXPECT_EQ(SeparationPush(Vec3(0.001f, 0, 0)), Vec3(0, 0, 0));
    EXPECT_NEAR(SeparationPush(Vec3(2, 0, 0)).x, 0.5f, 1e-6f);
    EXPECT_NEAR(SeparationPush(Vec3(0, 0, -1)).z, -1.0f, 1e-6f);
    EXPECT_LE(glm::length(SeparationPush(Vec3(0.05f, 0, 0))), 1.0f / game::EnermyRules::kSeparationNearest + 1e-4f);
}

TEST(Separation, EnemiesAppearingOnOneSpotSpreadWithoutNaN) {
    Arena a(Vec3(0, 0, 10));
    std::vector<EnermyBase*> group;
    // No frame runs between these calls, so all six really share one position, the case where
    // normalising a zero offset would give NaN.
    for (int i = 0; i < 6; ++i) group.push_back(a.spawner->CreateEnermy(M));
    for (EnermyBase* e : group) {
        // Without speed or target, walking cannot account for the spread measured below.
        e->m_fMoveSpeed = 0;
        e->SetCurrentTarget(nullptr, TargetType::Player);
    }
    a.s.world->Simulate(2);
    for (EnermyBase* e : group) {
        const Vec3 p = e->transform().position();
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
        EXPECT_LT(glm::length(p - Vec3(0, 0, 10)), 5.0f) << "not thrown off the map";
        EXPECT_TRUE(std::isfinite(e->GetComponent<game::Separation>()->separationFirce.x));
    }
    float spread = 0;
    for (EnermyBase* e : group) spread = std::max(spread, glm::length(e->transform().position() - Vec3(0, 0, 10)));
    EXPECT_GT(spread, 0.3f) << "they move apart";
}

// ---- the thrown stone ------------------------------------------------------------------------

TEST(EnermyRange, ItsStoneHurtsTheCharacterFromAfarAndGoesBackToItsPool) {
    Arena a(Vec3(0, 0, 7));
    a.Passive();
    EnermyBase* e = a.Make(R);  // throws from 4.5 away, stone 6
    ASSERT_GE(a.s.RunUntil([&] { return a.s.player->currentHP < 250; }, 8), 0) << "a stone strikes";
    // The stone's 6 costs the character 5, so exactly one stone has struck.
    EXPECT_EQ(a.s.player->currentHP, 245);
    EXPECT_GT(game::G::PointXZDistance(e->transform().position(), Vec3(0, 0, 0)), 4.0f) << "thrown from afar";
    a.s.world->Frame();
    game::ObjectPool* pool = game::ObjectPoolManager::instance().FindPool(game::G::THROWSTONEPOOL);
    ASSERT_NE(pool, nullptr);
    // A queue of one shows that the stone was handed back, and handed back once, after the strike.
    EXPECT_EQ(pool->objQueue.size(), 1u);
}
