/*
 * Checks how wood and stone are stacked on the character's back and handed over again. Pieces go
 * into slots, each slot holds one kind, and the slots stand in columns behind each other. The
 * tests add and remove pieces through PlayerControl, then read the slot list, the slot positions,
 * the counters on screen and the floating numbers. Slot order matters throughout, because a slot's
 * place in the list decides its position.
 */
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "game/player/PlayerControl.h"
#include "game/player/PlayerScene.h"
#include "game/resources/Wood.h"

using engine::SceneObject;
using engine::Transform;
using engine::Vec3;
using game::MaterialUse;
using playertest::PlayerScene;

namespace {

// A failed ASSERT returns from this helper only; the calling test goes on with its next check.
void ExpectAt(const Transform* t, Vec3 local, const std::string& what) {
    ASSERT_NE(t, nullptr) << what;
    EXPECT_NEAR(t->localPosition().x, local.x, 1e-5f) << what;
    EXPECT_NEAR(t->localPosition().y, local.y, 1e-5f) << what;
    EXPECT_NEAR(t->localPosition().z, local.z, 1e-5f) << what;
}

/// What each slot holds, in slot order: "w" or "s" per slot.
std::string SlotKinds(const game::PlayerControl& p) {
    // The kind is read from the first child alone, and a piece without a Wood component counts as
    // stone. A slot that is gone or empty gives "-", so a slot that should have been closed shows
    // up in the string.
    std::string out;
    for (const auto& slot : p.itemsCollect) {
        Transform* t = slot.Get();
        if (!t || t->childCount() == 0) {
            out += "-";
            continue;
        }
        out += t->GetChild(0)->gameObject().GetComponent<game::Wood>() ? "w" : "s";
    }
    return out;
}

}  // namespace

TEST(CarriedStack, ThreePiecesASlotInColumnsOfSix) {
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    for (int i = 0; i < 24; ++i) p->AddWood(nullptr);
    // 24 pieces at three a slot fill exactly 8 slots: one full column of six and two slots of the
    // next.
    ASSERT_EQ(p->itemsCollect.size(), 8u);
    for (const auto& slot : p->itemsCollect) {
        EXPECT_EQ(slot->childCount(), 3);
        EXPECT_EQ(slot->gameObject().name(), "collect");
        EXPECT_EQ(slot->parent(), p->collectWood.Get());
    }
    ExpectAt(p->itemsCollect[0].Get(), Vec3(0, 0, 0), "slot 0");
    // Slots rise by 0.18 each, so slot 5 is at 5 * 0.18 = 0.9.
    ExpectAt(p->itemsCollect[5].Get(), Vec3(0, 0.9f, 0), "slot 5");
    // Slot 6 starts the second column: 6 / 6 = 1 column back gives z = -0.325, and 6 % 6 = 0 puts
    // it at the bottom.
    ExpectAt(p->itemsCollect[6].Get(), Vec3(0, 0, -0.325f), "slot 6");
    ExpectAt(p->itemsCollect[7].Get(), Vec3(0, 0.18f, -0.325f), "slot 7");
    // The height comes from the slot alone; pieces do not add an offset of their own.
    ExpectAt(p->woodList.back().Get(), Vec3(0, 0, 0), "a piece sits at its slot's origin");
    EXPECT_EQ(s.woodText->text, "24");
    EXPECT_EQ(p->woodCount, 24);
}

TEST(CarriedStack, AfterThe41stPieceSlotsTakeFiveEvenWhenTheCountFallsAgain) {
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    SceneObject* tower = s.world->Create("Tower");
    for (int i = 0; i < 40; ++i) p->AddWood(nullptr);
    // 40 pieces is the last total at which a slot still takes three.
    EXPECT_EQ(p->woodCollect, 3);
    p->AddStone(nullptr);
    EXPECT_EQ(p->woodCollect, 5) << "41 pieces of wood and stone together";
    // Ten pieces leave, so 31 remain, well under the limit, yet the larger slot size stays.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(p->ReduceWood(&tower->transform(), MaterialUse::Build));
    EXPECT_EQ(p->woodCollect, 5);
    const size_t slots = p->itemsCollect.size();
    // The stone slot already holds one piece, so four more bring it to five without a new slot.
    for (int i = 0; i < 4; ++i) p->AddStone(nullptr);
    EXPECT_EQ(p->curStoneParent->childCount(), 5) << "the stone slot grows to five";
    EXPECT_EQ(p->itemsCollect.size(), slots);
    p->AddStone(nullptr);
    EXPECT_EQ(p->itemsCollect.size(), slots + 1) << "the sixth stone opens one new slot";
}

TEST(CarriedStack, WoodStoneWoodMakesThreeSlotsOfTheirKinds) {
    {
        PlayerScene s;
        auto* p = s.SpawnPlayer();
        p->AddWood(nullptr);
        p->AddStone(nullptr);
        p->AddWood(nullptr);
        ASSERT_EQ(p->itemsCollect.size(), 2u) << "a wood slot not yet full takes the next wood, whatever came between";
        EXPECT_EQ(SlotKinds(*p), "ws");
    }
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    for (int i = 0; i < 3; ++i) p->AddWood(nullptr);
    p->AddStone(nullptr);
    for (int i = 0; i < 3; ++i) p->AddWood(nullptr);
    // The first three pieces fill slot 0, so the fourth wood cannot join it and opens slot 2
    // behind the stone.
    EXPECT_EQ(SlotKinds(*p), "wsw");
    ExpectAt(p->itemsCollect[2].Get(), Vec3(0, 0.36f, 0), "slot 2");
    EXPECT_EQ(s.stoneText->text, "1");
    EXPECT_EQ(s.woodText->text, "6");
}

TEST(CarriedStack, HandingOverClosesEmptiedSlotsAndMovesLaterOnesBack) {
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    SceneObject* tower = s.world->Create("Tower");
    for (int i = 0; i < 3; ++i) p->AddWood(nullptr);  // slot 0: wood, full
    p->AddStone(nullptr);                              // slot 1: stone
    for (int i = 0; i < 2; ++i) p->AddWood(nullptr);  // slot 2: wood, being filled
    for (int i = 0; i < 2; ++i) p->AddStone(nullptr);  // slot 1 fills up
    p->AddStone(nullptr);                              // slot 3: stone
    // Slot 1 takes 1 + 2 = 3 stones and is full, which is why the fourth stone opens slot 3.
    ASSERT_EQ(SlotKinds(*p), "wsws");
    // Kept to show that closing a gap moves the same slot object and does not build a new one.
    Transform* slot3 = p->itemsCollect[3].Get();

    // The wood slot being filled empties: it closes and the stone slot after it moves down one place.
    EXPECT_TRUE(p->ReduceWood(&tower->transform(), MaterialUse::Build));
    // Wood is taken from the slot being filled, which holds two pieces, so the second hand-over
    // empties it. Slot 0 keeps its three.
    EXPECT_TRUE(p->ReduceWood(&tower->transform(), MaterialUse::Build));
    EXPECT_EQ(SlotKinds(*p), "wss");
    EXPECT_FALSE(p->curWoodParent);
    EXPECT_EQ(p->itemsCollect[2].Get(), slot3);
    // Its index falls from 3 to 2, so its height falls from 0.54 to 0.36.
    ExpectAt(slot3, Vec3(0, 0.36f, 0), "the later slot closed the gap");
    EXPECT_EQ(s.woodText->text, "3");

    // The next wood opens a new slot at the end rather than refilling the old one.
    p->AddWood(nullptr);
    EXPECT_EQ(SlotKinds(*p), "wssw");
    ExpectAt(p->itemsCollect[3].Get(), Vec3(0, 0.54f, 0), "new slot at the end");
    EXPECT_EQ(p->itemsCollect[0]->childCount(), 3);
}

TEST(CarriedStack, HandOverRulesDuringTheSkillAndAfterTheEnd) {
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    SceneObject* tower = s.world->Create("Tower");
    // The test is "at least this many", so asking for zero succeeds even with nothing carried.
    EXPECT_TRUE(p->IsExistWood(0));
    EXPECT_FALSE(p->ReduceWood(&tower->transform(), MaterialUse::Repair)) << "nothing carried";
    p->AddWood(nullptr);
    p->AddWood(nullptr);
    p->AddStone(nullptr);
    EXPECT_TRUE(p->IsExistWood(2));
    EXPECT_FALSE(p->IsExistWood(3));
    EXPECT_TRUE(p->IsExistStone(1));

    // The flag is set by hand, so the hand-over rule is tested without running the skill. Building
    // is refused while it is set, and a refused call must leave the lists as they were.
    p->isReleaseRage = true;
    EXPECT_FALSE(p->ReduceWood(&tower->transform(), MaterialUse::Build));
    EXPECT_FALSE(p->ReduceStone(&tower->transform(), MaterialUse::Build));
    EXPECT_EQ(p->woodList.size(), 2u);
    EXPECT_TRUE(p->ReduceWood(&tower->transform(), MaterialUse::Repair)) << "repair goes on during the skill";
    EXPECT_EQ(p->woodList.size(), 1u);
    p->isReleaseRage = false;

    // Once the level is over the use no longer matters: repair is refused as well, and the last
    // wood and the stone stay on the back.
    p->Over();
    EXPECT_FALSE(p->ReduceWood(&tower->transform(), MaterialUse::Build));
    EXPECT_FALSE(p->ReduceStone(&tower->transform(), MaterialUse::Repair));
    EXPECT_EQ(p->woodList.size(), 1u);
    EXPECT_EQ(p->stoneList.size(), 1u);
}

TEST(CarriedStack, PiecesInWithinATenthOfASecondShowOneNumberAndEachPieceOutItsOwn) {
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    SceneObject* tower = s.world->Create("Tower");
    s.ClearNumbers();
    for (int i = 0; i < 5; ++i) p->AddWood(nullptr);
    EXPECT_TRUE(s.Numbers().empty()) << "nothing until the window closes";
    // Incoming pieces are summed until 0.1 s has passed, so 0.15 s is enough for the single "+5".
    // Pieces going out are not summed and show at once.
    s.world->Simulate(0.15);
    auto shown = s.Numbers();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "+5");

    s.ClearNumbers();
    for (int i = 0; i < 3; ++i) p->ReduceWood(&tower->transform(), MaterialUse::Build);
    shown = s.Numbers();
    ASSERT_EQ(shown.size(), 3u);
    for (const auto& n : shown) EXPECT_EQ(n.text, "-1");
}

TEST(CarriedStack, ACoinAddsTwoMoneyAndShowsPlusTwoInYellow) {
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    // The balance is global and other tests may have changed it, so only the difference is
    // checked.
    const int before = game::G::dc.GetMoney();
    s.ClearNumbers();
    p->PickCoin();
    EXPECT_EQ(game::G::dc.GetMoney(), before + 2);
    auto shown = s.Numbers();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "+2");
    EXPECT_NEAR(shown[0].color.g, 235.0f / 255.0f, 1e-5f);
    EXPECT_NEAR(shown[0].color.b, 4.0f / 255.0f, 1e-5f);
    EXPECT_TRUE(p->pickCoinFx->activeSelf());
    // The pick-up effect switches itself off, and must have done so by 0.85 s.
    s.world->Simulate(0.85);
    EXPECT_FALSE(p->pickCoinFx->activeSelf());
}
