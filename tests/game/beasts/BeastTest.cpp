// The beast's route, noticing, chase, bites, eating, capture and damage, on the shipped template.
#include <gtest/gtest.h>

#include "BeastScene.h"
#include "engine/ui/Image.h"
#include "game/beasts/BeastAtkArea.h"
#include "game/beasts/ExclamationMark.h"
#include "game/beasts/Patrol.h"

using namespace beasttest;
using game::BeastBase;
using game::BeastStatus;
using game::GamePhase;

namespace {

// Drives one shipped beast through its states and checks its public fields after measured
// stretches of simulated time. Each test builds its own BeastScene, places the character first,
// then the beast with its route, and either waits for the beast to act or calls FindPlayer,
// InTrap, Eat or Harm directly. SpawnBeast already runs a frame, so the phase has to be set before
// it when the first frame matters. The mark helpers read the noticing display, and a missing mark
// or image gives -1, which cannot pass for an empty fill.
float MarkFill(BeastBase* b) {
    engine::Image* fill = b->exclamationMark ? b->exclamationMark->progress.Get() : nullptr;
    return fill ? fill->fillAmount : -1;
}
bool MarkShown(BeastBase* b) { return b->exclamationMark && b->exclamationMark->gameObject().activeInHierarchy(); }

}  // namespace

TEST(BeastRoute, ABirthPointWithoutChildrenKeepsTheBeastAtItsBirthPoint) {
    BeastScene s;
    s.SpawnPlayer(Vec3(15, 0, 15));
    // The only route point is where the beast stands, so it arrives at once and has no other point
    // to go to.
    BeastBase* b = s.SpawnBeast(Vec3(2, 0, 3), {Vec3(2, 0, 3)});
    s.world->Simulate(3);
    EXPECT_EQ(b->currentPathIndex, 0);
    EXPECT_LT(game::G::PointXZDistance(b->transform().position(), Vec3(2, 0, 3)), 0.2f);
    EXPECT_EQ(BeastScene::Destination(b), b->pathList[0].Get());
}

TEST(BeastRoute, ArrivalIsDecidedOnTheGroundPlaneAndTheRouteLoops) {
    BeastScene s;
    s.SpawnPlayer(Vec3(15, 0, 15));
    // The first point hangs 5 above the beast but is within 0.2 on the ground: reached at once.
    BeastBase* b = s.SpawnBeast(Vec3(0, 0, 0), {Vec3(0.1f, 5, 0), Vec3(3, 0, 0)});
    s.world->Frames(2);
    EXPECT_EQ(b->currentPathIndex, 1);
    EXPECT_EQ(BeastScene::Destination(b), b->pathList[1].Get());
    EXPECT_EQ(b->currentStatus, BeastStatus::Walk);
    // Birth point, first child, birth point, ...
    std::vector<int> visits{1};
    // Only changes of index are recorded, so many frames on one leg count once. The legs are about
    // 3 units long, and the expected list means that exactly three arrivals fit into these 300
    // frames, which ties the test to the beast's walking pace.
    for (int i = 0; i < 60 * 5; ++i) {
        s.world->Frame();
        if (b->currentPathIndex != visits.back()) visits.push_back(b->currentPathIndex);
    }
    EXPECT_EQ(visits, (std::vector<int>{1, 0, 1, 0}));
}

TEST(BeastRoute, NothingHappensDuringPrepare) {
    BeastScene s;
    s.SpawnPlayer(Vec3(15, 0, 15));
    // Set before the spawn, because SpawnBeast runs a frame: in the play phase the beast, already
    // standing on its first point, could move on to index 1 before the checks.
    s.gm->gp = GamePhase::Prepare;
    BeastBase* b = s.SpawnBeast(Vec3(0, 0, 0), {Vec3(0, 0, 0), Vec3(3, 0, 0)});
    s.world->Simulate(1);
    EXPECT_EQ(b->currentPathIndex, 0);
    EXPECT_TRUE(b->IsStopUpdate());
    EXPECT_FALSE(b->FindPlayer(s.player));
}

TEST(BeastChase, APatrollingBeastNeverBitesAndHoldsItsRouteWhileTheBodyIsInReach) {
    BeastScene s;
    // Prepare holds the beast on its first point while the bite area registers the body. Otherwise
    // it could set off for the second point before the test proper begins.
    s.gm->gp = GamePhase::Prepare;
    s.SpawnPlayer(Vec3(0, 0, 1.15f));
    BeastBase* b = s.SpawnBeast(Vec3(0, 0, 0), {Vec3(0, 0, 0), Vec3(-4, 0, 0)});
    // The character stands straight ahead, so a visible patrol area could start a chase, and a
    // chasing beast does bite.
    b->patrolArea->Hide();
    s.world->Frames(5);
    ASSERT_TRUE(b->atkArea->isAttack);
    s.gm->gp = GamePhase::Play;
    s.world->Simulate(2);
    // 250 is the character's full health here, so two seconds within reach cost nothing.
    EXPECT_EQ(s.player->currentHP, 250);
    EXPECT_EQ(b->currentPathIndex, 0) << "the beast stood on its point but the body in reach held it";
    s.MovePlayer(Vec3(10, 0, 10));
    s.world->Simulate(0.3);
    EXPECT_FALSE(b->atkArea->isAttack);
    EXPECT_EQ(b->currentPathIndex, 1);
}

TEST(BeastChase, AcceptedNoticingBecomesAChaseAfterOneSecondEvenOutOfSight) {
    BeastScene s;
    s.SpawnPlayer(Vec3(0, 0, 3));
    BeastBase* b = s.SpawnBeast(Vec3(0, 0, 0), {Vec3(0, 0, 0)});
    // Reported by hand, so the noticing starts at a known moment instead of whenever the sight
    // cone next looks.
    ASSERT_TRUE(b->FindPlayer(s.player));
    EXPECT_FALSE(b->FindPlayer(s.player)) << "a second sighting while noticing is ignored";
    EXPECT_EQ(BeastScene::Speed(b), 0);
    EXPECT_TRUE(MarkShown(b));
    s.MovePlayer(Vec3(-12, 0, -12));  // gone from the cone at once
    s.world->Simulate(0.5);
    EXPECT_TRUE(b->isSense);
    // The fill follows the share of the one-second noticing that has passed: 0.5 s gives about
    // 0.5.
    EXPECT_NEAR(MarkFill(b), 0.5f, 0.05f);
    // Brings the total to 1.05 s, just past the full second, with a little room for frame
    // rounding.
    s.world->Simulate(0.55);
    EXPECT_TRUE(b->isFind);
    EXPECT_FALSE(b->isSense);
    EXPECT_FALSE(MarkShown(b));
    EXPECT_EQ(BeastScene::Destination(b), &s.player->transform());
    EXPECT_FLOAT_EQ(BeastScene::Speed(b), b->moveSpeed);
    EXPECT_EQ(b->currentStatus, BeastStatus::Walk);
}

TEST(BeastChase, AChasingBeastBitesTheCharacterInReachThroughItsDamageRule) {
    BeastScene s;
    s.SpawnPlayer(Vec3(0, 0, 1.3f));
    BeastBase* b = s.SpawnBeast(Vec3(0, 0, 0), {Vec3(0, 0, 0)});
    ASSERT_TRUE(b->FindPlayer(s.player));
    // About one second goes on noticing, which leaves roughly three for biting.
    s.world->Simulate(4);
    ASSERT_TRUE(b->isFind);
    const int lost = 250 - s.player->currentHP;
    EXPECT_GE(lost, 8) << "several bites in three seconds of reach";
    // Every bite must cost the same amount, so the loss is a whole multiple of it. With a defence
    // of 2 a bite costs 5 - 2 = 3, and the smallest loss that passes both checks is 9.
    EXPECT_EQ(lost % game::BeastBase::HarmDamage(5, s.player->currentDEF), 0);
}

TEST(BeastChase, TheBeastStandsByTheDeadAndEatsTheCorpseOnceItWalkedUp) {
    BeastScene s;
    s.SpawnPlayer(Vec3(0, 0, 1.3f));
    BeastBase* b = s.SpawnBeast(Vec3(0, 0, 0), {Vec3(0, 0, 0)});
    // So little health that the first bites kill, which leaves the loop time to watch the body
    // become a corpse.
    s.player->currentHP = 4;
    ASSERT_TRUE(b->FindPlayer(s.player));
    bool sawStandingBy = false;
    // Gives up after 600 frames, so a beast that never kills fails the assertion below instead of
    // hanging the test.
    for (int i = 0; i < 600 && !s.player->isCorpse; ++i) {
        s.world->Frame();
        if (s.player->isDie && !s.player->isCorpse) {
            // Each frame asks to walk, and the after-frame step stands it down again.
            sawStandingBy = true;
            EXPECT_EQ(BeastScene::Speed(b), 0);
            EXPECT_EQ(b->currentStatus, BeastStatus::Idle);
            EXPECT_FALSE(b->isOver);
        }
    }
    ASSERT_TRUE(s.player->isCorpse);
    // Without this the checks inside the loop could pass by never having run.
    EXPECT_TRUE(sawStandingBy);
    s.world->Simulate(3);
    EXPECT_TRUE(b->isOver);
    EXPECT_EQ(b->currentStatus, BeastStatus::Eat);
    EXPECT_EQ(BeastScene::Speed(b), 0);
    EXPECT_TRUE(b->IsStopUpdate());
}

TEST(BeastChase, EatingNeedsTheSpeedRestoredFirst) {
    BeastScene s;
    s.SpawnPlayer(Vec3(15, 0, 15));
    BeastBase* b = s.SpawnBeast(Vec3(0, 0, 0), {Vec3(0, 0, 0)});
    // Zero is the speed of a beast standing by the dead. Eat refuses in that state, so the meal
    // can only begin once the beast is moving again.
    b->aiPath->maxSpeed = 0;
    b->Eat();
    EXPECT_FALSE(b->isOver);
    b->aiPath->maxSpeed = 2;
    b->Eat();
    EXPECT_TRUE(b->isOver);
    EXPECT_EQ(b->currentStatus, BeastStatus::Eat);
}

TEST(BeastTrap, ACaughtBeastResumesTowardThePointItWasHeadingForAndNoticesAfresh) {
    BeastScene s;
    s.SpawnPlayer(Vec3(-10, 0, -10));
    BeastBase* b = s.SpawnBeast(Vec3(0, 0, 0), {Vec3(0, 0, 0), Vec3(6, 0, 0)});
    s.world->Simulate(0.5);
    ASSERT_EQ(b->currentPathIndex, 1);
    // Kept for comparison after the escape, because the capture clears the agent's destination.
    engine::Transform* heading = BeastScene::Destination(b);
    ASSERT_TRUE(b->FindPlayer(s.player));
    s.world->Simulate(0.5);
    b->InTrap(nullptr);
    EXPECT_TRUE(b->isInTrap);
    EXPECT_FALSE(b->isSense);
    EXPECT_EQ(b->findTimer, 0) << "noticing cut short starts over after the escape";
    EXPECT_FALSE(MarkShown(b));
    EXPECT_EQ(BeastScene::Destination(b), nullptr);
    // The Die status also serves for a caught beast; it is no death, since the same beast walks
    // again below.
    EXPECT_EQ(b->currentStatus, BeastStatus::Die);
    EXPECT_FALSE(b->patrolArea->gameObject().activeSelf());
    EXPECT_FALSE(b->FindPlayer(s.player));
    // The two steps bracket the ten-second hold: still caught after 9.9 s, free by 10.1 s.
    s.world->Simulate(9.9);
    EXPECT_TRUE(b->isInTrap);
    s.world->Simulate(0.2);
    EXPECT_FALSE(b->isInTrap);
    EXPECT_EQ(BeastScene::Destination(b), heading);
    EXPECT_EQ(b->currentStatus, BeastStatus::Walk);
    EXPECT_FLOAT_EQ(BeastScene::Speed(b), b->moveSpeed);
    EXPECT_TRUE(b->patrolArea->gameObject().activeSelf());
    ASSERT_TRUE(b->FindPlayer(s.player));
    s.world->Simulate(0.3);
    // Had the half second from before the capture been kept, the fill would be near 0.8 instead of
    // 0.3.
    EXPECT_NEAR(MarkFill(b), 0.3f, 0.05f);
}

TEST(BeastHarm, DamageIsAtLeastOneAndTheDeadIgnoreHarm) {
    struct Case {
        int atk, def, damage;
    };
    // Damage is attack minus defence, raised to at least 1: 5 against 2 gives 3, while 2 against 2
    // (0) and 1 against 2 (-1) both give 1.
    for (const Case c : {Case{5, 2, 3}, Case{2, 2, 1}, Case{1, 2, 1}, Case{40, 2, 38}})
        EXPECT_EQ(BeastBase::HarmDamage(c.atk, c.def), c.damage) << c.atk << " against " << c.def;
    BeastScene s;
    s.SpawnPlayer(Vec3(15, 0, 15));
    BeastBase* b = s.SpawnBeast(Vec3(0, 0, 0), {Vec3(0, 0, 0)});
    b->Harm(1);
    EXPECT_EQ(b->currentHP, 99);
    b->Harm(200);
    EXPECT_TRUE(b->isDie);
    EXPECT_TRUE(b->isOver);
    EXPECT_EQ(b->currentStatus, BeastStatus::Die);
    // The health left after the killing blow is read rather than assumed; what counts is that
    // later harm leaves it alone.
    const int hp = b->currentHP;
    b->Harm(50);
    EXPECT_EQ(b->currentHP, hp);
    EXPECT_FALSE(b->patrolArea->gameObject().activeSelf());
}
