/*
 * Tests the character's area skill at three levels: the timing of its repeated hits, the pure push
 * calculation, and a single area hit on real colliders. The scenes are opened but the level is not
 * started, so the enemies are placed by hand. Both skill scenes go through the same helper for
 * known damage, radius and rate, which lets health lost be turned into a number of hits. Timing is
 * driven in frames of one physics step each, while the area hit is called directly and checked
 * before another frame runs.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EnemyScene.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/player/UltimateSkill.h"

using engine::SceneObject;
using engine::Vec3;
using enemytest::EnemyScene;
using game::UltimateSkill;

namespace {

/// An enemy standing at `pos` that will not die of the skill's hits; its path agent held still.
game::EnermyBase* Target(EnemyScene& s, Vec3 pos) {
    SceneObject* o = engine::Instantiate("Enermys/EnermyMeleeMonKey", pos, engine::Quat(1, 0, 0, 0));
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    auto* e = o->GetComponent<game::EnermyBase>();
    s.world->Frame();
    e->currentHP = e->m_iHP = 100000;
    return e;
}

UltimateSkill* Skill(EnemyScene& s, float atkSpeed) {
    UltimateSkill* skill = s.player->skill.Get();
    EXPECT_NE(skill, nullptr);
    skill->atkSpeed = atkSpeed;
    // Each hit takes the full 7 from this enemy, so dividing the lost health by 7 gives the number
    // of hits.
    skill->atk = 7;
    skill->areaRadius = 3;
    return skill;
}

}  // namespace

TEST(SkillArea, HitsComeAtTheRateOfAtkSpeedAndTheFirstAtTheNextPhysicsStep) {
    EnemyScene s;
    (void)s.Open();
    game::EnermyBase* e = Target(s, Vec3(1, 0, 0));
    ASSERT_NE(e, nullptr);
    UltimateSkill* skill = Skill(s, 2);
    const int full = e->currentHP;
    skill->StartSkill();
    // Physics steps of 0.02 s, stepped one frame of 0.02 s at a time.
    auto hits = [&] { return (full - e->currentHP) / 7; };
    s.world->loop().Frame(0.02f);
    EXPECT_EQ(hits(), 1) << "the first area hit lands at the first step";
    int steps = 1;
    // The limit of 100 steps makes a skill that stops hitting fail the checks below instead of
    // looping forever.
    while (hits() < 2 && steps < 100) {
        s.world->loop().Frame(0.02f);
        ++steps;
    }
    // More than 0.5 s must gather after the hit, the excess of the last step dropped: 26 steps.
    EXPECT_GE(steps - 1, 25);
    // At two hits a second the interval is 0.5 s, or 25 steps of 0.02 s. Exactly 0.5 is not
    // enough, so step 26 is expected; 25 is allowed because the float sum may end slightly above.
    EXPECT_LE(steps - 1, 26);
    // These are 100 steps. At 26 steps a hit three more land, making 5 in total; at 25 steps four
    // more land, making 6.
    for (int i = 0; i < 100; ++i) s.world->loop().Frame(0.02f);
    EXPECT_GE(hits(), 5);
    EXPECT_LE(hits(), 6) << "two a second over the further two seconds";
    skill->StopSkill();
    const int after = e->currentHP;
    // A skill still running would land about two more hits in this second.
    s.world->Simulate(1.0);
    EXPECT_EQ(e->currentHP, after) << "no hits once stopped";
}

TEST(SkillArea, ThePushIsFullNearTheCentreAFifthAtTheRadiusAndNoneAtTheCentre) {
    struct Case {
        const char* name;
        Vec3 enemy;
        float factor;
    };
    const Vec3 centre(2, 0, 3);
    const float r = 3, force = 300;
    // The expected factors follow 1.2 minus distance over radius, capped at 1: halfway gives 1.2 -
    // 0.5 = 0.7, a force of 210. Height does not count, so the raised enemy is pushed like one at
    // the radius. At the centre there is no direction, and the force must be zero, not NaN.
    for (const Case& c : {Case{"a tenth of the radius", centre + Vec3(0.3f, 0, 0), 1},
                          Case{"a fifth of the radius", centre + Vec3(0, 0, 0.6f), 1},
                          Case{"halfway", centre + Vec3(-1.5f, 0, 0), 0.7f},
                          Case{"at the radius", centre + Vec3(0, 0, -3), 0.2f},
                          Case{"higher up, same ground distance", centre + Vec3(0, 5, 3), 0.2f},
                          Case{"at the centre", centre, 0}}) {
        SCOPED_TRACE(c.name);
        const Vec3 f = UltimateSkill::PushForce(centre, c.enemy, r, force);
        EXPECT_TRUE(std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z));
        EXPECT_NEAR(glm::length(f), force * c.factor, 1e-2f);
        EXPECT_NEAR(f.y, 0, 1e-5f);
        if (c.factor > 0) {
            EXPECT_GT(glm::dot(f, c.enemy - centre), 0) << "away from the character";
        }
    }
}

TEST(SkillArea, AnEnemyWithTwoCollidersTakesOneHitAndIsPushedAway) {
    EnemyScene s;
    (void)s.Open();
    game::EnermyBase* e = Target(s, Vec3(1.5f, 0, 0));
    ASSERT_NE(e, nullptr);
    SceneObject* extra = s.world->Create("Head", &e->transform());
    // The child carries the enemy tag and its own collider, so the area finds the same enemy twice
    // and has to trace both back to one component.
    extra->SetTag("Enermy");
    extra->transform().SetLocalPosition(Vec3(0, 1.2f, 0));
    extra->AddComponent<engine::SphereCollider>()->radius = 0.3f;
    s.world->Frame();
    SceneObject* far = engine::Instantiate("Enermys/EnermyMeleeMonKey", Vec3(8, 0, 0), engine::Quat(1, 0, 0, 0));
    ASSERT_NE(far, nullptr);
    s.world->Frame();
    auto* farEnemy = far->GetComponent<game::EnermyBase>();
    const int farHP = farEnemy->currentHP;

    UltimateSkill* skill = Skill(s, 2);
    // StartSkill is not called here, so the damage is set by hand before the direct area hit.
    skill->currentDamage = 7;
    const int before = e->currentHP;
    auto* body = e->GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    skill->SkillHarmArea();
    EXPECT_EQ(before - e->currentHP, 7) << "one hit, not one per collider";
    // The force is read while still pending, before a physics step can use it up. The enemy stands
    // at +x of the character, so away means a positive x.
    EXPECT_GT(body->pendingForce().x, 0) << "pushed away from the character";
    EXPECT_EQ(farEnemy->currentHP, farHP) << "outside the area";
}
