/*
 * Steers the play scene from loading to result. On creation one manager claims the shared instance
 * and loads the item store; on start it turns the stored level number into a level section,
 * activates that section and connects touch input to the joystick handlers. GameStart moves the
 * camera and then sets the Start phase, the first touch after that sets Play, and GameOver ends
 * it; the handlers check the phase before acting. A level advances by storing the next number and
 * reloading the scene, which runs the same setup again.
 */
#include "game/flow/GameManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/SceneLoader.h"
#include "engine/io/StoredSettings.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"
#include "game/data/AudioManager.h"
#include "game/data/Haptics.h"
#include "game/data/SettingsUI.h"
#include "game/flow/G.h"
#include "game/flow/GameScene.h"
#include "game/flow/LevelControl.h"
#include "game/flow/Scenes.h"
#include "game/hud/PlayUI.h"
#include "game/hud/ResultUI.h"
#include "game/resources/FlyCoin.h"

namespace game {

ENGINE_REGISTER_COMPONENT(GameManager) {
    b.Field("settingsUI", &GameManager::settingsUI);
    b.Field("playUI", &GameManager::playUI);
    b.Field("resultUI", &GameManager::resultUI);
    b.Field("flyCoinPrefab", &GameManager::flyCoinPrefab);
    b.Method("GameStart", &GameManager::GameStart);
    b.Method("GameOver", &GameManager::GameOver);
    b.Method("ReloadLevel", &GameManager::ReloadLevel);
    b.Method("NextLevel", &GameManager::NextLevel);
    b.Method("ShowSettings", &GameManager::ShowSettings);
    b.Method("GoToShopScene", &GameManager::GoToShopScene);
    b.Method("HideTowerUI", &GameManager::HideTowerUI);
    b.Method("TowerBtnChoose", &GameManager::TowerBtnChoose);
}

namespace {

void Tap() {
    if (AudioManager::instance) AudioManager::instance->Tap();
}

/// Interpolates direction by angle and length linearly, as position vectors are slerped.
engine::Vec3 SlerpVector(engine::Vec3 a, engine::Vec3 b, float t) {
    const float la = glm::length(a), lb = glm::length(b);
    const float length = la + (lb - la) * t;
    // A near-zero vector has no direction to turn, and dividing by its length would give unusable
    // values, so a plain linear blend is used instead.
    if (la < 1e-6f || lb < 1e-6f) return a + (b - a) * t;
    const engine::Vec3 da = a / la, db = b / lb;
    const float dot = std::clamp(glm::dot(da, db), -1.0f, 1.0f);
    const float angle = std::acos(dot);
    // For nearly parallel directions almost nothing of db is left once its part along da is
    // removed, and normalizing that remainder would be unstable.
    if (angle < 1e-5f) return (da + (db - da) * t) * length;
    engine::Vec3 axisDir;
    if (std::fabs(dot + 1.0f) < 1e-6f) {
        // Opposite directions: turn about any axis perpendicular to a.
        axisDir = glm::normalize(glm::cross(da, std::fabs(da.x) < 0.9f ? engine::kRight : engine::kUp));
        // Crossing with da once more gives another unit vector perpendicular to da; the half turn
        // passes through it at 90 degrees.
        axisDir = glm::cross(axisDir, da);
    } else {
        // Removes the part of db along da, leaving the unit direction at right angles to da in
        // their common plane. From (1,0,0) to (0,1,0) this is (0,1,0), and t = 0.5 turns 45
        // degrees to about (0.71, 0.71, 0).
        axisDir = glm::normalize(db - da * dot);
    }
    const float theta = angle * t;
    return (da * std::cos(theta) + axisDir * std::sin(theta)) * length;
}

}  // namespace

void GameManager::OnCreate() {
    // A second manager destroys its whole object and returns before it can replace the instance or
    // load the store again.
    if (instance && instance.Get() != this) {
        engine::Destroy(&gameObject());
        return;
    }
    instance = this;
    // Has to happen before OnStart, where InitGameData reads the level list from the store.
    G::dc.Load();
}

void GameManager::OnStart() {
    // A duplicate that gets this far must not choose a level or create input.
    if (instance.Get() != this) return;
    InitGameData();
    if (playUI) playUI->UpdateUI(curLevel);
    engine::Ref<GameManager> self(this);
    // Wraps a member function so that the input callbacks go through a checked Ref and do nothing
    // once the manager is gone.
    auto forward = [self](void (GameManager::*handler)(engine::Vec2)) {
        return [self, handler](engine::Vec2 p) {
            if (self) (self.Get()->*handler)(p);
        };
    };
    userInput = std::make_unique<UserInput>(forward(&GameManager::ControlStart), forward(&GameManager::ControlMove),
                                            forward(&GameManager::ControlStationary),
                                            forward(&GameManager::ControlEnd));
    gp = GamePhase::Prepare;
    isMaskUI = true;
}

void GameManager::InitGameData() {
    const engine::StoredSettings& settings = engine::StoredSettings::Get();
    curLevel = settings.GetInt(G::LEVEL, 1);
    // Reading with two different defaults tells an unreadable value from a real one: if both
    // defaults come back, the stored value is not an int. A stored 0 gives 0 both times and falls
    // through to the next branch.
    if (settings.Has(G::LEVEL) && settings.GetInt(G::LEVEL, 0) == 0 && settings.GetInt(G::LEVEL, 1) == 1) {
        // Stored, but not as an int (reads as the default): say so rather than quietly start over.
        engine::Log::Warning("stored \"{}\" in {} is not a whole number; playing level 1", G::LEVEL,
                             settings.path().empty() ? std::string("the stored settings") : settings.path());
    } else if (curLevel < 1) {
        // A damaged value; it stays stored as it is until the next level is reached.
        engine::Log::Warning("stored \"{}\" is {}, not a level number; playing level 1", G::LEVEL, curLevel);
        curLevel = 1;
    }
    curLevelData = G::dc.gd.GetLevelData(curLevel);
    int n = static_cast<int>(G::dc.gd.levelDict.size());
    if (GameScene::instance && n > 0) {
        // The cycle can only be as long as the sections the scene really has.
        const int sections = static_cast<int>(GameScene::instance->levels.size());
        if (sections != n)
            engine::Log::Warning("the game data lists {} levels but the scene has {} level sections; cycling through {}",
                                 n, sections, sections > 0 ? std::min(n, sections) : 1);
        // Caps the cycle at the sections that exist. With 8 levels in the data and 5 sections,
        // level 7 gives 6 % 5 + 1 = 2, so section 2 is played.
        if (sections > 0) n = std::min(n, sections);
    }
    // Without game data there is no cycle of sections: play the first.
    datalevel = n > 0 ? (((curLevel - 1) % n) + n) % n + 1 : 1;
    if (GameScene::instance) GameScene::instance->CreateScene(datalevel);
    m_fMaxRaduis = 200;
    m_fMinRaduis = 5;
}

void GameManager::OnFrame() {
    // The input object is made near the end of OnStart, so there is none before that, nor in a
    // duplicate manager.
    if (!userInput) return;
    if (gp == GamePhase::Prepare || gp == GamePhase::Start || gp == GamePhase::Play) userInput->UserControl(isMaskUI);
}

void GameManager::GameStart() {
    if (playUI) playUI->HideTip();
    isMaskUI = false;
    engine::Ref<GameManager> self(this);
    // Runs once the camera has arrived. Until it sets the phase to Start, ControlStart ignores
    // touches, so the joystick stays idle during the camera move.
    auto started = [self] {
        if (!self) return;
        GameManager& gm = *self.Get();
        if (gm.playUI) gm.playUI->ShowGuide();
        if (GameScene::instance && GameScene::instance->level) GameScene::instance->level->GameStart();
        gm.gp = GamePhase::Start;
    };
    engine::Camera* cam = engine::Camera::main();
    // With no main camera there is nothing to animate, so the level starts at once instead of
    // staying in Prepare.
    if (!cam) {
        started();
        return;
    }
    engine::Transform& t = cam->transform();
    const engine::Vec3 target = t.position() + engine::Vec3(0, 10.4f, -8.85f);
    engine::Sequence seq = engine::Tweens::Sequence();
    // Move and rotation run side by side for 0.5 s. The callback hangs on the rotation, so the two
    // durations must stay equal for the level to start when the move ends.
    seq.Append(engine::Tweens::Move(t, target, 0.5f))
        .Join(engine::Tweens::Rotate(t, engine::Vec3(45, 0, 0), 0.5f).OnComplete(started));
}

// Start admits the first touch and Play the later ones, since ControlEnd leaves the phase at Play.
// The touch point becomes the joystick's centre.
void GameManager::ControlStart(engine::Vec2 pos) {
    if (gp != GamePhase::Start && gp != GamePhase::Play) return;
    if (playUI) playUI->HideGuide();
    m_vStartPoint = m_vCurrentPonit = pos;
    gp = GamePhase::Play;
}

void GameManager::ControlMove(engine::Vec2 pos) {
    if (gp != GamePhase::Play) return;
    m_vCurrentPonit = pos;
    RockerMove();
}

void GameManager::ControlStationary(engine::Vec2 pos) { ControlMove(pos); }

void GameManager::ControlEnd(engine::Vec2) {
    if (gp != GamePhase::Play) return;
    m_fRockerValue = 0;
    m_vRockerDirection = engine::Vec2(0, 0);
}

void GameManager::RockerMove() {
    const engine::Vec2 offset = m_vCurrentPonit - m_vStartPoint;
    const float d = glm::length(offset);
    m_vRockerDirection = d > 0 ? offset / d : engine::Vec2(0, 0);
    // Up to 5 pixels count as no input. Beyond that the value is d / 195, capped at 1: 100 pixels
    // give about 0.51, and 195 or more give 1.
    m_fRockerValue = d > m_fMinRaduis ? std::min(d / (m_fMaxRaduis - m_fMinRaduis), 1.0f) : 0.0f;
    // Drags the centre after a finger that leaves the 200 pixel circle. At d = 250 it moves 50
    // pixels toward the finger, so the distance is 200 again and a reversal acts without first
    // covering the excess.
    if (d > m_fMaxRaduis) m_vStartPoint += m_vRockerDirection * (d - m_fMaxRaduis);
}

void GameManager::GameOver() {
    gp = GamePhase::GameOver;
    if (playUI) playUI->HideProgress();
}

void GameManager::ShowResult(bool isSuccess) {
    // One result per level: a win and a loss close together must not open both panels.
    if (isResultShown) return;
    isResultShown = true;
    Tap();
    GameOver();
    if (resultUI) resultUI->ShowResult(isSuccess);
}

void GameManager::AddMoney(int amount) {
    if (playUI) playUI->BlowCoinText();
    G::dc.AddMoney(amount);
    G::dc.Save();
    if (playUI) playUI->UpdateUI(curLevel);
}

// Leaves curLevel as it is; InitGameData picks up the stored number after the reload. Calling this
// twice in one level therefore still advances by one.
void GameManager::AddLevel() { engine::StoredSettings::Get().SetInt(G::LEVEL, curLevel + 1); }

void GameManager::ReloadLevel() { engine::Scene::Load(engine::Scene::ActiveName()); }

void GameManager::NextLevel() {
    Tap();
    // The number must be stored before the reload, or the same level would come up again.
    AddLevel();
    ReloadLevel();
}

void GameManager::ShowSettings() {
    Tap();
    if (settingsUI) settingsUI->Show();
}

void GameManager::GoToShopScene() {
    Tap();
    engine::Scene::Load(Scenes::SHOP_SCENE);
}

void GameManager::FlyCoins(int amount, int count, engine::Vec3 startPos) {
    Haptics::Feedback(0.5f);
    StartRoutine(FLyCoins_(amount, count, startPos));
}

// The coins are only for show: if none can be created, the routine still waits out the flight time
// and adds the amount.
engine::Routine GameManager::FLyCoins_(int amount, int count, engine::Vec3 startPos) {
    float timer = 0;
    const float duration = G::FLY_COINS_DURATION;
    const engine::Vec3 target = playUI ? playUI->CollectMoneyPosition() : startPos;

    std::vector<engine::Ref<FlyCoin>> coins;
    engine::SceneObject* canvas = engine::Scene::Find("Canvas");
    for (int i = 0; i < count; ++i) {
        engine::SceneObject* obj = engine::Instantiate(flyCoinPrefab, canvas ? &canvas->transform() : nullptr);
        if (!obj) break;
        FlyCoin* coin = obj->GetComponent<FlyCoin>();
        if (!coin) coin = obj->AddComponent<FlyCoin>();
        const float r = coin->range;
        const float rx = engine::Random::Range(-r, r);
        const float ry = engine::Random::Range(-r, r);
        coin->startPos = startPos + engine::Vec3(rx, ry, 0);
        obj->transform().SetPosition(coin->startPos);
        coins.emplace_back(coin);
    }

    while (timer < duration) {
        timer += engine::Time::deltaTime;
        co_await engine::WaitEndOfFrame();
        // Clamped so that a last frame that oversteps the duration puts the coins exactly on the
        // target: 0.51 s of 0.5 s gives 1, not 1.02.
        const float t = std::min(timer / duration, 1.0f);
        for (const auto& coin : coins)
            if (coin) coin->transform().SetPosition(SlerpVector(coin->startPos, target, t));
    }
    co_await engine::WaitSeconds(0.1f);
    AddMoney(amount);
    for (const auto& coin : coins) {
        Haptics::Feedback(0.5f);
        if (AudioManager* a = AudioManager::instance.Get()) a->Coin();
        if (coin) engine::Destroy(&coin->gameObject());
    }
}

void GameManager::ShowTowerUI(engine::SceneObject* foundation) {
    currentTowerFoundation = foundation;
    isMaskUI = false;
    if (playUI) playUI->ShowChooseTower();
}

void GameManager::HideTowerUI() {
    currentTowerFoundation.Reset();
    if (playUI) playUI->HideChooseTower();
    isMaskUI = true;
}

void GameManager::TowerBtnChoose(int id) {
    // The tower is created first because HideTowerUI clears the foundation that it is to replace.
    if (GameScene::instance && GameScene::instance->level)
        GameScene::instance->level->CreateTower(id, currentTowerFoundation.Get());
    HideTowerUI();
}

}  // namespace game
