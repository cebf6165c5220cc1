/*
 * Checks how the character picks trees and stones to work on, when it lets them go, and what a
 * swing hits. Most tests offer targets by calling FellingTree or MiningStone, or set the target
 * and call Felling or Mining, so that one rule is seen alone. Others let contacts with the attack
 * area make the offers over simulated frames. The last test runs the whole chain, from standing
 * beside a tree to handing over its wood and returning the pieces to their pool.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "game/player/PlayerAnimationEvent.h"
#include "game/player/PlayerControl.h"
#include "game/player/PlayerScene.h"
#include "game/resources/Stone.h"
#include "game/resources/Tree.h"
#include "game/resources/Wood.h"

using engine::SceneObject;
using engine::Vec3;
using game::MaterialUse;
using playertest::PlayerScene;

namespace {

/// A point `distance` from the origin, `degrees` off +z toward +x.
Vec3 Off(float degrees, float distance) {
    // The angle is measured from +z, so the sine goes to x and the cosine to z: Off(90, 1.2) is
    // about (1.2, 0, 0).
    const float r = degrees * 3.14159265f / 180.0f;
    return {distance * std::sin(r), 0, distance * std::cos(r)};
}

}  // namespace

TEST(PlayerActions, TheFartherOfTwoOfferedTreesBecomesTheTarget) {
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    // The distances from the origin are about 4.12 here and exactly 5 for the other tree, so
    // "farther" is clear.
    SceneObject* nearTree = s.Spawn("Items/Tree/TreeHeight", Vec3(4, 0, 1));
    SceneObject* farTree = s.Spawn("Items/Tree/TreeMid", Vec3(-4, 0, 3));
    s.world->Frame();
    p->animationEvent->IsCanAtk = false;  // choosing only, no swing

    p->FellingTree(&nearTree->transform());
    EXPECT_EQ(p->currentTree.Get(), nearTree->GetComponent<game::Tree>());
    p->FellingTree(&farTree->transform());
    EXPECT_EQ(p->currentTree.Get(), farTree->GetComponent<game::Tree>()) << "the farther tree replaces the nearer";
    p->FellingTree(&nearTree->transform());
    EXPECT_EQ(p->currentTree.Get(), farTree->GetComponent<game::Tree>()) << "a nearer tree does not replace it";
    // The last offered tree is recorded even when it is not chosen, so it can differ from the
    // current one.
    EXPECT_EQ(p->lastTree.Get(), &nearTree->transform());
    EXPECT_NEAR(glm::dot(p->transform().forward(), glm::normalize(Vec3(-4, 0, 3))), 1.0f, 1e-4f)
        << "the character faces its current tree";

    p->isReleaseRage = true;
    // A null offer means no tree. During the skill it is ignored; after it, the same call clears
    // the target.
    p->FellingTree(nullptr);
    EXPECT_EQ(p->currentTree.Get(), farTree->GetComponent<game::Tree>()) << "no target changes during the skill";
    p->isReleaseRage = false;
    p->FellingTree(nullptr);
    EXPECT_EQ(p->currentTree.Get(), nullptr);
}

TEST(PlayerActions, ACurrentTreeBlocksMiningAndAFinishedTargetIsDroppedWithinAFifthOfASecond) {
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    SceneObject* tree = s.Spawn("Items/Tree/TreeHeight", Vec3(0, 0, 5));
    SceneObject* rock = s.Spawn("Rocks/Rock3", Vec3(5, 0, 0));
    s.world->Frame();
    auto* ev = p->animationEvent.Get();
    // Turned off while the tree is offered so that no swing starts, then on again: had the stone
    // started a swing, the flag would not still be true.
    p->animationEvent->IsCanAtk = false;
    p->FellingTree(&tree->transform());
    ev->IsCanAtk = true;
    p->MiningStone(&rock->transform());
    EXPECT_EQ(p->currentStone.Get(), rock->GetComponent<game::Stone>()) << "the stone is kept as a target";
    EXPECT_TRUE(ev->IsCanAtk) << "but no mining swing starts while a tree is the target";

    auto* stone = rock->GetComponent<game::Stone>();
    // Set by hand, so only the periodic clean-up can notice it; 0.25 s covers its interval of a
    // fifth of a second.
    stone->isBroken = true;
    s.world->Simulate(0.25);
    EXPECT_EQ(p->currentStone.Get(), nullptr) << "a broken stone is dropped by the clean-up";
    EXPECT_EQ(p->lastStone.Get(), &rock->transform()) << "the last offered object stays";
    EXPECT_NE(p->currentTree.Get(), nullptr);
}

TEST(PlayerActions, AMiningSweepHitsWithinSixtyDegreesOfTheFacingButNotOnTheEdge) {
    struct Case {
        const char* sweep;
        float degrees;
        bool hit;
    };
    // Each limit is tried just inside and exactly on it, because the comparison is strict: 59
    // degrees hits a stone and 60 misses. Trees use a wider sweep with its limit at 90, and
    // negative angles check the other side.
    const Case cases[] = {{"Stone", 59, true}, {"Stone", 60, false}, {"Stone", -59.5f, true}, {"Stone", -60, false},
                          {"Tree", 89, true},  {"Tree", 90, false},  {"Tree", 0, true}};
    for (const Case& c : cases) {
        PlayerScene s;
        auto* p = s.SpawnPlayer();
        // With the area on, contacts could offer the target and start swings, and the counts below
        // would no longer come from the one direct call.
        p->transform().Find("AtkArea")->gameObject().SetActive(false);  // no swings of its own
        const bool tree = std::string(c.sweep) == "Tree";
        SceneObject* target = s.Spawn(tree ? "Items/Tree/TreeHeight" : "Rocks/Rock3", Off(c.degrees, 1.2f));
        s.world->Frame();
        s.world->Simulate(0.6);  // trees grow first
        p->animationEvent->IsCanAtk = false;
        // Facing +z again, the direction Off measures from, so that the case's angle is the angle
        // to the facing.
        p->transform().SetEulerAngles(Vec3(0, 0, 0));
        if (tree) {
            p->currentTree = target->GetComponent<game::Tree>();
            p->Felling();
            // A tree counts down from 3 segments while a stone counts its hits up from 0, so one
            // hit gives 2 here and 1 there.
            EXPECT_EQ(target->GetComponent<game::Tree>()->trunkCount, c.hit ? 2 : 3) << c.sweep << " " << c.degrees;
        } else {
            p->currentStone = target->GetComponent<game::Stone>();
            p->Mining();
            EXPECT_EQ(target->GetComponent<game::Stone>()->currentMini, c.hit ? 1 : 0) << c.sweep << " " << c.degrees;
        }
    }
}

TEST(PlayerActions, TargetsOfferedThroughTheAreaAreReleasedHalfASecondAfterTheLastOffer) {
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    SceneObject* rock = s.Spawn("Rocks/Rock3", Vec3(0, 0, 1.2f));
    s.world->Frames(3);
    EXPECT_EQ(p->currentStone.Get(), rock->GetComponent<game::Stone>()) << "offered while standing";

    // Gone without a leaving contact: only the time-out releases it.
    rock->SetActive(false);
    // 0.4 s is still inside the half second since the last offer; the next step brings the total
    // to 0.6 s and passes it.
    s.world->Simulate(0.4);
    EXPECT_NE(p->currentStone.Get(), nullptr);
    s.world->Simulate(0.2);
    EXPECT_EQ(p->currentStone.Get(), nullptr);
    // The time-out clears the last offered stone too, unlike the clean-up of a broken stone, which
    // leaves it set.
    EXPECT_EQ(p->lastStone.Get(), nullptr);
}

TEST(PlayerActions, WalkingPastATreeOffersNothing) {
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    s.Spawn("Items/Tree/TreeHeight", Vec3(0, 0, 3));
    // Full strength with a zero direction walks straight on, so the character counts as moving for
    // the whole run.
    s.Joystick(1, engine::Vec2(0, 0));
    s.world->Simulate(0.6);
    EXPECT_FALSE(p->isStopMoveAtk);
    EXPECT_EQ(p->currentTree.Get(), nullptr) << "trees are worked only while standing";
}

// The whole path of one tree: standing next to it, the character swings by itself, each swing's hit
// frame cuts a segment, the wood flies onto its back, and a receiver takes the pieces one by one.
TEST(PlayerActions, StandingNextToATreeFellsItAndCarriesItsWood) {
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    SceneObject* treeObj = s.Spawn("Items/Tree/TreeHeight", Vec3(0, 0, 1.3f));
    auto* tree = treeObj->GetComponent<game::Tree>();
    s.world->Frames(5);
    EXPECT_EQ(p->currentTree.Get(), tree);
    ASSERT_NE(tree->leafMR.Get(), nullptr);
    EXPECT_EQ(tree->leafMR->sharedMaterial(), tree->translucent) << "the crown turns see-through near the character";

    int maxCutsSeen = 0;
    // The frame limit makes a tree that is not felled fail the assertion below instead of looping
    // for ever.
    for (int i = 0; i < 60 * 4 && !tree->isDestory; ++i) {
        s.world->Frame();
        maxCutsSeen = 3 - tree->trunkCount;
    }
    ASSERT_TRUE(tree->isDestory) << "three swings fell it; cuts seen " << maxCutsSeen;
    s.world->Frame();
    EXPECT_EQ(p->currentTree.Get(), nullptr);

    s.world->Simulate(3);
    // The yield is only checked as a range, so the count is read once here and the later checks
    // compare with it.
    const size_t carried = p->woodList.size();
    EXPECT_GE(carried, 3u) << "at least one piece per cut reached the back";
    EXPECT_LE(carried, 12u);
    EXPECT_EQ(s.woodText->text, std::to_string(carried));
    std::vector<game::Wood*> loose;
    s.world->loop().FindObjectsOfType(loose);
    // Wood on the back is found by this search as well, so equal numbers mean that no piece lies
    // elsewhere in the scene.
    EXPECT_EQ(loose.size(), carried) << "nothing is left lying on the ground";
    EXPECT_FALSE(treeObj->activeSelf()) << "the felled tree shrank away";

    // The loop below hands over one piece every 0.125 s and ends when ReduceWood returns false on
    // an empty back. The 2 s after it let the last pieces arrive before the pool is counted.
    SceneObject* receiver = s.Marker("Receiver", Vec3(4, 0, 0));
    while (p->ReduceWood(&receiver->transform(), MaterialUse::Build)) s.world->Simulate(0.125);
    s.world->Simulate(2);
    EXPECT_EQ(s.woodText->text, "0");
    EXPECT_TRUE(p->itemsCollect.empty());
    // The sizes match only if the queue was empty when the hand-over began, so the pool must not
    // hold spare pieces by then.
    EXPECT_EQ(static_cast<size_t>(s.Pool(game::G::PICKWOODPOOL)->objQueue.size()), carried)
        << "every piece handed over went back to the pool of the back stack";
}
