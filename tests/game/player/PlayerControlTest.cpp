/*
 * Checks the character's own rules: start values, damage and healing, death, movement, the
 * following camera, state changes and the escape by boat. The tests set health, phase or joystick,
 * call PlayerControl or let simulated time run, and read back health, floating numbers, positions
 * and the game phase. Several results are reported late, so a test checks just before and just
 * after the moment they are due. Where the phase is already GameOver, it is set back to Play
 * first, so that a later report can be seen.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Rigidbody.h"
#include "game/player/PlayerAnimationEvent.h"
#include "game/player/PlayerControl.h"
#include "game/player/PlayerScene.h"
#include "game/player/UltimateSkill.h"
#include "game/resources/Tree.h"

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using game::GamePhase;
using playertest::PlayerScene;

namespace {

/// Counts physics steps, so movement can be checked against the steps that really ran.
class StepCounter final : public engine::Component {
    ENGINE_COMPONENT(StepCounter, engine::Component)
public:
    int steps = 0;
    void OnPhysicsStep() override { ++steps; }
};
ENGINE_REGISTER_COMPONENT(StepCounter) {}

// Compares all four channels with a small tolerance, since colours built from fractions need not
// match bit for bit.
bool SameColor(engine::Color a, engine::Color b) {
    return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f &&
           std::abs(a.a - b.a) < 1e-4f;
}

}  // namespace

TEST(PlayerControl, StartsWithItsStartValuesAndPlacesTheCamera) {
    PlayerScene s;
    auto* p = s.SpawnPlayer(Vec3(3, 0, 4));
    EXPECT_EQ(p->currentHP, 250);
    EXPECT_EQ(p->currentMaxHP, 250);
    EXPECT_EQ(p->m_iATK, 5);
    EXPECT_EQ(p->currentDEF, 1);
    EXPECT_EQ(p->woodCollect, 3);
    EXPECT_EQ(p->status, game::PlayerStatus::Idle);
    EXPECT_FALSE(p->pickCollider->enabled());
    EXPECT_FALSE(p->hitFx->activeSelf());
    EXPECT_EQ(s.woodText->text, "0");
    EXPECT_EQ(s.stoneText->text, "0");
    // The camera stands 2.9 above and 3.15 behind the character: from (3, 0, 4) that gives (3,
    // 2.9, 0.85).
    const Vec3 c = s.cam->transform().position();
    EXPECT_NEAR(c.x, 3, 1e-4f);
    EXPECT_NEAR(c.y, 2.9f, 1e-4f);
    EXPECT_NEAR(c.z, 4 - 3.15f, 1e-4f);
    EXPECT_NE(s.Pool(game::G::RAGEUIPOOL), nullptr);
    EXPECT_NE(s.Pool(game::G::RAGEUIFXPOOL), nullptr);
}

TEST(PlayerControl, DamageAgainstDefenceWithItsNumber) {
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    s.ClearNumbers();
    p->Harm(10);
    // Defence is subtracted from the hit: 10 - 1 = 9, and 250 - 9 = 241.
    EXPECT_EQ(p->currentHP, 241);
    auto shown = s.Numbers();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "-9");
    EXPECT_TRUE(SameColor(shown[0].color, engine::Color(1, 0, 0, 1)));
    EXPECT_TRUE(p->hitFx->activeSelf());
    s.world->Simulate(0.45);
    EXPECT_FALSE(p->hitFx->activeSelf());

    // A hit of 1 against defence 1 would come to 0, but each hit costs at least 1. Both calls
    // therefore take 1 each: 241 - 2 = 239.
    p->Harm(1);
    p->Harm(2);
    EXPECT_EQ(p->currentHP, 239);

    p->isReleaseRage = true;
    p->Harm(100);
    EXPECT_EQ(p->currentHP, 238) << "every hit costs 1 while the skill runs";
}

TEST(PlayerControl, DeathAtZeroReportsTheLossOnceAbout2_8SecondsLater) {
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    s.SetPhase(GamePhase::Play);
    // The hit costs 6 - 1 = 5 with only 3 health left: health stops at 0, while the number still
    // shows the full 5.
    p->currentHP = 3;
    s.ClearNumbers();
    p->Harm(6);
    EXPECT_EQ(p->currentHP, 0);
    EXPECT_TRUE(p->isDie);
    EXPECT_TRUE(p->isOver);
    ASSERT_EQ(s.Numbers().size(), 1u);
    EXPECT_EQ(s.Numbers()[0].text, "-5");

    s.ClearNumbers();
    p->Harm(50);
    EXPECT_TRUE(s.Numbers().empty()) << "a dead character shows no more damage";
    EXPECT_EQ(p->currentHP, 0);

    // The steps add up from the moment of death: 0.6 s here, then 2.7 s and 2.9 s, on either side
    // of the report.
    s.world->Simulate(0.6);
    EXPECT_FALSE(p->skill->gameObject().activeSelf()) << "the skill object is hidden half a second after death";
    s.world->Simulate(2.1);
    EXPECT_EQ(s.gm->gp, GamePhase::Play) << "not yet reported at 2.7 s";
    s.world->Simulate(0.2);
    EXPECT_EQ(s.gm->gp, GamePhase::GameOver) << "reported by 2.9 s";
    // Back in Play, a second report would change the phase again, so five quiet seconds prove
    // there was only one.
    s.SetPhase(GamePhase::Play);
    s.world->Simulate(5);
    EXPECT_EQ(s.gm->gp, GamePhase::Play) << "reported only once";
}

TEST(PlayerControl, HealingIsCappedButShowsTheNominalAmount) {
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    struct Case {
        int before, after;
    };
    // The amount is 83 with a cap of 250: 100 becomes 183, 200 would become 283 and stops at 250,
    // and full health stays full.
    for (Case c : {Case{250, 250}, Case{200, 250}, Case{100, 183}}) {
        p->currentHP = c.before;
        s.ClearNumbers();
        p->PickHeath();
        EXPECT_EQ(p->currentHP, c.after) << c.before;
        auto shown = s.Numbers();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "+83");
        EXPECT_TRUE(SameColor(shown[0].color, engine::Color(0, 1, 0, 1)));
    }
    EXPECT_TRUE(p->pickHeathFx->activeSelf());
    s.world->Simulate(0.85);
    EXPECT_FALSE(p->pickHeathFx->activeSelf());
}

TEST(PlayerControl, EachPhysicsStepMovesAFrameWorthWhateverTheStrength) {
    struct Case {
        int fps;
        float strength;
    };
    // Strengths from 0.05 to 1 must give the same speed, and the frame rates change the distance
    // covered in each step.
    for (Case c : {Case{50, 1.0f}, Case{50, 0.05f}, Case{25, 0.5f}, Case{100, 1.0f}}) {
        PlayerScene s(c.fps);
        auto* p = s.SpawnPlayer();
        // The number of physics steps in a second is counted, not assumed, because the expected
        // distance depends on the steps that really ran.
        auto* counter = p->gameObject().AddComponent<StepCounter>();
        s.Joystick(c.strength, Vec2(0, 0));
        const Vec3 start = p->transform().position();
        const Vec3 facing = p->transform().forward();
        s.world->Simulate(1.0);
        const Vec3 moved = p->transform().position() - start;
        // One step moves 5 / fps units, so 0.1 at 50 frames a second and 0.2 at 25. Strength is
        // left out on purpose.
        const float expected = static_cast<float>(counter->steps) * 5.0f / static_cast<float>(c.fps);
        EXPECT_GT(counter->steps, 0);
        EXPECT_NEAR(glm::length(moved), expected, 1e-3f) << c.fps << " fps, strength " << c.strength;
        EXPECT_NEAR(glm::dot(glm::normalize(moved), facing), 1.0f, 1e-4f) << "along the facing";
        EXPECT_NEAR(moved.y, 0, 1e-4f) << "the body holds its height";
        EXPECT_NEAR(glm::dot(p->transform().forward(), facing), 1.0f, 1e-5f) << "a (0, 0) direction does not turn";
        EXPECT_EQ(p->status, game::PlayerStatus::Run);
        EXPECT_FALSE(p->isStopMoveAtk);
    }
}

TEST(PlayerControl, TurnsTowardTheJoystickAndStandsWhenReleased) {
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    s.Joystick(1, Vec2(1, 0));
    s.world->Simulate(0.6);
    // Turning takes time, so after 0.6 s the facing only has to be nearly along +x.
    EXPECT_GT(p->transform().forward().x, 0.95f) << "turned toward +x";
    s.Joystick(0, Vec2(0, 0));
    s.world->Frames(2);
    EXPECT_TRUE(p->isStopMoveAtk);
    EXPECT_EQ(p->status, game::PlayerStatus::Idle);
    EXPECT_NEAR(glm::length(p->rb->velocity()), 0, 1e-5f);
    // Taken after the release has been handled, so any later drift of the body would show.
    const Vec3 here = p->transform().position();
    s.world->Simulate(0.5);
    EXPECT_NEAR(glm::length(p->transform().position() - here), 0, 1e-4f);
}

TEST(PlayerControl, TheCameraFollowsOnlyInPlayAndKeepsItsHeight) {
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    // The camera is moved by hand before GameStart, which takes the offset from where the two
    // stand. The offset points from the camera to the character, so the camera's place is the
    // character's position minus the offset.
    s.cam->transform().SetPosition(Vec3(0, 10, -8));
    p->GameStart();
    const Vec3 offset = p->CameraOffset;
    s.Joystick(1, Vec2(0, 0));
    // The joystick is held during these phases, yet the camera has to stay exactly where it was.
    for (GamePhase phase : {GamePhase::Prepare, GamePhase::Start}) {
        s.SetPhase(phase);
        const Vec3 before = s.cam->transform().position();
        s.world->Simulate(0.3);
        EXPECT_EQ(s.cam->transform().position(), before) << "phase " << static_cast<int>(phase);
    }
    s.SetPhase(GamePhase::Play);
    s.world->Simulate(0.3);
    const Vec3 c = s.cam->transform().position();
    const Vec3 q = p->transform().position();
    EXPECT_NEAR(c.x, q.x - offset.x, 1e-4f);
    EXPECT_NEAR(c.z, q.z - offset.z, 1e-4f);
    // Only x and z follow; the height stays at the 10 set above.
    EXPECT_FLOAT_EQ(c.y, 10.0f);

    p->Over();
    const Vec3 stopped = s.cam->transform().position();
    // The character is moved by hand, so a camera that still followed would have to leave its
    // place.
    p->transform().SetPosition(q + Vec3(3, 0, 2));
    s.world->Simulate(0.3);
    EXPECT_EQ(s.cam->transform().position(), stopped) << "no following once the level is over";
    EXPECT_EQ(p->status, game::PlayerStatus::Idle);
}

TEST(PlayerControl, ReleasingTheJoystickTurnsTowardTheCurrentTreeAndStopsTheBody) {
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    SceneObject* tree = s.Spawn("Items/Tree/TreeHeight", Vec3(-6, 0, 0));
    s.world->Frame();
    s.Joystick(1, Vec2(0, 0));
    // The character has to be running first, because the turn and the stop belong to the change
    // from moving to standing.
    s.world->Frames(3);
    p->currentTree = tree->GetComponent<game::Tree>();
    // Gives the body a speed of its own, so that the zero checked below shows it was stopped.
    p->rb->SetVelocity(Vec3(2, 0, 1));
    s.Joystick(0, Vec2(0, 0));
    s.world->Simulate(0.12);
    // Both vectors have length 1, so a dot product of 1 means the character looks straight at the
    // tree.
    EXPECT_NEAR(glm::dot(p->transform().forward(), glm::normalize(Vec3(-6, 0, 0) - p->transform().position())), 1.0f,
                1e-3f)
        << "faces the tree within 0.1 s";
    EXPECT_NEAR(glm::length(p->rb->velocity()), 0, 1e-5f);
    EXPECT_TRUE(p->m_animator->GetBool("Idle"));
    EXPECT_FALSE(p->m_animator->GetBool("Run"));
}

TEST(PlayerControl, NoStateChangeDuringTheSkillOrAfterDeath) {
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    // The flag alone blocks the change: the status and the animator flags both stay at Idle until
    // it is cleared.
    p->isReleaseRage = true;
    p->Run();
    EXPECT_EQ(p->status, game::PlayerStatus::Idle);
    EXPECT_TRUE(p->m_animator->GetBool("Idle"));
    p->isReleaseRage = false;
    p->Run();
    EXPECT_EQ(p->status, game::PlayerStatus::Run);
    EXPECT_TRUE(p->m_animator->GetBool("Run"));
    EXPECT_FALSE(p->m_animator->GetBool("Idle"));
    p->animationEvent->IsCanAtk = false;
    p->Walk();
    EXPECT_TRUE(p->animationEvent->IsCanAtk) << "a change of state lets swings start again";
    // The state being entered sets its own animator flag and the previous one is cleared, so the
    // two are not set together.
    EXPECT_TRUE(p->m_animator->GetBool("Walk"));
    EXPECT_FALSE(p->m_animator->GetBool("Run"));
    // After death the call to Idle is ignored, so the status stays at Walk, the last state
    // entered.
    p->isDie = true;
    p->Idle();
    EXPECT_EQ(p->status, game::PlayerStatus::Walk);
}

TEST(PlayerControl, TheEscapeByBoatHidesTheStackAndReportsTheWinThreeSecondsLater) {
    PlayerScene s;
    auto* p = s.SpawnPlayer();
    s.SetPhase(GamePhase::Play);
    p->AddWood(nullptr);
    // The marks are 4 units apart along z, which fixes the times below.
    SceneObject* from = s.Marker("EscapeStart", Vec3(2, 0, 10));
    SceneObject* to = s.Marker("EscapeEnd", Vec3(2, 0, 14));
    p->RowingEscape(&from->transform(), &to->transform());
    EXPECT_TRUE(p->isOver);
    EXPECT_FALSE(p->collectWood->gameObject().activeSelf());
    // The phase changes as soon as the escape begins, separately from the result that follows 3 s
    // later.
    EXPECT_EQ(s.gm->gp, GamePhase::GameOver);
    EXPECT_NEAR(glm::length(p->transform().position() - Vec3(2, 0, 10)), 0, 1e-4f) << "set on the boat at once";
    // By now the camera has reached its place 6.3 above and 4.7 behind the start mark. It is
    // measured from the mark at z = 10, not from the character, which has already rowed on.
    s.world->Simulate(0.6);
    const Vec3 c = s.cam->transform().position();
    EXPECT_NEAR(c.x, 2, 1e-3f);
    EXPECT_NEAR(c.y, 6.3f, 1e-3f);
    EXPECT_NEAR(c.z, 10 - 4.7f, 1e-3f);
    // At 0.8 a second, 0.6 s brings the character to about 10.48; the wide limits leave room for
    // frame timing.
    EXPECT_GT(p->transform().position().z, 10.2f) << "rowing away";
    EXPECT_LT(p->transform().position().z, 11.5f);
    EXPECT_FALSE(p->ReduceWood(&to->transform(), game::MaterialUse::Build)) << "nothing handed over once over";

    // Clears the first GameOver, so that the one seen after 0.6 + 2.3 + 0.2 = 3.1 s can only be
    // the delayed result.
    s.SetPhase(GamePhase::Play);
    s.world->Simulate(2.3);
    EXPECT_EQ(s.gm->gp, GamePhase::Play) << "not yet at 2.9 s";
    s.world->Simulate(0.2);
    EXPECT_EQ(s.gm->gp, GamePhase::GameOver) << "the result comes 3 s after the escape began";
    EXPECT_FALSE(p->isDie);
    s.world->Simulate(1.7);  // 4.8 s
    // After 4.8 s it has covered about 3.84 of the 4 units; the last 0.3 s take it past the 5 s
    // mark, and it rests on the end point.
    EXPECT_LT(p->transform().position().z, 13.999f) << "4 units at 0.8 a second take 5 s";
    s.world->Simulate(0.3);
    EXPECT_NEAR(p->transform().position().z, 14.0f, 1e-3f);
}

TEST(PlayerControl, AnEscapeWithoutItsMarksStillEndsTheLevelWithAWin) {
    // The start mark is missing in both rounds and the end mark in the second only, so the win
    // must not depend on either.
    for (bool withEnd : {true, false}) {
        PlayerScene s;
        auto* p = s.SpawnPlayer(Vec3(1, 0, 2));
        s.SetPhase(GamePhase::Play);
        SceneObject* end = s.Marker("EscapeEnd", Vec3(1, 0, 4));
        p->RowingEscape(nullptr, withEnd ? &end->transform() : nullptr);
        EXPECT_TRUE(p->isOver);
        EXPECT_EQ(s.gm->gp, GamePhase::GameOver) << withEnd;
        // As the escape itself already set GameOver, the phase is put back so that the delayed win
        // can be told apart from it.
        s.SetPhase(GamePhase::Play);
        s.world->Simulate(3.1);
        EXPECT_EQ(s.gm->gp, GamePhase::GameOver) << "the win is still reported " << withEnd;
        if (withEnd) {
            // Without a start mark the row begins at the character's own place, z = 2, and heads
            // for z = 4; passing 2.5 is enough to prove it. With no end mark there is no place to
            // check.
            EXPECT_GT(p->transform().position().z, 2.5f) << "rowing from where it stood";
        }
    }
}
