/*
 * Plays the game manager through a level in a scene built by FlowScene: it picks a section from
 * the stored level, waits in Prepare, moves the camera on GameStart, and enters Play at the first
 * touch. From there the tests steer the joystick, open the tower chooser, pay out coins and show
 * both results. Input is injected and then read back through the manager's fields, so order
 * matters: a scene needs a frame before its manager has chosen a level. Stored settings, the money
 * total and the log counters outlive a single scene, which is why warnings and errors are compared
 * with a count taken beforehand.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "game/resources/FlyCoin.h"
#include "FlowScene.h"

using engine::SceneObject;
using engine::TouchPhase;
using engine::Vec2;
using engine::Vec3;
using flowtest::FlowScene;
using game::GamePhase;

namespace {
// Stops at the first active section and returns its number counted from 1, so that it compares
// directly with datalevel. The result is 0 when no section is active.
int ActiveSection(const FlowScene& s) {
    for (size_t i = 0; i < s.sections.size(); ++i)
        if (s.sections[i]->activeSelf()) return static_cast<int>(i) + 1;
    return 0;
}
}  // namespace

// The section is the level wrapped over three: level 4 gives (4 - 1) % 3 + 1 = 1 and level 12
// gives 11 % 3 + 1 = 3. The level number itself is not wrapped, so the label goes on counting.
TEST(GameManager, LevelChoiceCyclesThroughTheSections) {
    struct Case {
        int stored;  // 0: no stored level
        int section;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{4, 1}, Case{5, 2}, Case{12, 3}}) {
        FlowScene s(c.stored, 3);
        s.Frame();
        const int level = c.stored > 0 ? c.stored : 1;
        EXPECT_EQ(s.gm->curLevel, level);
        EXPECT_EQ(s.gm->datalevel, c.section) << c.stored;
        EXPECT_EQ(ActiveSection(s), c.section) << c.stored;
        EXPECT_EQ(s.gs->level.Get(), s.sections[c.section - 1]->GetComponent<game::LevelControl>());
        EXPECT_EQ(s.levelText->text, "Level " + std::to_string(level));
        EXPECT_EQ(s.gm->gp, GamePhase::Prepare);
        // Past the game data the level record is blank but the run goes on.
        EXPECT_EQ(s.gm->CurrentLevelData().id, level <= 3 ? level : 0);
    }
}

// The cycle length is the smaller of the two counts. Level 3 over 2 sections gives (3 - 1) % 2 + 1
// = 1, and so does level 3 with 2 data levels over 3 sections. Wrapping by the larger count would
// select a section or a record that does not exist.
TEST(GameManager, FewerSectionsThanGameDataLevelsCycleThroughTheSectionsThereAre) {
    struct Case {
        int stored, levels, sections, section;
    };
    // Game data of 3 levels over a scene of 2 sections; of 2 levels over 3 sections.
    for (const Case c : {Case{3, 3, 2, 1}, Case{4, 3, 2, 2}, Case{3, 2, 3, 1}, Case{2, 2, 3, 2}}) {
        const int warningsBefore = engine::Log::WarningCount();
        FlowScene s(c.stored, c.levels, nullptr, c.sections);
        s.Frame();
        EXPECT_EQ(s.gm->datalevel, c.section) << c.stored << " of " << c.levels;
        EXPECT_EQ(ActiveSection(s), c.section) << c.stored << " of " << c.levels;
        // The warning is about the counts, not the chosen level: it is also expected for level 2
        // of 2 over 3 sections, where the level needs no wrapping.
        EXPECT_EQ(engine::Log::WarningCount(), warningsBefore + 1) << "the mismatch is reported once";
        EXPECT_NE(engine::Log::LastProblem().find("level sections"), std::string::npos) << engine::Log::LastProblem();
    }
}

TEST(GameManager, StartMoveThenTheFirstTouchPlays) {
    FlowScene s;
    s.Frame();
    // A drag of 200 would be full strength in Play. In Prepare it must change neither the phase
    // nor the joystick value.
    s.Touch(TouchPhase::Began, Vec2(375, 400));
    s.Touch(TouchPhase::Moved, Vec2(375, 600));
    EXPECT_EQ(s.gm->gp, GamePhase::Prepare);
    EXPECT_FLOAT_EQ(s.gm->m_fRockerValue, 0.0f);
    s.Touch(TouchPhase::Ended, Vec2(375, 600));

    // Taken before GameStart, because the end of the camera move is checked as an offset from this
    // position.
    const Vec3 camStart = s.cam->transform().position();
    s.gm->GameStart();
    EXPECT_FALSE(s.tip->gameObject().activeSelf());
    // The move is still running after 0.25 s and has finished after the further 0.3 s below. The
    // phase changes to Start at its end, not at the GameStart call.
    s.world->Simulate(0.25);
    s.Touch(TouchPhase::Began, Vec2(375, 400));  // during the move: nothing
    s.Touch(TouchPhase::Moved, Vec2(375, 600));
    EXPECT_EQ(s.gm->gp, GamePhase::Prepare);
    EXPECT_FLOAT_EQ(s.gm->m_fRockerValue, 0.0f);
    // The finger is lifted while the phase is still Prepare, so the touch that later enters Play
    // is a new one.
    s.Touch(TouchPhase::Ended, Vec2(375, 600));
    s.world->Simulate(0.3);
    EXPECT_EQ(s.gm->gp, GamePhase::Start);
    EXPECT_TRUE(s.guide->activeSelf());
    EXPECT_NEAR(glm::distance(s.cam->transform().position(), camStart + Vec3(0, 10.4f, -8.85f)), 0.0f, 1e-3f);
    EXPECT_NEAR(s.cam->transform().eulerAngles().x, 45.0f, 1e-2f);

    // A move without a start does nothing; the first start plays and hides the guide.
    s.gm->ControlMove(Vec2(500, 500));
    EXPECT_EQ(s.gm->gp, GamePhase::Start);
    s.Touch(TouchPhase::Began, Vec2(375, 400));
    // The touch that changes the phase also sets the joystick centre, so the same finger can steer
    // without being lifted first.
    EXPECT_EQ(s.gm->gp, GamePhase::Play);
    EXPECT_FALSE(s.guide->activeSelf());
    s.Touch(TouchPhase::Moved, Vec2(375, 500));
    // Strength is the distance from the centre divided by 195: 100 upwards gives about 0.513, with
    // direction (0, 1).
    EXPECT_NEAR(s.gm->m_fRockerValue, 100.0f / 195.0f, 1e-5f);
    EXPECT_EQ(s.gm->m_vRockerDirection, Vec2(0, 1));

    // After game over no handler runs, even with the finger still down.
    s.gm->GameOver();
    s.Touch(TouchPhase::Moved, Vec2(375, 300));
    s.Touch(TouchPhase::Ended, Vec2(375, 300));
    // An end that was handled would have reset the value to 0. Keeping 100 / 195 shows that it was
    // not.
    EXPECT_NEAR(s.gm->m_fRockerValue, 100.0f / 195.0f, 1e-5f);
}

TEST(GameManager, JoystickStrengthDirectionAndDraggedCentre) {
    FlowScene s;
    s.Frame();
    s.StartPlay();
    const Vec2 c(300, 500);
    struct Case {
        float dx;
        float value;
    };
    // Distances up to 5 are a dead zone. Past it the value is the plain distance over 195, not
    // rescaled from the edge of the zone, so 6 gives about 0.031. From 195 on it is capped at 1.
    for (const Case k : {Case{4, 0}, Case{5, 0}, Case{6, 6.0f / 195}, Case{100, 100.0f / 195}, Case{195, 1},
                         Case{200, 1}}) {
        s.Touch(TouchPhase::Began, c);
        s.Touch(TouchPhase::Moved, c + Vec2(k.dx, 0));
        EXPECT_NEAR(s.gm->GetRockerValue(), k.value, 1e-5f) << k.dx;
        // Even at 200 the centre has not moved. It begins to follow the finger beyond that
        // distance.
        EXPECT_EQ(s.gm->m_vStartPoint, c) << k.dx;
        s.Touch(TouchPhase::Ended, c + Vec2(k.dx, 0));
        EXPECT_EQ(s.gm->GetRockerValue(), 0.0f);
        EXPECT_EQ(s.gm->GetRockerDirection(), Vec2(0, 0));
    }

    s.Touch(TouchPhase::Began, c);
    s.Touch(TouchPhase::Moved, c + Vec2(300, 0));
    // The finger may be at most 200 from the centre. At 300 it is 100 too far, so the centre is
    // dragged 100 towards it.
    EXPECT_NEAR(s.gm->m_vStartPoint.x, c.x + 100, 1e-3f);
    s.Touch(TouchPhase::Moved, c + Vec2(250, 0));
    EXPECT_NEAR(s.gm->m_vStartPoint.x, c.x + 100, 1e-3f);  // the centre does not come back
    EXPECT_NEAR(s.gm->GetRockerDirection().x, 1.0f, 1e-6f);
    // Measured from the dragged centre: 250 - 100 = 150. From the original centre the value would
    // have been capped at 1.
    EXPECT_NEAR(s.gm->GetRockerValue(), 150.0f / 195.0f, 1e-5f);
    // A finger held still keeps steering.
    s.Frame();
    EXPECT_NEAR(s.gm->GetRockerValue(), 150.0f / 195.0f, 1e-5f);
    // A second finger is ignored.
    engine::Input::InjectTouch(2, TouchPhase::Began, Vec2(10, 10));
    s.Frame();
    // If the second finger had counted as a start, the centre would now be at (10, 10).
    EXPECT_NEAR(s.gm->m_vStartPoint.x, c.x + 100, 1e-3f);
}

TEST(GameManager, MaskedAndCancelledEndsLeaveTheJoystickAsItWas) {
    FlowScene s;
    s.Frame();
    s.StartPlay();
    s.gm->HideTowerUI();  // the chooser was hidden: HUD controls mask the joystick
    ASSERT_TRUE(s.gm->isMaskUI);
    // A point covered by a HUD control in this scene. While isMaskUI is set, touch events here do
    // not reach the joystick.
    const Vec2 overControl(375, 1167);

    s.Touch(TouchPhase::Began, Vec2(375, 1000));
    s.Touch(TouchPhase::Moved, overControl);  // over the control: not reported
    // The point is 167 from the centre, so a reported move would have given 167 / 195 instead of
    // 0.
    EXPECT_EQ(s.gm->GetRockerValue(), 0.0f);
    s.Touch(TouchPhase::Moved, Vec2(375, 1100));
    EXPECT_NEAR(s.gm->GetRockerValue(), 100.0f / 195.0f, 1e-5f);
    s.Touch(TouchPhase::Ended, overControl);  // the end is masked too
    // Zeroing depends on the end being reported. With the end masked, the last steering value
    // stays in force after the finger has gone.
    EXPECT_NEAR(s.gm->GetRockerValue(), 100.0f / 195.0f, 1e-5f);
    s.Frame();

    s.Touch(TouchPhase::Began, Vec2(375, 600));
    s.Touch(TouchPhase::Moved, Vec2(375, 700));
    // A cancelled touch is not treated as an end, so value and direction keep what the last move
    // gave them: 100 upwards.
    s.Touch(TouchPhase::Canceled, Vec2(375, 700));
    EXPECT_NEAR(s.gm->GetRockerValue(), 100.0f / 195.0f, 1e-5f);
    EXPECT_EQ(s.gm->GetRockerDirection(), Vec2(0, 1));
}

TEST(GameManager, TowerPanelUnmasksTheHud) {
    FlowScene s;
    s.Frame();
    s.StartPlay();
    // A bare object is enough here, because the manager just remembers which foundation the
    // chooser was opened for.
    SceneObject* foundation = s.world->Create("Foundation");
    s.gm->ShowTowerUI(foundation);
    EXPECT_FALSE(s.gm->isMaskUI);
    EXPECT_TRUE(s.chooser->activeSelf());
    EXPECT_EQ(s.gm->currentTowerFoundation.Get(), foundation);
    s.Touch(TouchPhase::Began, Vec2(375, 1167));  // over the control, yet it steers
    s.Touch(TouchPhase::Moved, Vec2(375, 1067));
    EXPECT_NEAR(s.gm->GetRockerValue(), 100.0f / 195.0f, 1e-5f);
    s.Touch(TouchPhase::Ended, Vec2(375, 1067));

    s.gm->HideTowerUI();
    EXPECT_TRUE(s.gm->isMaskUI);
    EXPECT_FALSE(s.chooser->activeSelf());
    // Hiding the panel also drops the remembered foundation.
    EXPECT_FALSE(s.gm->currentTowerFoundation);
    s.Touch(TouchPhase::Began, Vec2(375, 1000));
    s.Touch(TouchPhase::Moved, Vec2(375, 1167));
    // The same point that steered while the panel was open is masked again: 0 instead of 167 /
    // 195.
    EXPECT_EQ(s.gm->GetRockerValue(), 0.0f);
}

TEST(GameManager, MouseModeStartsThenStationaryAndAMaskedReleaseKeepsThePress) {
    FlowScene s;
    s.Frame();
    s.StartPlay();
    s.gm->HideTowerUI();
    // The pointer is placed and a frame is run before the press, so the press brings no movement
    // of its own.
    engine::Input::InjectMouseMove(Vec2(375, 600));
    s.Frame();
    engine::Input::InjectMouseButton(0, true, Vec2(375, 600));
    s.Frame();
    // Start, then stationary in the same frame: centre and finger coincide.
    EXPECT_EQ(s.gm->gp, GamePhase::Play);
    EXPECT_EQ(s.gm->m_vStartPoint, Vec2(375, 600));
    EXPECT_EQ(s.gm->GetRockerValue(), 0.0f);
    engine::Input::InjectMouseMove(Vec2(375, 700));
    s.Frame();
    EXPECT_NEAR(s.gm->GetRockerValue(), 100.0f / 195.0f, 1e-5f);

    // Released over a control: no end, the press stays in progress.
    engine::Input::InjectMouseMove(Vec2(375, 1167));
    s.Frame();
    engine::Input::InjectMouseButton(0, false, Vec2(375, 1167));
    s.Frame();
    // The pointer is now 567 from the centre, which would give 1 and drag the centre. The masked
    // move changed neither, and the masked release did not zero the value.
    EXPECT_NEAR(s.gm->GetRockerValue(), 100.0f / 195.0f, 1e-5f);
    // The next press reports no start: the centre stays where the last start put it.
    engine::Input::InjectMouseButton(0, true, Vec2(375, 750));
    s.Frame();
    EXPECT_EQ(s.gm->m_vStartPoint, Vec2(375, 600));
    // The press counts as a continuation of the old one, so the value is measured from the old
    // centre: 750 - 600 = 150.
    EXPECT_NEAR(s.gm->GetRockerValue(), 150.0f / 195.0f, 1e-5f);
    engine::Input::InjectMouseButton(0, false, Vec2(375, 750));
    s.Frame();
    // A release away from the controls is reported, so it ends the press and zeroes the joystick.
    EXPECT_EQ(s.gm->GetRockerValue(), 0.0f);
}

TEST(GameManager, FlyCoinsAddsTheWholeAmountOnceAfterTheFlight) {
    FlowScene s;
    s.Frame();
    s.gm->FlyCoins(57, 5, Vec3(375, 300, 0));
    std::vector<game::FlyCoin*> coins;
    s.world->loop().FindObjectsOfType(coins);
    ASSERT_EQ(coins.size(), 5u);
    for (game::FlyCoin* c : coins) {
        EXPECT_EQ(c->transform().parent(), &s.canvas->transform());
        // The coins are scattered around the given point, up to 100 to either side on both axes,
        // so just the range can be checked.
        EXPECT_LE(std::fabs(c->startPos.x - 375), 100.0f);
        EXPECT_LE(std::fabs(c->startPos.y - 300), 100.0f);
    }
    const Vec3 target = s.playUI->CollectMoneyPosition();
    s.world->Simulate(0.5);
    for (game::FlyCoin* c : coins) EXPECT_NEAR(glm::distance(c->transform().position(), target), 0.0f, 1e-2f);
    // The coins have arrived, but the money is added a moment later. A payment at arrival would
    // already show here.
    EXPECT_EQ(game::G::dc.GetMoney(), 0);
    s.world->Simulate(0.12);
    EXPECT_EQ(game::G::dc.GetMoney(), 57);
    // The payment is written to the stored settings as well as to memory. Keys and values are
    // parallel arrays, paired by position.
    EXPECT_EQ(engine::StoredSettings::Get().GetString(game::G::DATA_CENTER), R"({"keys":["Money"],"values":[57]})");
    EXPECT_EQ(s.coinText->text, "57");
    // The extra second would reveal a payment made per coin, which would come to 5 * 57 = 285.
    s.world->Simulate(1.0);
    EXPECT_EQ(game::G::dc.GetMoney(), 57);
    // The coins are gone after the flight, so the old pointers are dropped and the search is
    // repeated instead of reading through them.
    coins.clear();
    s.world->loop().FindObjectsOfType(coins);
    EXPECT_TRUE(coins.empty());

    // With no coins the routine only waits and pays.
    s.gm->FlyCoins(3, 0, Vec3(0));
    s.world->Simulate(0.7);
    EXPECT_EQ(game::G::dc.GetMoney(), 60);
}

TEST(GameManager, ResultNextAndRetry) {
    FlowScene s(2, 3);
    std::vector<std::string> loads;
    // Scene loads are recorded by name instead of carried out, so the scene under test survives
    // its own request to reload.
    engine::ScopedSceneLoader loader([&](engine::MainLoop&, const std::string& name) {
        loads.push_back(name);
        return true;
    });
    s.world->loop().SetSceneName("PlayScene");
    s.Frame();
    EXPECT_FALSE(s.resultUI->successPanel->activeSelf());
    s.gm->ShowResult(true);
    EXPECT_EQ(s.gm->gp, GamePhase::GameOver);
    EXPECT_TRUE(s.resultUI->successPanel->activeSelf());
    // The mask belongs to both results despite its name; it is the panels that tell success from
    // failure.
    EXPECT_TRUE(s.resultUI->failMask->activeSelf());
    EXPECT_FALSE(s.resultUI->failPanel->activeSelf());
    const int reward = s.resultUI->reward;
    // The reward varies from run to run between 50 and 99, so the checks below use the value read
    // here.
    EXPECT_GE(reward, 50);
    EXPECT_LE(reward, 99);
    EXPECT_EQ(s.resultUI->rewardText->text, std::to_string(reward));

    // Next pays the reward first and loads afterwards: after 1.0 s the money is there and no load
    // was requested, and by 1.6 s the load has come. The stored level goes from 2 to 3.
    s.resultUI->Next();
    s.world->Simulate(1.0);
    EXPECT_EQ(game::G::dc.GetMoney(), reward);
    EXPECT_TRUE(loads.empty());
    s.world->Simulate(0.6);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], "PlayScene");
    EXPECT_EQ(engine::StoredSettings::Get().GetInt(game::G::LEVEL), 3);

}

TEST(GameManager, FailedResultRetriesTheSameLevel) {
    FlowScene s(2, 3);
    std::vector<std::string> loads;
    engine::ScopedSceneLoader loader([&](engine::MainLoop&, const std::string& name) {
        loads.push_back(name);
        return true;
    });
    s.world->loop().SetSceneName("PlayScene");
    s.Frame();
    s.gm->ShowResult(false);
    EXPECT_TRUE(s.resultUI->failPanel->activeSelf());
    EXPECT_TRUE(s.resultUI->failMask->activeSelf());
    EXPECT_FALSE(s.resultUI->successPanel->activeSelf());
    s.resultUI->Retry();
    // Retry has no coins to wait for, so a single frame is enough for the load request. Level and
    // money stay as they were.
    s.Frame();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], "PlayScene");
    EXPECT_EQ(engine::StoredSettings::Get().GetInt(game::G::LEVEL), 2);
    EXPECT_EQ(game::G::dc.GetMoney(), 0);
}

TEST(GameManager, OnlyTheFirstManagerLives) {
    FlowScene s;
    SceneObject* second = s.world->Create("GameManager2");
    second->AddComponent<game::GameManager>();
    // The whole object is dead right after AddComponent, before any frame, and the instance still
    // points to the first manager.
    EXPECT_FALSE(second->IsAlive());
    EXPECT_EQ(game::GameManager::instance.Get(), s.gm);
    s.Frame();
    EXPECT_EQ(s.gm->gp, GamePhase::Prepare);
}

// The host refuses to play on broken game data (exit 3); the manager itself must still say what is wrong
// and leave a scene that draws, not crash on the missing rows.
TEST(GameManager, MissingOrMalformedGameDataIsReportedByNameAndTheFirstSectionIsShown) {
    struct Case {
        const char* text;
        const char* named;  // what the message must point at
    };
    // The rows are an empty text, a syntax error (the doubled comma) and valid JSON with a wrong
    // type. The first two can just be pinned on the resource; the third must name the field.
    for (const Case c : {Case{"", "game_data"}, Case{"{\"levels\": [{\"id\": 1},,]}", "game_data"},
                         Case{"{\"levels\": [{\"id\": \"one\"}]}", "id"}}) {
        const int errorsBefore = engine::Log::ErrorCount();
        FlowScene s(2, 3, c.text);
        s.Frame();
        EXPECT_GT(engine::Log::ErrorCount(), errorsBefore) << c.text;
        EXPECT_NE(engine::Log::LastProblem().find(c.named), std::string::npos) << engine::Log::LastProblem();
        EXPECT_EQ(s.gm->curLevel, 2);
        // The stored level 2 is kept for the label, but without usable rows there is nothing to
        // cycle over, so the section falls back to 1.
        EXPECT_EQ(s.gm->datalevel, 1) << c.text;
        EXPECT_EQ(ActiveSection(s), 1);
        EXPECT_EQ(s.levelText->text, "Level 2");
        EXPECT_EQ(s.gm->gp, GamePhase::Prepare);
    }
}

TEST(GameManager, AStoredLevelBelowOneIsReportedAndLevelOnePlays) {
    for (const int stored : {0, -3}) {
        FlowScene s;
        // Written after FlowScene is built, since its level argument uses 0 for no stored level,
        // and before the first frame, when the manager reads it.
        engine::StoredSettings::Get().SetInt(game::G::LEVEL, stored);
        const int warningsBefore = engine::Log::WarningCount();
        s.Frame();
        EXPECT_EQ(engine::Log::WarningCount(), warningsBefore + 1);
        EXPECT_NE(engine::Log::LastProblem().find("\"Level\""), std::string::npos) << engine::Log::LastProblem();
        EXPECT_EQ(s.gm->curLevel, 1);
        EXPECT_EQ(ActiveSection(s), 1);
        EXPECT_EQ(s.levelText->text, "Level 1");
        // Level 1 is played, but the bad entry is left in the settings as it was found.
        EXPECT_EQ(engine::StoredSettings::Get().GetInt(game::G::LEVEL), stored);
    }
    // A level stored as text or as a fraction is no level number either.
    for (const bool asText : {true, false}) {
        FlowScene s;
        // Both entries look like a 7, but the stored type decides: neither is converted, and level
        // 1 is used.
        if (asText) engine::StoredSettings::Get().SetString(game::G::LEVEL, "7");
        else engine::StoredSettings::Get().SetFloat(game::G::LEVEL, 7.0f);
        const int warningsBefore = engine::Log::WarningCount();
        s.Frame();
        EXPECT_EQ(engine::Log::WarningCount(), warningsBefore + 1) << asText;
        EXPECT_NE(engine::Log::LastProblem().find("\"Level\""), std::string::npos) << engine::Log::LastProblem();
        EXPECT_EQ(s.gm->curLevel, 1);
    }
}
