/*
 * Takes dropped resources through their whole life: out of a pool, first contact, a short wait,
 * the flight to a target, the credit and the way back to the pool. Drop supplies an item as it
 * lies after its fall, and the tests then let the character touch it or start the flight with
 * PickedUp or ForcePickUp. Progress is read from the item's flags, from m_bStart over m_bIsActive
 * to m_bIsPickedUp, with m_bIsPickedDown for pieces handed to a receiver. The bounce and the
 * material change at the end stand apart from this cycle.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "game/flow/G.h"
#include "game/player/PlayerScene.h"
#include "game/resources/Coin.h"
#include "game/resources/DropStone.h"
#include "game/resources/Heath.h"
#include "game/resources/ItemDrop.h"
#include "game/resources/ItemMaterialChange.h"
#include "game/resources/Wood.h"

using engine::SceneObject;
using engine::Vec3;
using game::DropItemBase;
using game::MaterialUse;
using playertest::PlayerScene;

namespace {

/// An item from its pool at `pos`, its behaviour switched on as after its fall.
DropItemBase* Drop(const std::string& pool, Vec3 pos) {
    // Lifetime 0 keeps the pool from taking the item back on its own, so a return seen by a test
    // comes from the item itself.
    SceneObject* o = game::ObjectPoolManager::instance().GetGameObject(pool, pos, Vec3(0, 0, 0), 0);
    EXPECT_NE(o, nullptr) << pool;
    if (!o) return nullptr;
    auto* item = o->GetComponent<DropItemBase>();
    item->SetEnabled(true);
    return item;
}

}  // namespace

TEST(DropItem, NotCollectableWithinAThirdOfASecondOfItsFirstContactButTakenOnALaterStay) {
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    // About 1.3 from the character, near enough to touch the pickup volume without any movement.
    DropItemBase* stone = Drop(game::G::STONEPOOL, Vec3(1.2f, 0, 0.5f));
    s.world->Frames(2);
    EXPECT_TRUE(stone->m_bStart) << "touched the character's pickup volume at once";
    // Two frames and 0.2 s make 0.23 s, still under a third of a second. The next 0.15 s bring it
    // to 0.38 s. The item never leaves the volume in between, so it has to be taken on a stay and
    // not on a new entry.
    s.world->Simulate(0.2);
    EXPECT_FALSE(stone->m_bIsPickedUp) << "not collectable yet";
    EXPECT_NEAR(glm::length(stone->transform().position() - Vec3(1.2f, 0, 0.5f)), 0, 1e-5f);
    s.world->Simulate(0.15);
    EXPECT_TRUE(stone->m_bIsPickedUp) << "taken on a stay once collectable";
    // Off during the flight, and on again once the item is back in its pool; otherwise its next
    // use could not be touched.
    EXPECT_FALSE(stone->GetComponent<engine::Collider>()->enabled());
    s.world->Simulate(0.5);
    EXPECT_EQ(p->stoneList.size(), 1u);
    EXPECT_EQ(s.stoneText->text, "1");
    EXPECT_TRUE(s.Pooled(game::G::STONEPOOL, &stone->gameObject()));
    EXPECT_FALSE(stone->gameObject().activeSelf());
    EXPECT_FALSE(stone->m_bStart) << "reset for its next use";
    EXPECT_TRUE(stone->GetComponent<engine::Collider>()->enabled());
}

TEST(DropItem, NothingIsPickedUpOnceTheCharacterIsOver) {
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    p->Over();
    DropItemBase* stone = Drop(game::G::STONEPOOL, Vec3(1.2f, 0, 0.5f));
    s.world->Simulate(1);
    // Shows that the wait is over, so it is the character's state and not the timer that prevents
    // the pickup.
    EXPECT_TRUE(stone->m_bIsActive) << "collectable";
    EXPECT_FALSE(stone->m_bIsPickedUp);
    EXPECT_TRUE(p->stoneList.empty());
}

TEST(DropItem, PickedUpTwiceFliesOnceToTheFirstTarget) {
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    // Far outside the character's pickup volume, so only the calls made here can start a flight.
    DropItemBase* coin = Drop(game::G::COINPOOL, Vec3(12, 0, 0));
    EXPECT_EQ(coin->gameObject().tag(), "Coin");
    coin->PickedUp(p->woodFlyPos.Get());
    EXPECT_FALSE(coin->m_bIsPickedUp) << "not before its first contact";
    s.world->Simulate(0.4);  // lying on the ground
    ASSERT_TRUE(coin->m_bIsActive);
    // On the opposite side of the character, so a coin that changed its target would fly away from
    // it.
    SceneObject* elsewhere = s.Marker("Elsewhere", Vec3(-12, 0, 0));
    const int money = game::G::dc.GetMoney();
    // Clears earlier numbers, so that the one counted after the landing belongs to this coin.
    s.ClearNumbers();
    coin->PickedUp(p->woodFlyPos.Get());
    coin->PickedUp(&elsewhere->transform());
    EXPECT_EQ(coin->m_tTarget.Get(), p->woodFlyPos.Get());
    // Stops on the frame of the credit, while its floating number is still on screen. The limit is
    // 180 frames, 3 s.
    for (int i = 0; i < 180 && game::G::dc.GetMoney() == money; ++i) s.world->Frame();
    EXPECT_EQ(game::G::dc.GetMoney(), money + 2);
    ASSERT_EQ(s.Numbers().size(), 1u);
    EXPECT_EQ(s.Numbers()[0].text, "+2");
    s.world->Simulate(2);
    EXPECT_EQ(game::G::dc.GetMoney(), money + 2) << "credited once";
    // A second landing would have paid twice or queued the coin twice.
    EXPECT_EQ(s.PooledCount(game::G::COINPOOL, &coin->gameObject()), 1);
}

TEST(DropItem, EachKindFliesAtItsSpeedAndIsCreditedOnArrival) {
    struct Case {
        std::string pool;
        float speed;
    };
    const Case cases[] = {{game::G::HEATHPOOL, 16}, {game::G::COINPOOL, 8}, {game::G::STONEPOOL, 16},
                          {"WoodPool_TreeMidWood", 8}};
    for (const Case& c : cases) {
        PlayerScene s;
        auto* p = s.SpawnPlayer();
        // Leaves room for the healing to show: 100 + 83 = 183. At full health the gain would be
        // cut off.
        p->currentHP = 100;
        const int money = game::G::dc.GetMoney();
        DropItemBase* item = Drop(c.pool, Vec3(0, 1, 9.5f));
        s.world->Frame();
        // Forced: the level's end gathers everything left, collectable or not.
        item->ForcePickUp(p->woodFlyPos.Get());
        s.world->Simulate(0.25);
        // The flight starts 10 away from the fly point, 9.5 in front of the character and 0.5
        // behind. What is left of that gives the way covered: after 0.25 s, 4 at speed 16 and 2 at
        // speed 8.
        const float travelled = 9.5f + 0.5f - glm::length(p->woodFlyPos->position() - item->transform().position());
        EXPECT_NEAR(travelled, c.speed * 0.25f, 0.02f) << c.pool;
        // At speed 8 the 10 units take 1.25 s, so 1.75 s in all is enough for the slow kinds too.
        s.world->Simulate(1.5);
        // Each row also checks the other three credits, so an item that paid into the wrong
        // account would fail.
        EXPECT_EQ(p->currentHP, c.pool == game::G::HEATHPOOL ? 183 : 100) << c.pool;
        EXPECT_EQ(game::G::dc.GetMoney(), money + (c.pool == game::G::COINPOOL ? 2 : 0)) << c.pool;
        EXPECT_EQ(p->stoneList.size(), c.pool == game::G::STONEPOOL ? 1u : 0u) << c.pool;
        EXPECT_EQ(p->woodList.size(), c.pool == "WoodPool_TreeMidWood" ? 1u : 0u) << c.pool;
        EXPECT_TRUE(s.Pooled(c.pool, &item->gameObject())) << c.pool << " goes back to its own pool";
    }
}

TEST(DropItem, AFullStackUsesTheDropUpWithoutCountingIt) {
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    // 999 is the most the stack holds. The pieces are added without a source item, so no flight is
    // needed to fill it.
    for (int i = 0; i < 999; ++i) p->AddWood(nullptr);
    ASSERT_EQ(p->woodList.size(), 999u);
    // Kept to show that the refused piece does not open a new slot either.
    const size_t slots = p->itemsCollect.size();
    DropItemBase* wood = Drop("WoodPool_TreeHeightWood", Vec3(0, 0, 6));
    s.world->Frame();
    wood->ForcePickUp(p->woodFlyPos.Get());
    s.world->Simulate(1.5);
    EXPECT_EQ(p->woodList.size(), 999u);
    EXPECT_EQ(p->itemsCollect.size(), slots);
    EXPECT_EQ(s.woodText->text, "999");
    EXPECT_TRUE(s.Pooled("WoodPool_TreeHeightWood", &wood->gameObject())) << "the refused drop still goes home";
}

TEST(DropItem, CarriedPiecesHandedOverHopSpinFlyAndEndInTheirPools) {
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    // Off to the side on x, so that a piece drifting towards it during the hop would show in that
    // coordinate.
    SceneObject* tower = s.Marker("Tower", Vec3(6, 0, 0));
    p->AddWood(nullptr);
    p->AddStone(nullptr);
    auto* wood = p->woodList.back()->gameObject().GetComponent<game::Wood>();
    auto* stone = p->stoneList.back()->gameObject().GetComponent<game::DropStone>();
    ASSERT_NE(wood, nullptr);
    ASSERT_NE(stone, nullptr);
    s.world->Frame();

    ASSERT_TRUE(p->ReduceWood(&tower->transform(), MaterialUse::Build));
    EXPECT_EQ(wood->transform().parent(), &tower->transform()) << "kept in place under the receiver";
    const float startX = wood->transform().position().x;
    // The hop ends between 0.1 and 0.25 s after the handover. Only then is m_bIsPickedDown set and
    // the flight to the receiver begun.
    s.world->Simulate(0.1);
    EXPECT_FALSE(wood->m_bIsPickedDown) << "still hopping up";
    EXPECT_NEAR(wood->transform().position().x, startX, 1e-4f) << "the hop is straight up";
    s.world->Simulate(0.15);
    ASSERT_TRUE(wood->m_bIsPickedDown);
    // One and a half times the pickup speed of wood, 8. Stone goes from 16 to 24 in the same way.
    EXPECT_NEAR(wood->currentSpeed, 12.0f, 1e-5f);
    s.world->Simulate(1.5);
    EXPECT_TRUE(s.Pooled(game::G::PICKWOODPOOL, &wood->gameObject())) << "back to the pool of the back stack";
    // Carried wood and dropped wood come from different pools. A piece returned to the wrong one
    // would be handed out later as the other kind.
    EXPECT_FALSE(s.Pooled("WoodPool_TreeHeightWood", &wood->gameObject()));
    EXPECT_EQ(wood->poolName, game::G::PICKWOODPOOL);

    ASSERT_TRUE(p->ReduceStone(&tower->transform(), MaterialUse::Build));
    s.world->Simulate(0.3);
    EXPECT_NEAR(stone->currentSpeed, 24.0f, 1e-5f);
    s.world->Simulate(1.5);
    EXPECT_TRUE(s.Pooled(game::G::STONEPOOL, &stone->gameObject()));
    EXPECT_EQ(p->woodList.size() + p->stoneList.size(), 0u);
}

TEST(DropItem, AFlightWhoseTargetVanishedWaitsAndSaysSo) {
    PlayerScene s;
    DropItemBase* heath = Drop(game::G::HEATHPOOL, Vec3(3, 0, 3));
    SceneObject* target = s.Marker("Target", Vec3(0, 0, 0));
    s.world->Frame();
    heath->ForcePickUp(&target->transform());
    s.world->Frame();
    engine::Destroy(target);
    s.world->Frame();
    const Vec3 here = heath->transform().position();
    // Counted after the frame in which the target went, so the three frames that follow have to
    // add one error each.
    const int errors = engine::Log::ErrorCount();
    s.world->Frames(3);
    EXPECT_EQ(engine::Log::ErrorCount(), errors + 3);
    EXPECT_EQ(engine::Log::LastProblem().find("FlyTarget is null, m_bIsPickedUp : True  m_bIsPickedDown  False") !=
                  std::string::npos,
              true)
        << engine::Log::LastProblem();
    // Compared exactly: the item must not move at all without a target.
    EXPECT_EQ(heath->transform().position(), here);
}

TEST(DropItem, ABounceRisesTwoInHalfASecondAndRestsAfterThreeHops) {
    // At 100 fps the times below fall on whole frames, 0.5 s being 50 of them.
    PlayerScene s(100);
    SceneObject* o = s.Marker("Bounce", Vec3(1, 0.5f, 1));
    o->AddComponent<game::ItemDrop>();
    s.world->Frame();  // starts at home
    s.world->Simulate(0.5);
    // Home is at 0.5 and the first hop adds 2. Coming down takes until 1.0 s, so the second hop,
    // half as high and half as long, has its top at 1.25 s and height 1.5.
    EXPECT_NEAR(o->transform().position().y, 2.5f, 0.01f) << "top of the first hop";
    s.world->Simulate(0.75);
    EXPECT_NEAR(o->transform().position().y, 1.5f, 0.02f) << "top of the second, half as high";
    s.world->Simulate(0.55);  // 1.8 s
    const float rest = o->transform().position().y;
    // The bounce may stop a little off its home height, hence the wide margin. The exact check
    // follows, against the height actually reached.
    EXPECT_NEAR(rest, 0.5f, 0.1f);
    s.world->Simulate(1);
    EXPECT_FLOAT_EQ(o->transform().position().y, rest) << "at rest after three hops";
}

TEST(DropItem, AnObjectShowsItsOtherMaterialWhileTheCharactersBodyOverlapsIt) {
    PlayerScene s;
    s.SpawnPlayer(Vec3(10, 0, 0));
    SceneObject* o = s.Marker("Marker", Vec3(0, 0, 0));
    auto* box = o->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    box->size = Vec3(1, 2, 1);
    auto* r = o->AddComponent<engine::MeshRenderer>();
    auto start = std::make_shared<engine::Material>();
    auto other = std::make_shared<engine::Material>();
    r->SetSharedMaterial(start);
    auto* change = o->AddComponent<game::ItemMaterialChange>();
    change->changeMaterial = other;
    // The character starts 10 away. Each move is followed by a few frames so that the trigger can
    // notice the overlap or its end.
    s.world->Frames(2);
    EXPECT_EQ(r->sharedMaterial(), start);
    s.player->transform().SetPosition(Vec3(0, 0, 0));
    s.world->Frames(3);
    // Compares the shared pointers, so a copy of the material would not pass.
    EXPECT_EQ(r->sharedMaterial(), other);
    s.player->transform().SetPosition(Vec3(10, 0, 0));
    s.world->Frames(3);
    EXPECT_EQ(r->sharedMaterial(), start);
}
