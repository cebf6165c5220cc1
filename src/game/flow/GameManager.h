#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/data/GameData.h"
#include "game/flow/GameTypes.h"
#include "game/flow/UserInput.h"

namespace engine {
class SceneObject;
}

namespace game {

class PlayUI;
class ResultUI;
class SettingsUI;

/// Coordinator of the play scene: level choice, phases, joystick, start move, result, money.
class GameManager : public engine::Component {
    ENGINE_COMPONENT(GameManager, engine::Component)
public:
    static inline engine::Ref<GameManager> instance;

    engine::Ref<SettingsUI> settingsUI;
    engine::Ref<PlayUI> playUI;
    engine::Ref<ResultUI> resultUI;
    /// Template of one flying reward coin (carries a FlyCoin).
    std::string flyCoinPrefab;
    GamePhase gp = GamePhase::Prepare;
    std::unique_ptr<UserInput> userInput;
    LevelData curLevelData;
    /// The player's level number, 1-based.
    int curLevel = 1;
    /// The level section played for curLevel, 1-based.
    int datalevel = 1;
    /// When true, touches that begin or lie over a HUD control do not steer.
    bool isMaskUI = true;
    engine::Ref<engine::SceneObject> currentTowerFoundation;
    /// The level's result has been shown; later calls change nothing.
    bool isResultShown = false;

    // Virtual joystick, screen pixels.
    float m_fMaxRaduis = 200;
    float m_fMinRaduis = 5;
    float m_fRockerValue = 0;
    engine::Vec2 m_vStartPoint{0, 0};
    engine::Vec2 m_vCurrentPonit{0, 0};
    engine::Vec2 m_vRockerDirection{0, 0};

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

    const LevelData& CurrentLevelData() const { return curLevelData; }
    void InitGameData();
    void GameStart();

    void ControlStart(engine::Vec2 pos);
    void ControlMove(engine::Vec2 pos);
    void ControlStationary(engine::Vec2 pos);
    void ControlEnd(engine::Vec2 pos);
    void RockerMove();
    float GetRockerValue() const { return m_fRockerValue; }
    engine::Vec2 GetRockerDirection() const { return m_vRockerDirection; }

    void GameOver();
    void ShowResult(bool isSuccess);
    void AddMoney(int amount);
    void AddLevel();
    void ReloadLevel();
    void NextLevel();
    void ShowSettings();
    void GoToShopScene();
    /// Flies `count` coins from `startPos` to the money icon, then adds `amount` once.
    void FlyCoins(int amount, int count, engine::Vec3 startPos);
    void ShowTowerUI(engine::SceneObject* foundation);
    void HideTowerUI();
    void TowerBtnChoose(int id);

private:
    engine::Routine FLyCoins_(int amount, int count, engine::Vec3 startPos);
};

}  // namespace game
