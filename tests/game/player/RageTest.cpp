/*
 * Follows rage from the moment it is earned to the end of the skill it pays for. Points given with
 * a source transform fly to the bar as an icon and count on landing, while points given with a
 * null source count at once, which the tests use to reach an exact value. At 50 the skill is
 * released, and a stepwise drain then empties the bar and ends it. RageScene adds the bar, the
 * icon target and the icon prefabs to the shared play scene, and the tests move simulated time
 * between these stages.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/Screen.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/flow/G.h"
#include "game/hud/AttackRageProgress.h"
#include "game/player/PlayerControl.h"
#include "game/player/PlayerScene.h"
#include "game/player/UltimateSkill.h"
#include "game/pools/ObjectPool.h"

using engine::SceneObject;
using engine::Vec3;
using game::GamePhase;
using game::PlayerControl;
using playertest::PlayerScene;

namespace {

/// The play scene with the HUD's rage bar and its target, and the character started in Play.
struct RageScene {
    PlayerScene s;
    PlayerControl* p = nullptr;
    game::AttackRageProgress* bar = nullptr;
    engine::Image* fill = nullptr;
    SceneObject* title = nullptr;
    SceneObject* target = nullptr;

    // The HUD references are set before the character is spawned, because spawning already runs a
    // frame and InitValue. The phase is set afterwards, so that the manager's own start in that
    // frame cannot replace it. The icon pools need their prefabs before the first swing.
    explicit RageScene(bool started = true) {
        engine::Transform& canvas = s.hud->transform();
        SceneObject* barObj = s.world->Create("AttackRage", &canvas, false);
        fill = s.world->Create("Fill", &barObj->transform())->AddComponent<engine::Image>();
        fill->fillAmount = 0;
        title = s.world->Create("SkillTitle", &barObj->transform());
        bar = barObj->AddComponent<game::AttackRageProgress>();
        bar->rageImg = fill;
        bar->skillTitle = title;
        bar->relaseRage = "rounded";
        target = s.world->Create("RageTarget", &barObj->transform());
        target->transform().SetPosition(Vec3(200, 1200, 0));
        s.hud->attackRage = bar;
        s.hud->rageTarget = target;
        p = s.SpawnPlayer();
        s.Pool(game::G::RAGEUIPOOL)->SetPrefab("Player/RageIcon");
        s.Pool(game::G::RAGEUIFXPOOL)->SetPrefab("Player/RageIconFx");
        s.SetPhase(GamePhase::Play);
        if (started) p->GameStart();
        s.world->Frame();
    }
    /// One attack swing's worth, earned at the character.
    void Swing() { p->AddRage(p->enermyRageValue, &p->transform()); }
    /// The bar's fill once its running fills have finished.
    float SettledFill() {
        // 0.35 s outlasts the fill animation. Game time moves on as well, so a running drain goes
        // on during the wait unless the time scale is 0.
        s.world->Simulate(0.35);
        return fill->fillAmount;
    }
};

}  // namespace

TEST(Rage, SeventeenSwingsReleaseTheSkillWhenTheLastIconArrivesAndCutTheRageToTheMaximum) {
    RageScene r;
    // Each swing is worth 3, so sixteen make 48, just short of 50. The seventeenth makes 51, which
    // is cut to 50.
    for (int i = 0; i < 16; ++i) r.Swing();
    EXPECT_EQ(r.p->currentRage, 0) << "credited on arrival, not at the swing";
    r.s.world->Simulate(0.8);
    EXPECT_EQ(r.p->currentRage, 48);
    EXPECT_FALSE(r.p->isReleaseRage);
    EXPECT_NEAR(r.SettledFill(), 48.0f / 50.0f, 1e-4f);

    r.Swing();
    // The flight takes between 0.6 and 0.75 s, so the two checks stand on either side of the
    // landing.
    r.s.world->Simulate(0.6);
    EXPECT_FALSE(r.p->isReleaseRage) << "the 17th icon is still on its way";
    r.s.world->Simulate(0.15);
    EXPECT_TRUE(r.p->isReleaseRage);
    EXPECT_LE(r.p->currentRage, 50);
    // At most 0.15 s has passed since the landing, room for one drain step of a little over 0.08
    // s: 50 or 49.
    EXPECT_GE(r.p->currentRage, 49) << "cut to 50, then draining";
    EXPECT_EQ(r.p->status, game::PlayerStatus::Skill);
    EXPECT_TRUE(r.p->skill->isStartSkill);
    EXPECT_EQ(r.fill->sprite, "rounded") << "the bar's release look";
    EXPECT_TRUE(r.title->activeSelf());
    // Icons and arrival effects went back to their pools at their template scale.
    game::ObjectPool* icons = r.s.Pool(game::G::RAGEUIPOOL);
    ASSERT_NE(icons, nullptr);
    ASSERT_FALSE(icons->objQueue.empty());
    for (const auto& icon : icons->objQueue) EXPECT_NEAR(icon->transform().localScale().x, 1, 1e-5f);
}

TEST(Rage, ASwingDuringTheSkillEarnsNothingButAnIconLaunchedBeforeStillLandsAndReleasesAgain) {
    RageScene r;
    r.p->AddRage(50, &r.p->transform());  // an icon on its way before the release
    r.p->currentRage = 50;
    // Releases from the value set by hand, while the icon worth 50 is still in the air.
    r.p->JugeRageFull();
    ASSERT_TRUE(r.p->isReleaseRage);
    r.Swing();
    std::vector<SceneObject*> flying;
    r.s.world->loop().FindAllWithTag("Untagged", flying);
    int icons = 0;
    // Idle icons in the pool are inactive, so only those in flight are counted.
    for (SceneObject* o : flying) icons += o->name() == "RageIcon" && o->activeInHierarchy();
    EXPECT_EQ(icons, 1) << "the swing during the skill sent nothing";

    r.s.world->Simulate(0.5);
    // Half a second holds about six drain steps, which brings 50 down to about 44.
    EXPECT_LT(r.p->currentRage, 47) << "draining";
    // Hidden by hand, so that finding it shown again can only come from a second release.
    r.title->SetActive(false);
    r.s.world->Simulate(0.25);
    EXPECT_GE(r.p->currentRage, 49) << "the early icon filled the bar again";
    EXPECT_TRUE(r.p->isReleaseRage);
    EXPECT_TRUE(r.title->activeSelf()) << "released once more: the title pops up again";
}

TEST(Rage, AnOffScreenTowerHitCreditsOneAtOnceWithoutAnIcon) {
    RageScene r;
    r.p->TowerAddRage(1, nullptr);
    EXPECT_EQ(r.p->currentRage, 1);
    EXPECT_TRUE(r.bar->gameObject().activeSelf());
    EXPECT_EQ(r.s.Pool(game::G::RAGEUIPOOL)->objQueue.size(), 0u) << "no icon was taken";
    EXPECT_NEAR(r.SettledFill(), 1.0f / 50.0f, 1e-5f);
    // A hit that fills the bar releases at once.
    r.p->currentRage = 49;
    r.p->TowerAddRage(1, nullptr);
    EXPECT_TRUE(r.p->isReleaseRage);
}

TEST(Rage, AFullBarDrainsInFiftyOneStepsAndTheSkillEnds) {
    RageScene r;
    // Set just below full, so the single point credited next makes 50 and releases without waiting
    // for an icon.
    r.p->currentRage = 49;
    r.p->AddRage(1, nullptr);
    ASSERT_TRUE(r.p->isReleaseRage);
    int steps = 0;
    int last = r.p->currentRage;
    float lastTarget = 1;
    // Game time stands still while the bar's fill (unscaled) settles after each step.
    engine::Time::timeScale = 0;
    // The drain is driven by hand here. Some 102 calls are enough for 51 steps; the limit of 600
    // ends the loop if the drain ever stalls.
    for (int frame = 0; frame < 600 && r.p->isReleaseRage; ++frame) {
        r.p->RageDrainStep(0.05f);  // two calls a step: one comes once more than 0.08 s gathered
        // Fifty steps take the rage from 50 to 0. One more finds it empty and ends the skill
        // without changing the number, so the end of the release has to count as a step too.
        if (r.p->currentRage != last || !r.p->isReleaseRage) {
            ++steps;
            last = r.p->currentRage;
            if (r.p->isReleaseRage) {
                r.s.world->Simulate(0.35);
                EXPECT_NEAR(lastTarget - r.fill->fillAmount, 1.0f / 50.0f, 1e-4f) << "step " << steps;
                lastTarget = r.fill->fillAmount;
            }
        }
    }
    engine::Time::timeScale = 1;
    EXPECT_EQ(steps, 51);
    EXPECT_FALSE(r.p->isReleaseRage);
    EXPECT_EQ(r.p->currentRage, 0);
    EXPECT_FALSE(r.p->skill->isStartSkill);
    EXPECT_EQ(r.p->status, game::PlayerStatus::Idle);
    EXPECT_EQ(r.fill->sprite, "") << "the normal look is back";
}

TEST(Rage, TheDrainRunsEveryEightHundredthsOfASecond) {
    RageScene r;
    r.p->currentRage = 49;
    r.p->AddRage(1, nullptr);
    // 51 steps of 0.08 s make 4.08 s, so the skill must outlast 4.0 s. A step waits for a whole
    // frame, five at 60 fps or 0.083 s, which puts the end near 4.25 s, before the second check at
    // 4.6 s.
    r.s.world->Simulate(4.0);
    EXPECT_TRUE(r.p->isReleaseRage);
    r.s.world->Simulate(0.6);
    EXPECT_FALSE(r.p->isReleaseRage) << "51 steps of a little over 0.08 s";
}

TEST(Rage, TheBarHidesOneAndAHalfSecondsAfterItsLastUpdate) {
    RageScene r;
    r.p->AddRage(2, nullptr);
    // 1.4 s lies before the hiding time of 1.5 s and 1.6 s after it.
    r.s.world->Simulate(1.4);
    EXPECT_TRUE(r.bar->gameObject().activeSelf());
    r.s.world->Simulate(0.2);
    EXPECT_FALSE(r.bar->gameObject().activeSelf());
    r.p->AddRage(2, nullptr);
    EXPECT_TRUE(r.bar->gameObject().activeSelf());
}

TEST(Rage, AnIconLandingAfterTheDeathOrTheEndFillsTheBarButReleasesNothing) {
    for (const bool dead : {true, false}) {
        SCOPED_TRACE(dead ? "after the death" : "after the level was decided");
        RageScene r;
        r.p->currentRage = 48;
        r.Swing();
        // The icon is already flying when the death or the end comes. Its 3 points still land, 48
        // + 3 cut to 50, but the full bar must not start the skill.
        if (dead)
            r.p->isDie = true;
        else
            r.s.SetPhase(GamePhase::GameOver);
        r.s.world->Simulate(0.8);
        EXPECT_EQ(r.p->currentRage, 50);
        EXPECT_FALSE(r.p->isReleaseRage);
        EXPECT_FALSE(r.p->skill->isStartSkill);
    }
}

TEST(Rage, OnAWideScreenIconsAreDrawnLargerByTheWidth) {
    // The width is shared by the whole program, so it is kept here and put back. The inner block
    // makes the scene end before that happens.
    const int w = engine::Screen::width;
    engine::Screen::width = 1500;
    {
        RageScene r;
        r.Swing();
        SceneObject* icon = r.s.world->loop().Find("RageIcon");
        ASSERT_NE(icon, nullptr);
        // At this width the factor is 2. A flying icon starts at 0.8 of it, 1.6, while the arrival
        // effect takes the full 2.
        EXPECT_NEAR(icon->transform().localScale().x, 2 * 0.8f, 1e-4f);
        SceneObject* fx = nullptr;  // hidden until the icon lands: look among the canvas's children
        for (engine::Transform* c : r.s.hud->transform().children())
            if (c->gameObject().name() == "RageIconFx") fx = &c->gameObject();
        ASSERT_NE(fx, nullptr);
        EXPECT_NEAR(fx->transform().localScale().x, 2, 1e-4f);
    }
    engine::Screen::width = w;
}

TEST(Rage, TheSpinTurnsTheModelThirtyDegreesAFrameAndReturnsItAtTheEnd) {
    RageScene r;
    r.p->currentRage = 49;
    r.p->AddRage(1, nullptr);
    engine::Transform* m = r.p->modle.Get();
    ASSERT_NE(m, nullptr);
    const float a0 = m->eulerAngles().y;
    r.s.world->Frame();
    const float a1 = m->eulerAngles().y;
    // Adding 360 before the remainder keeps a turn through zero positive: from 350 to 20 still
    // reads as 30.
    EXPECT_NEAR(std::fmod(a1 - a0 + 360.0f, 360.0f), 30, 0.1f);
    r.s.world->Simulate(5.0);
    EXPECT_FALSE(r.p->isReleaseRage);
    // Brings the angle into -180 to 180, so that 359.8 counts as -0.2 and not as almost a full
    // turn. The local angle is read because rest is relative to the parent.
    EXPECT_NEAR(std::fmod(m->localEulerAngles().y + 180.0f, 360.0f) - 180.0f, 0, 0.5f) << "back to rest";
}
