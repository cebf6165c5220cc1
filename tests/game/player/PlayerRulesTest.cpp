/*
 * Checks the character's arithmetic through static calls, without a scene or a frame loop. Damage,
 * stack slots and the sweep sector are run as tables whose failure message names the row; the rest
 * are single calls with worked values. The last test puts the tag filter of PlayerControl through
 * the same kind of direct calls.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/player/PlayerControl.h"
#include "game/player/PlayerRules.h"

using engine::Vec3;
using game::PlayerRules;

TEST(PlayerRules, DamageIsAttackLessDefenceAtLeastOneAndOneDuringTheSkill) {
    struct Case {
        int atk, def;
        bool skill;
        int expected;
    };
    // Attack 10 against defence 1 gives 9. Attack 0 would give -1 and is raised to 1. With the
    // skill flag set, even attack 100 costs only 1.
    const Case cases[] = {{1, 1, false, 1}, {2, 1, false, 1}, {10, 1, false, 9}, {0, 1, false, 1},
                          {100, 1, true, 1}, {10, 1, true, 1}, {5, 0, false, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(PlayerRules::HarmDamage(c.atk, c.def, c.skill), c.expected)
            << "atk " << c.atk << " def " << c.def << " skill " << c.skill;
}

TEST(PlayerRules, HealingIsAThirdOfTheMaximumAndNeverPassesIt) {
    // 250 / 3 is 83.33, cut to 83. From 200 the sum would be 283, so it stops at 250; from 100 it
    // is 183.
    EXPECT_EQ(PlayerRules::HealAmount(250), 83);
    EXPECT_EQ(PlayerRules::Healed(250, 250), 250);
    EXPECT_EQ(PlayerRules::Healed(200, 250), 250);
    EXPECT_EQ(PlayerRules::Healed(100, 250), 183);
    EXPECT_EQ(PlayerRules::Healed(0, 250), 83);
}

TEST(PlayerRules, SlotsRiseInColumnsOfSixAndEachColumnStandsFurtherBack) {
    struct Case {
        int index;
        Vec3 expected;
    };
    // Index 7 is row 1 (7 % 6) of column 1 (7 / 6): 0.18 up and 0.325 back. Index 13 is row 1 of
    // column 2, so 0.65 back.
    const Case cases[] = {{0, {0, 0, 0}},      {1, {0, 0.18f, 0}},      {5, {0, 0.9f, 0}},
                          {6, {0, 0, -0.325f}}, {7, {0, 0.18f, -0.325f}}, {13, {0, 0.18f, -0.65f}}};
    for (const Case& c : cases) {
        const Vec3 p = PlayerRules::SlotLocalPosition(c.index, 6);
        EXPECT_NEAR(p.x, c.expected.x, 1e-5f) << c.index;
        EXPECT_NEAR(p.y, c.expected.y, 1e-5f) << c.index;
        EXPECT_NEAR(p.z, c.expected.z, 1e-5f) << c.index;
    }
}

TEST(PlayerRules, AMoveStepIsSpeedTimesFrameTimeAlongTheGround) {
    // Normalized, this is about (0.667, 0.333, 0.667). The height is dropped without stretching
    // the rest, so a tilted forward covers less ground: 0.0667 on x, not 0.0707.
    const Vec3 forward = glm::normalize(Vec3(1, 0.5f, 1));
    const Vec3 step = PlayerRules::MoveStep(forward, 5, 0.02f);
    EXPECT_FLOAT_EQ(step.y, 0);
    EXPECT_NEAR(step.x, forward.x * 0.1f, 1e-6f);
    EXPECT_NEAR(step.z, forward.z * 0.1f, 1e-6f);
}

TEST(PlayerRules, TheSweepSectorExcludesItsEdge) {
    const Vec3 facing(0, 0, 1);
    auto at = [](float degrees) {
        const float r = degrees * 3.14159265f / 180.0f;
        return Vec3(1.2f * std::sin(r), 0, 1.2f * std::cos(r));
    };
    struct Case {
        float offset, sector;
        bool inside;
    };
    // The sector is the full angle, half on either side of the facing: 120 admits 59 degrees left
    // or right but not 60.
    const Case cases[] = {{59, 120, true}, {60, 120, false}, {-60, 120, false}, {-59, 120, true},
                          {89, 180, true}, {90, 180, false}, {79, 160, true},   {80, 160, false},
                          {0, 120, true},  {180, 180, false}};
    for (const Case& c : cases)
        EXPECT_EQ(PlayerRules::InSweep(facing, Vec3(0), at(c.offset), c.sector), c.inside)
            << c.offset << " degrees in a sector of " << c.sector;
    EXPECT_TRUE(PlayerRules::InSweep(facing, Vec3(1, 0, 1), Vec3(1, 0, 1), 120)) << "no direction counts as ahead";
}

TEST(PlayerRules, CountsShowPlusForPiecesInAndTheSignForPiecesOut) {
    EXPECT_EQ(PlayerRules::CountText(0), "");
    EXPECT_EQ(PlayerRules::CountText(5), "+5");
    EXPECT_EQ(PlayerRules::CountText(-1), "-1");
}

TEST(PlayerRules, FellingSweepsAcceptEnemiesAndOtherSweepsOnlyTheirOwnTag) {
    using game::PlayerControl;
    EXPECT_TRUE(PlayerControl::IsTagTure("Tree", "Tree"));
    // The first tag belongs to the object met, the second to the sweep.
    EXPECT_TRUE(PlayerControl::IsTagTure("Enermy", "Tree"));
    EXPECT_FALSE(PlayerControl::IsTagTure("Stone", "Tree"));
    EXPECT_TRUE(PlayerControl::IsTagTure("Stone", "Stone"));
    EXPECT_FALSE(PlayerControl::IsTagTure("Tree", "Stone"));
    EXPECT_FALSE(PlayerControl::IsTagTure("Enermy", "Stone"));
    EXPECT_TRUE(PlayerControl::IsTagTure("Enermy", "Enermy"));
}
