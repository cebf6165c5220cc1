// Building a tower from carried pieces, repairing it, and what damage does to its looks.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "TowerScene.h"
#include "engine/core/MainLoop.h"

using namespace towertest;
using engine::Vec3;

namespace {

struct StageCase {
    const char* name;
    int need;
    int stages;
    std::vector<int> shownAt;  ///< wood delivered when stage i appeared
};

// GoogleTest finds this function by its name and uses it to print the parameter in its messages;
// without it the struct would appear as raw bytes.
void PrintTo(const StageCase& c, std::ostream* os) { *os << c.name; }

class TowerStages : public ::testing::TestWithParam<StageCase> {};

}  // namespace

TEST_P(TowerStages, EachStageAppearsAtItsShareAndTheTowerCompletesWithTheLastPiece) {
    const StageCase& c = GetParam();
    TowerScene s;
    TowerDesc desc;
    desc.needWood = c.need;
    desc.stages = c.stages;
    TowerRig r = s.MakeTower(desc);
    // Three pieces more than needed, so the last check can tell whether the tower took too many.
    s.Builder(Vec3(0, 0, 3), c.need + 3);
    // -1 marks a stage not seen yet, so only the first sighting is recorded.
    std::vector<int> shownAt(static_cast<size_t>(c.stages), -1);
    int completedAt = -1;
    for (int f = 0; f < 60 * 4 && completedAt < 0; ++f) {
        s.world->Frame();
        for (size_t i = 0; i < shownAt.size(); ++i)
            if (shownAt[i] < 0 && r.stages[i]->activeSelf()) shownAt[i] = r.tower->currentWood;
        if (r.tower->isBuilding) completedAt = r.tower->currentWood;
    }
    EXPECT_EQ(shownAt, c.shownAt);
    EXPECT_EQ(completedAt, c.need);
    EXPECT_EQ(Shown(r.stages), c.stages);
    // The character keeps what the tower did not need.
    EXPECT_EQ(static_cast<int>(s.player->woodList.size()), 3);
}

// Ten wood over the two later stages gives a share of 5. Seven over three rounds down to 2, so
// stages appear at 2 and 4 and the last one waits for all 7. One wood over two gives a share of 0,
// yet both later stages wait for that single piece. The case names become part of the test names,
// so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Tower, TowerStages,
    ::testing::Values(StageCase{"TenWoodThreeStages", 10, 3, {0, 5, 10}},
                      StageCase{"SevenWoodFourStagesRoundDown", 7, 4, {0, 2, 4, 7}},
                      StageCase{"OneStageNeedsEveryPiece", 4, 1, {0}},
                      StageCase{"SharesOfNothingStillFinishTheModel", 1, 3, {0, 1, 1}}),
    [](const ::testing::TestParamInfo<StageCase>& i) { return std::string(i.param.name); });

TEST(TowerConstruction, ThreeCarriedWoodGoInWithinHalfASecondAndThePanelShowsTheRestAsMissing) {
    TowerScene s;
    TowerRig r = s.MakeTower(TowerDesc{});
    s.Builder(Vec3(0, 0, 3), 3);
    const double took = s.Until([&] { return r.tower->currentWood == 3; }, 2.0);
    // One piece per 0.125 s of physics steps: 3 pieces in about 0.4 s.
    EXPECT_GT(took, 0.35);
    EXPECT_LT(took, 0.5);
    // Gives the panel time to pick up the new count before its text is read.
    s.world->Frames(2);
    EXPECT_EQ(r.woodText->text, "7");
    EXPECT_EQ(r.woodText->color, r.panel->notEnoughColor);
    EXPECT_FALSE(r.tower->isBuilding);
    EXPECT_TRUE(s.player->woodList.empty());
}

TEST(TowerConstruction, NothingIsTakenFromACharacterOutsideTheTriggerAndStoneGoesInBesideWood) {
    TowerScene s;
    TowerDesc desc;
    desc.needWood = 2;
    desc.needStone = 2;
    TowerRig r = s.MakeTower(desc);
    game::PlayerControl* p = s.Builder(Vec3(6, 0, 3), 2, 2);
    s.world->Simulate(1.0);
    EXPECT_EQ(r.tower->currentWood + r.tower->currentStone, 0);
    // The colour depends on what the character carries, not on where it stands: two of each are
    // enough even from outside the trigger.
    EXPECT_EQ(r.woodText->color, r.panel->enoughColor);
    p->transform().SetPosition(Vec3(0, 0, 3));
    const double took = s.Until([&] { return r.tower->isBuilding; }, 2.0);
    // Both materials in parallel: two steps of 0.14 s, not four.
    EXPECT_GT(took, 0.2);
    EXPECT_LT(took, 0.4);
    EXPECT_EQ(r.stoneText->text, "0");
}

namespace {

/// A finished tower (it needs nothing) with the character at `pos` carrying some pieces.
struct BuiltTower {
    TowerScene s;
    TowerRig r;
    // The description is taken by value, so clearing the building needs leaves the caller's copy
    // and its repair settings alone. A constructor cannot use ASSERT, hence the EXPECT on
    // isBuilding.
    explicit BuiltTower(TowerDesc desc, Vec3 pos = Vec3(6, 0, 3), int wood = 5, int stone = 5) {
        desc.needWood = 0;
        desc.needStone = 0;
        r = s.MakeTower(desc);
        // Built where the character stands, then the character steps away.
        s.Builder(Vec3(0, 0, 3), wood, stone);
        s.world->Frames(3);
        EXPECT_TRUE(r.tower->isBuilding);
        s.player->transform().SetPosition(pos);
        s.world->Frames(2);
    }
};

}  // namespace

TEST(TowerRepair, PiecesAreSpreadOverOneRepairThenTheTowerHeals) {
    TowerDesc desc;
    desc.fixNeedWood = 2;
    desc.fixNeedStone = 1;
    desc.fixSpeed = 1;
    desc.fixHP = 20;
    BuiltTower b(desc);
    game::Tower* t = b.r.tower;
    t->Harm(30);
    EXPECT_EQ(t->currentHp, 70);
    b.s.player->transform().SetPosition(Vec3(0, 0, 3));
    b.s.world->Frames(5);
    EXPECT_TRUE(t->isStartFix);
    // The character may walk off: the repair goes on.
    b.s.player->transform().SetPosition(Vec3(6, 0, 3));
    b.s.ClearNumbers();
    std::map<std::string, double> at;
    const double start = engine::Time::time;
    // Read from the character's stack: the tower's counters reset in the step that completes.
    const size_t wood0 = b.s.player->woodList.size();
    const size_t stone0 = b.s.player->stoneList.size();
    int wood = 0;
    int stone = 0;
    // Ends when the repair completes or after 2 s, so a repair that hangs fails the checks below
    // instead of blocking the run.
    while (engine::Time::time - start < 2.0 && t->isStartFix) {
        b.s.world->Frame();
        const double now = engine::Time::time - start;
        if (static_cast<int>(wood0 - b.s.player->woodList.size()) > wood) at["wood" + std::to_string(++wood)] = now;
        if (static_cast<int>(stone0 - b.s.player->stoneList.size()) > stone) at["stone" + std::to_string(++stone)] = now;
    }
    const double healed = engine::Time::time - start;
    ASSERT_EQ(at.count("wood2"), 1u);
    ASSERT_EQ(at.count("stone1"), 1u);
    // One repair lasts 1 s here, and each material is spread evenly over it: two wood go in at 0.5
    // and 1.0 s, the single stone at 1.0 s, together with the heal.
    EXPECT_NEAR(at["wood1"], 0.5, 0.06);
    EXPECT_NEAR(at["wood2"] - at["wood1"], 0.5, 0.06);
    EXPECT_NEAR(at["stone1"], 1.0, 0.06);
    EXPECT_NEAR(healed, 1.0, 0.06);
    // 100 less 30 damage plus 20 repaired. The stacks fall from 5 to 3 wood and from 5 to 4 stone.
    EXPECT_EQ(t->currentHp, 90);
    EXPECT_EQ(static_cast<int>(b.s.player->woodList.size()), 3);
    EXPECT_EQ(static_cast<int>(b.s.player->stoneList.size()), 4);
    bool shown = false;
    for (const auto& n : b.s.Numbers()) shown |= n.text == "+20" && n.color == engine::Color(0, 1, 0, 1);
    EXPECT_TRUE(shown);
}

TEST(TowerRepair, TheHealIsCappedButTheNumberShowsTheWholeRepair) {
    TowerDesc desc;
    desc.fixNeedWood = 1;
    desc.fixHP = 20;
    BuiltTower b(desc, Vec3(0, 0, 3));
    game::Tower* t = b.r.tower;
    t->Harm(5);
    b.s.ClearNumbers();
    // Harm left 95, so only 5 of the 20 points fit below the maximum of 100.
    b.s.Until([&] { return t->currentHp == t->HP; }, 3.0);
    EXPECT_EQ(t->currentHp, 100);
    bool shown = false;
    for (const auto& n : b.s.Numbers()) shown |= n.text == "+20";
    EXPECT_TRUE(shown);
    // Full again: no further repair starts while the character stays.
    const size_t left = b.s.player->woodList.size();
    b.s.world->Simulate(2.0);
    EXPECT_EQ(b.s.player->woodList.size(), left);
    EXPECT_FALSE(t->isStartFix);
}

TEST(TowerRepair, ACharacterCarryingTooLittleStartsNoRepair) {
    TowerDesc desc;
    desc.fixNeedWood = 3;
    // Two wood carried where three are needed: nothing may be taken in part, and health stays at
    // 100 - 40 = 60.
    BuiltTower b(desc, Vec3(0, 0, 3), 2, 0);
    b.r.tower->Harm(40);
    b.s.world->Simulate(2.0);
    EXPECT_FALSE(b.r.tower->isStartFix);
    EXPECT_EQ(b.s.player->woodList.size(), 2u);
    EXPECT_EQ(b.r.tower->currentHp, 60);
}

TEST(TowerDamage, TheBandsSwapTheLooksAndARepairRaisesTheBlocksAboveToMakeRoom) {
    TowerDesc desc;
    desc.fixNeedWood = 1;
    desc.fixHP = 10;
    BuiltTower b(desc, Vec3(6, 0, 3), 10, 0);
    game::Tower* t = b.r.tower;
    TowerRig& r = b.r;
    ASSERT_EQ(t->parthp, 12);

    // With parthp at 12, one band below 100 ends at 88 and two end at 76. 80 lies between them and
    // damages block 0; 70 lies below both and knocks it out.
    t->Harm(20);  // 80: block 0 damaged, still standing
    EXPECT_FALSE(r.intact[0]->activeSelf());
    EXPECT_TRUE(r.damaged[0]->activeSelf());
    EXPECT_TRUE(r.damage1->activeSelf());
    EXPECT_TRUE(r.blocks[0]->activeSelf());

    t->Harm(10);  // 70: block 0 knocked out, block 1 still intact
    EXPECT_FALSE(r.blocks[0]->activeSelf());
    EXPECT_TRUE(r.intact[1]->activeSelf());
    EXPECT_FALSE(r.damaged[1]->activeSelf());
    // Measured while block 0 is out, so the repair's lift of 0.7 can be told from the height the
    // block had before.
    const float before = r.blocks[2]->transform().localPosition().y;

    b.s.player->transform().SetPosition(Vec3(0, 0, 3));  // repair 10 back to 80
    b.s.Until([&] { return t->currentHp == 80; }, 3.0);
    EXPECT_TRUE(r.blocks[0]->activeSelf());
    EXPECT_TRUE(r.damaged[0]->activeSelf());
    EXPECT_NEAR(r.blocks[2]->transform().localPosition().y - before, 0.7f, 1e-4f);
    EXPECT_NEAR(r.blocks[0]->transform().localPosition().y, 0.0f, 1e-4f);

    // A second pass through the same band does not raise again.
    b.s.player->transform().SetPosition(Vec3(6, 0, 3));
    t->Harm(1);
    // 79 is still in the band between 76 and 88, so the frame gives a second lift the chance to
    // show.
    b.s.world->Frame();
    EXPECT_NEAR(r.blocks[2]->transform().localPosition().y - before, 0.7f, 1e-4f);
}

TEST(TowerDamage, ARepairPastAWholeBandRestoresTheLookButNotTheKnockedOutBlock) {
    TowerDesc desc;
    desc.fixNeedWood = 1;
    desc.fixHP = 20;
    BuiltTower b(desc, Vec3(6, 0, 3), 10, 0);
    game::Tower* t = b.r.tower;
    t->Harm(30);  // 70
    ASSERT_FALSE(b.r.blocks[0]->activeSelf());
    b.s.player->transform().SetPosition(Vec3(0, 0, 3));
    // From 70 straight to 90 skips the band between 76 and 88, where the previous test saw the
    // block return. The intact look comes back, but the block stays out.
    b.s.Until([&] { return t->currentHp == 90; }, 3.0);
    EXPECT_TRUE(b.r.intact[0]->activeSelf());
    EXPECT_FALSE(b.r.damaged[0]->activeSelf());
    EXPECT_FALSE(b.r.damage1->activeSelf());
    EXPECT_FALSE(b.r.blocks[0]->activeSelf());
}

TEST(TowerDamage, TwoHitsInOneFrameStartOneFlashOnThePrivateMaterial) {
    BuiltTower b(TowerDesc{});
    game::Tower* t = b.r.tower;
    engine::Scheduler& routines = b.s.world->loop().scheduler();
    // Other routines may be running already, so flashes are counted relative to this number.
    const size_t idle = routines.runningCount();
    t->Harm(3);
    t->Harm(3);
    EXPECT_EQ(routines.runningCount(), idle + 1);
    b.s.world->Frame();
    t->Harm(3);  // the next frame may overlap
    EXPECT_EQ(routines.runningCount(), idle + 2);
    // The flash changes the material the wall wears, while flashMaterial keeps its value of 0, so
    // the two must be different objects.
    EXPECT_GT(b.r.wall->sharedMaterial()->GetFloat("_FlatRimSize"), 0.2f);
    EXPECT_EQ(t->flashMaterial->GetFloat("_FlatRimSize"), 0.0f);
    b.s.world->Simulate(0.5);
    EXPECT_EQ(b.r.wall->sharedMaterial()->GetFloat("_FlatRimSize"), 0.0f);
    EXPECT_EQ(routines.runningCount(), idle);
    // Damage below 1 still counts as 1.
    EXPECT_EQ(t->currentHp, 91);
    t->Harm(0);
    EXPECT_EQ(t->currentHp, 90);
}

TEST(TowerDamage, HitsBeforeCompletionAreIgnored) {
    TowerScene s;
    TowerRig r = s.MakeTower(TowerDesc{});
    // No character is near and the tower still needs pieces, so it stays unfinished and the hit of
    // 50 must leave its health at 100.
    s.world->Frames(2);
    r.tower->Harm(50);
    EXPECT_EQ(r.tower->currentHp, 100);
    EXPECT_FALSE(r.tower->isDestory);
}
