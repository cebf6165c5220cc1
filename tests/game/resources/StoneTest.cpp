/*
 * Hits rocks with ReduceHardness and checks the stages they show, the stones they drop, the flash
 * and smoke, and the pickup of pieces on the ground. Each test builds its own PlayerScene, spawns
 * a rock and runs a frame before the first hit. A hit can show the next stage at once, but its
 * drop comes 0.26 s later, so the tests advance simulated time past that delay before they count
 * stones. New drops are found by comparing LooseStones before and after a hit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/physics/Collider.h"
#include "engine/io/Resources.h"
#include "engine/render/Renderer.h"
#include "game/player/PlayerScene.h"
#include "game/resources/DropStone.h"
#include "game/resources/Stone.h"

using engine::SceneObject;
using engine::Vec3;
using playertest::PlayerScene;

namespace {

// Carried stones are included, so a caller that wants only pieces on the ground filters further.
// The set is ordered by address: its first element is an arbitrary stone, not the first one
// dropped.
std::set<SceneObject*> LooseStones(PlayerScene& s) {
    std::vector<game::DropStone*> all;
    s.world->loop().FindObjectsOfType(all);
    std::set<SceneObject*> out;
    for (auto* d : all) out.insert(&d->gameObject());
    return out;
}

/// Stages shown, as a string of 0/1 per stage.
std::string Shown(const game::Stone& rock) {
    std::string out;
    for (const auto& m : rock.modelList) out += m->activeSelf() ? '1' : '0';
    return out;
}

// Degrees in the ground plane from +x towards +z, moved into 0 to 360. A point due south of the
// centre gives -90 from atan2 and is returned as 270.
float AngleFrom(Vec3 centre, Vec3 p) {
    float a = std::atan2(p.z - centre.z, p.x - centre.x) * 180.0f / 3.14159265f;
    return a < 0 ? a + 360 : a;
}

}  // namespace

TEST(Stone, ARockOfThreeStagesBreaksOnTheThirdHitWithADropPerStage) {
    PlayerScene s;
    SceneObject* field = s.Marker("Rocks", Vec3(0, 0, 0));
    auto* rock = s.Spawn("Rocks/Rock3", Vec3(1, 0, 2), &field->transform())->GetComponent<game::Stone>();
    SceneObject* miner = s.Marker("Miner", Vec3(1, 0, 6));  // due north
    s.world->Frame();
    ASSERT_EQ(Shown(*rock), "100");
    ASSERT_EQ(rock->mrds.size(), 3u);

    // No harm, ordinary harm and huge harm: each hit still takes one stage, so the rock needs
    // three hits whatever the amounts.
    const float harms[] = {0, 5, 1e6f};
    size_t lying = 0;
    for (int hit = 0; hit < 3; ++hit) {
        const std::set<SceneObject*> before = LooseStones(s);
        rock->ReduceHardness(harms[hit], &miner->transform());
        EXPECT_EQ(rock->isBroken, false) << "the break comes 0.26 s later";
        s.world->Simulate(0.3);
        std::vector<SceneObject*> added;
        for (SceneObject* o : LooseStones(s))
            if (!before.count(o)) added.push_back(o);
        ASSERT_GE(added.size(), 1u) << "hit " << hit;
        ASSERT_LE(added.size(), 2u);
        EXPECT_EQ(static_cast<int>(added.size()), rock->dropStoneCount);
        lying += added.size();
        // The first stone lands 0.6 out on the far side, within 30 degrees of due south.
        bool onFarSide = false;
        for (SceneObject* o : added) {
            const Vec3 q = o->transform().position();
            EXPECT_NEAR(glm::length(engine::Vec2(q.x - 1, q.z - 2)), 0.6f, 1e-4f);
            const float a = AngleFrom(Vec3(1, 0, 2), q);
            // The miner stands at 90 degrees, so the far side is 270, and a spread of -30 to +29
            // gives 240 to 299. One piece in range is enough, because the set does not tell which
            // piece landed first.
            onFarSide = onFarSide || (a >= 240 - 1e-2f && a <= 299 + 1e-2f);
        }
        EXPECT_TRUE(onFarSide) << "hit " << hit;
    }
    EXPECT_TRUE(rock->isBroken);
    EXPECT_EQ(Shown(*rock), "000");
    EXPECT_FALSE(rock->GetComponent<engine::Collider>()->enabled());
    EXPECT_TRUE(rock->brokenFx->activeSelf());
    EXPECT_EQ(rock->brokenFx->transform().parent(), &field->transform()) << "the break effect outlives the rock";
    EXPECT_TRUE(rock->gameObject().activeSelf());

    // A fourth hit, with half a second for a late drop to show up. The total must stay the sum of
    // the three earlier drops.
    rock->ReduceHardness(5, &miner->transform());
    s.world->Simulate(0.5);
    EXPECT_EQ(LooseStones(s).size(), lying) << "a broken rock ignores hits";
    EXPECT_EQ(rock->currentMini, 3);
}

TEST(Stone, TwoHitsATenthApartHideTheStagesTheyReplacedEachWithItsOwnDrop) {
    PlayerScene s(100);
    auto* rock = s.Spawn("Rocks/Rock4", Vec3(0, 0, 0))->GetComponent<game::Stone>();
    SceneObject* miner = s.Marker("Miner", Vec3(2, 0, 0));
    s.world->Frame();
    auto stones = [&] { return LooseStones(s).size(); };

    // The new stage appears at once, and the one it replaces is hidden 0.26 s later. With hits at
    // 0 and 0.1 s the hides fall due at 0.26 and 0.36 s; the checks at 0.25, 0.27, 0.35 and 0.37 s
    // bracket both.
    rock->ReduceHardness(5, &miner->transform());
    EXPECT_EQ(Shown(*rock), "1100");
    s.world->Simulate(0.1);
    rock->ReduceHardness(5, &miner->transform());
    EXPECT_EQ(Shown(*rock), "1110");
    s.world->Simulate(0.15);  // 0.25 s after the first hit
    EXPECT_EQ(Shown(*rock), "1110");
    EXPECT_EQ(stones(), 0u);
    s.world->Simulate(0.02);  // 0.27
    EXPECT_EQ(Shown(*rock), "0110");
    const size_t firstDrop = stones();
    EXPECT_GE(firstDrop, 1u);
    EXPECT_TRUE(rock->smokeFx->activeSelf());
    s.world->Simulate(0.08);  // 0.35
    EXPECT_EQ(Shown(*rock), "0110");
    s.world->Simulate(0.02);  // 0.37
    EXPECT_EQ(Shown(*rock), "0010") << "only the newest stage stays";
    EXPECT_GT(stones(), firstDrop) << "the second hit drops its own stones";
    EXPECT_FALSE(rock->smokeFx->activeSelf()) << "the puff still showing restarts";
    s.world->Simulate(0.06);  // 0.43
    EXPECT_TRUE(rock->smokeFx->activeSelf());
    s.world->Simulate(0.55);
    EXPECT_FALSE(rock->smokeFx->activeSelf());
    EXPECT_FALSE(rock->isBroken);
}

TEST(Stone, AHitFlashesTheStageWhiteAndBigThenBack) {
    PlayerScene s(100);
    auto* rock = s.Spawn("Rocks/Rock3", Vec3(0, 0, 0))->GetComponent<game::Stone>();
    s.world->Frame();
    engine::Renderer* r = rock->mrds[0].Get();
    const engine::Color start = r->material().GetColor("_ColorDim");
    rock->ReduceHardness(5, nullptr);
    s.world->Frame();
    EXPECT_NEAR(r->material().GetColor("_ColorDim").r, 1.0f, 1e-3f) << "white after 0.02 s";
    EXPECT_NEAR(r->transform().localScale().x, 1.35f, 1e-3f);
    // Partway back, the scale must lie strictly between 1.35 and 1; a jump straight back to normal
    // would fail here.
    s.world->Simulate(0.1);
    EXPECT_GT(r->transform().localScale().x, 1.0f);
    EXPECT_LT(r->transform().localScale().x, 1.35f);
    s.world->Simulate(0.15);
    EXPECT_NEAR(r->material().GetColor("_ColorDim").r, start.r, 1e-4f);
    EXPECT_NEAR(r->material().GetColor("_ColorDim").g, start.g, 1e-4f);
    EXPECT_NEAR(r->transform().localScale().x, 1.0f, 1e-5f);
}

TEST(Stone, StonesLandFlatAndBecomePickupsAfterTheirFall) {
    PlayerScene s;
    auto* rock = s.Spawn("Rocks/Rock3", Vec3(0, 0, 0))->GetComponent<game::Stone>();
    s.world->Frame();
    rock->ReduceHardness(5, nullptr);
    // Just past the 0.26 s delay, the stone exists but is still falling, so its DropStone has to
    // be disabled.
    s.world->Simulate(0.27);
    std::set<SceneObject*> drop = LooseStones(s);
    ASSERT_FALSE(drop.empty());
    SceneObject* stone = *drop.begin();
    EXPECT_EQ(stone->tag(), "Gravel");
    EXPECT_FALSE(stone->GetComponent<game::DropStone>()->enabled());
    s.world->Simulate(0.35);
    EXPECT_TRUE(stone->GetComponent<game::DropStone>()->enabled());
    EXPECT_NEAR(stone->transform().position().y, 0.0f, 1e-4f);
}

// Pieces come back from the pool after a pickup, so a second rock reuses the first one's pieces.
TEST(Stone, PiecesThatSettledAwayFromTheCharacterAreTakenWhenItWalksOverThem) {
    PlayerScene s;
    engine::Resources::SetRoot(std::string(TIMBERHOLD_SOURCE_DIR) + "/assets");
    engine::Resources::ClearCache();
    const Vec3 away(20, 0, 0);
    auto* p = s.SpawnPlayer(away);
    size_t expected = 0;
    for (int round = 0; round < 3; ++round) {
        auto* rock = s.Spawn("Rocks/Rock", Vec3(0, 0, 5.0f * round))->GetComponent<game::Stone>();
        s.world->Frame();
        while (!rock->isBroken) {
            // Hitting until the rock breaks keeps the test independent of its number of stages.
            // The 0.4 s per hit outlasts the delay, so isBroken is up to date when the loop tests
            // it.
            rock->ReduceHardness(5, nullptr);
            s.world->Simulate(0.4);
        }
        s.world->Simulate(3.0);
        std::vector<Vec3> spots;
        // Carried pieces on the character's back are stones too; only those on the ground count.
        for (SceneObject* o : LooseStones(s))
            if (o->activeInHierarchy() && o->GetComponent<engine::Collider>()->enabled())
                spots.push_back(o->transform().position());
        ASSERT_GE(spots.size(), 2u);
        expected += spots.size();
        for (const Vec3& at : spots) {
            // Steps on one spot at a time and leaves again, so each piece has to be taken by a
            // character that arrives after it settled.
            p->transform().SetPosition(Vec3(at.x, 0, at.z));
            s.world->Simulate(0.6);
            p->transform().SetPosition(away);
            s.world->Simulate(0.2);
        }
        EXPECT_EQ(p->stoneList.size(), expected) << "every settled piece is taken, round " << round;
    }
}
